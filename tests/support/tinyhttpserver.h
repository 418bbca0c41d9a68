#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP server on 127.0.0.1 for tests of downloads: each path answers with a status and a body, all
// at once or held after its first bytes until Release (a server that stalls), and every request's path is
// recorded.
class TinyHttpServer : public QObject {
    Q_OBJECT
public:
    struct Route {
        int status = 200;
        QByteArray body;
        qint64 holdAfter = -1; // bytes of the body sent before holding; -1 sends it all
    };

    TinyHttpServer();
    quint16 Port() const { return m_server.serverPort(); }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }
    // path with its query, as the client asks for it
    void Set(const QByteArray& path, Route route) { m_routes.insert(path, std::move(route)); }
    // Sends the held rest of every held answer to that path and closes those connections.
    void Release(const QByteArray& path);
    QList<QByteArray> Requests() const { return m_requests; }

private:
    void Serve(QTcpSocket* socket);

    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray path;
        QByteArray rest;
    };
    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;
    QList<QByteArray> m_requests;
    QList<Held> m_held;
    QHash<QTcpSocket*, QByteArray> m_incoming; // request bytes until the blank line
};
