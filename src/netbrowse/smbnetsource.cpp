/*
 * Lists workgroups, servers and shares through one libsmbclient context. List and ListShares
 * choose the URL and the dialects, then ListUrl opens it, turns the entries into resources and
 * closes it. The dialect range is a setting on the shared context, so it is set again before each
 * listing; a range left from the call before would apply otherwise.
 */
#include "netbrowse/smbnetsource.h"

#include "services/netenumeration.h"

#include <QUrl>
#include <libsmbclient.h>

namespace {

// libsmbclient calls this when it wants credentials. Empty strings for both make the logon
// anonymous, and the workgroup is left as it was. Each length is tested first because even an
// empty string needs one byte for its terminator.
void Anonymous(SMBCCTX*, const char*, const char*, char*, int, char* user, int userLength, char* password,
               int passwordLength) {
    if (userLength > 0)
        user[0] = '\0';
    if (passwordLength > 0)
        password[0] = '\0';
}

QByteArray UrlPart(const QString& text) {
    // A name with URL characters must stay one part of the URL: "A/B" becomes "A%2FB" and is not
    // read as a host and a path.
    return QUrl::toPercentEncoding(text);
}

} // namespace

SmbNetSource::SmbNetSource() {
    SMBCCTX* context = smbc_new_context();
    if (!context)
        return;
    smbc_setDebug(context, 0);
    smbc_setOptionDebugToStderr(context, 1);
    smbc_setTimeout(context, kTimeoutMs);
    smbc_setOptionUseKerberos(context, 0);
    smbc_setOptionFallbackAfterKerberos(context, 1);
    smbc_setOptionNoAutoAnonymousLogin(context, 0);
    smbc_setOptionUseCCache(context, 0);
    smbc_setFunctionAuthDataWithContext(context, Anonymous);
    // The context is kept only once this succeeds. After a failure m_context stays null, and each
    // listing then ends in OpenFailed.
    if (!smbc_init_context(context)) {
        smbc_free_context(context, 1);
        return;
    }
    m_context = context;
}

SmbNetSource::~SmbNetSource() {
    if (m_context)
        smbc_free_context(m_context, 1);
}

NetSource::Result SmbNetSource::ListUrl(const QByteArray& url, const QString& prefix,
                                        std::vector<NetResource>& out) {
    if (!m_context)
        return Result::OpenFailed;
    SMBCFILE* dir = smbc_getFunctionOpendir(m_context)(m_context, url.constData());
    if (!dir)
        return Result::OpenFailed;
    const smbc_readdir_fn readdir = smbc_getFunctionReaddir(m_context);
    while (const smbc_dirent* entry = readdir(m_context, dir)) {
        // One more than the enumeration takes, so it knows the listing was cut.
        if (out.size() > size_t(NetEnumeration::kMaxPerContainer))
            break;
        // Takes at most namelen bytes and stops earlier at a terminator.
        const QString name = QString::fromUtf8(entry->name, qstrnlen(entry->name, entry->namelen));
        NetResource resource;
        switch (entry->smbc_type) {
        case SMBC_WORKGROUP:
            resource = {NetResource::Domain, NetResource::Any, name, true};
            break;
        case SMBC_SERVER:
            resource = {NetResource::Server, NetResource::Any, QStringLiteral("\\\\") + name, true};
            break;
        case SMBC_FILE_SHARE:
        case SMBC_PRINTER_SHARE:
            // This continue belongs to the while loop, so "C$" is passed over without reaching
            // push_back.
            if (name.endsWith(QLatin1Char('$')))
                continue;
            resource = {NetResource::Share,
                        entry->smbc_type == SMBC_PRINTER_SHARE ? NetResource::Printer : NetResource::Disk,
                        prefix + name, false};
            break;
        default:
            continue;
        }
        out.push_back(resource);
    }
    // Leaving the loop early at the limit comes through here too, so the directory handle is
    // closed either way.
    smbc_getFunctionClosedir(m_context)(m_context, dir);
    return Result::Done;
}

NetSource::Result SmbNetSource::List(const NetResource* container, std::vector<NetResource>& out) {
    if (!container || container->display == NetResource::Domain) {
        // The browse lists (NetServerEnum2) exist only in SMB1.
        if (m_context)
            smbc_setOptionProtocols(m_context, "NT1", "NT1");
        return ListUrl(container ? "smb://" + UrlPart(container->remoteName) + '/' : QByteArray("smb://"),
                       QString(), out);
    }
    if (container->display == NetResource::Server &&
        container->remoteName.startsWith(QLatin1String("\\\\"))) {
        // Drops the two leading backslashes. A server from the browse list has no separate
        // address, so its name serves as both.
        const QString computer = container->remoteName.mid(2);
        return ListShares(computer, computer, out);
    }
    return Result::OpenFailed;
}

NetSource::Result SmbNetSource::ListShares(const QString& computer, const QString& address,
                                           std::vector<NetResource>& out) {
    if (computer.isEmpty() || address.isEmpty() || address.contains(QLatin1Char('/')))
        return Result::OpenFailed;
    if (m_context)
        smbc_setOptionProtocols(m_context, "NT1", "SMB3");
    // The address is used to connect and the computer name to label: the share "music" of
    // "nas.local" is listed as "\\nas.local\music" whatever address was asked.
    return ListUrl("smb://" + UrlPart(address) + '/', QStringLiteral("\\\\") + computer + QLatin1Char('\\'),
                   out);
}
