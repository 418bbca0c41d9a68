#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// One board entry: the author's latest message, one per computer.
struct TMesajTabela {
    QString nick;
    QString computer; // the key
    QDateTime date;
    QString message;
    // SHA-1 of the message as the author sent it, before any cut: what "block" stores and compares.
    QByteArray messageSha1;
};
