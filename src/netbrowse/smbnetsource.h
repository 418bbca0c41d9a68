#pragma once

#include "services/netsource.h"

#include <QHash>
#include <QString>

struct _SMBCCTX;

// The SMB network browser through libsmbclient: the root lists the workgroups the master browsers know,
// a workgroup its servers, a server its shares (hidden ones, ending in "$", left out). Browse lists only
// exist in SMB1, so they are asked for in that dialect; shares are listed with the newest the server
// speaks. Logs on anonymously.
class SmbNetSource : public NetSource {
public:
    // Each request to a server or browser gives up after this long.
    static constexpr int kTimeoutMs = 8000;

    SmbNetSource();
    ~SmbNetSource() override;
    SmbNetSource(const SmbNetSource&) = delete;
    SmbNetSource& operator=(const SmbNetSource&) = delete;

    bool Ready() const { return m_context != nullptr; }
    Result List(const NetResource* container, std::vector<NetResource>& out) override;

    // The shares of a computer reached at address, named "\\computer\share" (computers found by other
    // means than the browse list).
    Result ListShares(const QString& computer, const QString& address, std::vector<NetResource>& out);

private:
    Result ListUrl(const QByteArray& url, const QString& prefix, std::vector<NetResource>& out);

    _SMBCCTX* m_context = nullptr;
};
