#pragma once

#include "services/tbasicnettreedata.h"

#include <QString>
#include <QStringList>

// What the network list's tools and actions do with a computer or share: the file manager, FTP and the
// browser open addresses with the desktop's handler; ping runs with a count (or until it is stopped) and
// shows its output. The names come from the network, so a name that is not a plain host name or address
// gives no action at all.
class NetTools {
public:
    static constexpr int kToolCount = 5;
    // Packets of the plain "ping" tool; the "-t" one runs until stopped.
    static constexpr int kPingCount = 4;

    struct Action {
        enum Kind { None, Open, Ping };
        Kind kind = None;
        QString target;    // the address to open, or the host to ping
        int pingCount = 0; // 0: until stopped
    };

    // The five captions for a computer: "\\%s", "ftp://%s/", "http://%s/", "ping %s", "ping %s -t".
    static QStringList Captions(const QString& computer);
    static Action ToolAction(int index, const QString& computer);

    // "\\computer" or "\\computer\share" as "smb://computer/share"; empty for anything else.
    static QString SmbUrl(const QString& fullName);
    // A name a tool may be given: a host name of letters, digits, "-", "_" and dots (not starting with "-"
    // or "."), or an IPv4 or IPv6 address.
    static bool PlausibleHost(const QString& name);

    // What the network list's menu offers for a node (nullptr: nothing focused).
    struct MenuState {
        QString title;
        bool explore = false;
        bool mapDrive = false;
        bool messenger = false;
        bool tools = false;
    };
    static MenuState Menu(const TBasicNetTreeData* node, const QString& pageCaption);
};
