#pragma once

#include <QString>
#include <QStringList>

// How the terminal peer was started.
struct CliOptions {
    bool json = false;   // one JSON object per output line
    bool trace = false;  // also print every datagram received
    QStringList answers; // answers to the core's questions, used in order before asking the terminal
    QString downloadDir; // where ::get puts files without a path; the inbox folder when empty
};
