/*
 * Turns computer and share names into captions, addresses, ping targets and menu flags, without
 * starting anything itself. ToolAction and SmbUrl pass the host through PlausibleHost before
 * building a result, and a refused name comes back as a None action or an empty string. The tool
 * index ties the order of kCaptions to the cases in ToolAction, so both must change together.
 */
#include "services/nettools.h"

#include <QHostAddress>
#include <QUrl>

namespace {

constexpr qsizetype kMaxHostLength = 255;

const char* const kCaptions[NetTools::kToolCount] = {"\\\\%1", "ftp://%1/", "http://%1/", "ping %1",
                                                     "ping %1 -t"};

} // namespace

QStringList NetTools::Captions(const QString& computer) {
    QStringList captions;
    for (const char* caption : kCaptions)
        captions << QString::fromLatin1(caption).arg(computer);
    return captions;
}

bool NetTools::PlausibleHost(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxHostLength)
        return false;
    // Addresses are tried first because the colons of an IPv6 address such as "fe80::1" would fail
    // the character test below.
    QHostAddress address;
    if (address.setAddress(name))
        return true;
    if (name.startsWith(QLatin1Char('-')) || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                           u == u'-' || u == u'_' || u == u'.';
        if (!plain)
            return false;
    }
    return true;
}

NetTools::Action NetTools::ToolAction(int index, const QString& computer) {
    if (index < 0 || index >= kToolCount || !PlausibleHost(computer))
        return {};
    switch (index) {
    case 0:
        return {Action::Open, SmbUrl(QStringLiteral("\\\\") + computer), 0};
    case 1:
    case 2: {
        QUrl url;
        url.setScheme(index == 1 ? QStringLiteral("ftp") : QStringLiteral("http"));
        url.setHost(computer);
        url.setPath(QStringLiteral("/"));
        return url.isValid() ? Action{Action::Open, url.toString(QUrl::FullyEncoded), 0} : Action{};
    }
    case 3:
        return {Action::Ping, computer, kPingCount};
    default:
        return {Action::Ping, computer, 0};
    }
}

QString NetTools::SmbUrl(const QString& fullName) {
    if (!fullName.startsWith(QLatin1String("\\\\")))
        return {};
    // "\\PC1\Docs" splits into "PC1" and "Docs". The split yields at least one part, so takeFirst
    // has something to take; for a bare "\\" it is empty and PlausibleHost refuses it.
    QStringList parts = fullName.mid(2).split(QLatin1Char('\\'));
    const QString host = parts.takeFirst();
    if (!PlausibleHost(host))
        return {};
    // An empty part comes from a trailing or doubled backslash, as in "\\PC1\", and rejects the
    // whole name.
    for (const QString& part : parts)
        if (part.isEmpty())
            return {};
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(host);
    url.setPath(QLatin1Char('/') + parts.join(QLatin1Char('/')));
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : QString();
}

NetTools::MenuState NetTools::Menu(const TBasicNetTreeData* node, const QString& pageCaption) {
    MenuState state;
    if (!node) {
        state.title = pageCaption;
        return state;
    }
    state.title = node->displayName;
    // A workgroup gets the messenger only, a computer everything but drive mapping, and a share
    // exploring and drive mapping.
    state.explore = node->level != TBasicNetTreeData::Workgroup;
    state.mapDrive = node->level == TBasicNetTreeData::Share;
    state.messenger = node->level != TBasicNetTreeData::Share;
    state.tools = node->level == TBasicNetTreeData::Computer;
    return state;
}
