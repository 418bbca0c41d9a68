#include "support/tinyhttpserver.h"

TinyHttpServer::TinyHttpServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_incoming.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

void TinyHttpServer::Serve(QTcpSocket* socket) {
    QByteArray& incoming = m_incoming[socket];
    incoming += socket->readAll();
    if (!incoming.contains("\r\n\r\n"))
        return;
    // "GET /path?query HTTP/1.1"
    const QList<QByteArray> words = incoming.left(incoming.indexOf("\r\n")).split(' ');
    incoming.clear();
    const QByteArray path = words.size() >= 2 ? words[1] : QByteArray();
    m_requests << path;
    const Route route = m_routes.value(path, Route{404, "not here", -1});
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.status) +
                        " X\r\nContent-Length: " + QByteArray::number(route.body.size()) +
                        "\r\nConnection: close\r\n\r\n";
    if (route.holdAfter >= 0 && route.holdAfter < route.body.size()) {
        socket->write(answer + route.body.left(route.holdAfter));
        m_held.append({socket, path, route.body.mid(route.holdAfter)});
        return;
    }
    socket->write(answer + route.body);
    socket->disconnectFromHost();
}

void TinyHttpServer::Release(const QByteArray& path) {
    for (qsizetype i = m_held.size() - 1; i >= 0; --i) {
        if (m_held[i].path != path)
            continue;
        if (QTcpSocket* socket = m_held[i].socket) {
            socket->write(m_held[i].rest);
            socket->disconnectFromHost();
        }
        m_held.removeAt(i);
    }
}
