#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>

// A browsing pass in a helper process (velknetbrowse beside the program). The helper talks to the network's
// browsers and servers; a fault or a flood there stays in the helper, which is cut off when it takes too
// long or says too much, and killed at once when the program stops. It writes the enumeration list, one
// entry per line, to its descriptor 3.
class NetBrowseProcess {
public:
    // The helper stops browsing after this long and prints what it has; a little later it is killed.
    static constexpr int kPassSeconds = 60;
    static constexpr int kGraceSeconds = 30;
    static constexpr qsizetype kMaxOutput = 1 << 20;
    static constexpr qsizetype kMaxLine = 1024;
    static constexpr const char* kHelperName = "velknetbrowse";

    explicit NetBrowseProcess(QString helperPath);

    // One pass: the helper's list, empty when it cannot run.
    QStringList Run(const std::atomic<bool>& stop) const;

    // The entries of the helper's output that may stand in the enumeration list: a level digit 1 to 3 and
    // a name; too long lines, control characters and a cut last line are dropped.
    static QStringList ParseOutput(const QByteArray& output);

private:
    QString m_helperPath;
};
