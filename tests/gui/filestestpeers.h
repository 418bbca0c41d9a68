#pragma once

#include "app/uiport.h"
#include "files/fileoffers.h"
#include "files/fileserver.h"
#include "settings/settingids.h"
#include "support/peernetwork.h"
#include "support/waitfor.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Records what the program hands to the desktop.
class RecordingUiPort final : public UiPort {
public:
    std::optional<QString> AskText(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    void OpenDocument(const QString& target) override { opened << target; }
    QStringList opened;
};

// Peer 0 offers files to peer 1, whose lists and download windows are under test. Peer 0's file server runs
// here on a free port, and peer 1 downloads from that port.
struct FilesPeers : ::testing::Test {
    PeerNetwork net{2, PeerNetwork::Mode::Broadcast};
    ChatCore& sender = *net[0].core;
    ChatCore& core = *net[1].core;
    RecordingUiPort port;
    QTemporaryDir files;
    FileServer server{
        [this](const QString& path, const QString& ip) { return sender.outbox().IsOfferedTo(path, ip); }};

    void SetUp() override {
        ASSERT_TRUE(net[0].started && net[1].started);
        ASSERT_TRUE(WaitFor([&] { return sender.users().FindUser("PC1") && core.users().FindUser("PC0"); }));
        core.SetUiPort(&port);
        ASSERT_TRUE(server.Start(QHostAddress(net[0].address), 0));
        core.settings().SetSetting(SettingId::TcpPort, int(server.Port()));
    }
    void TearDown() override { core.SetUiPort(nullptr); }

    QString MakeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Offers the file to peer 1 and returns its inbox entry's id there (0 when it did not arrive).
    quint64 Offer(const QString& path) {
        const int before = core.inbox().Count();
        if (!sender.fileOffers().SendFileOffer({sender.users().FindUser("PC1")}, QString(), path))
            return 0;
        if (!WaitFor([&] { return core.inbox().Count() == before + 1; }))
            return 0;
        return core.inbox().Entries().back().id;
    }

    bool SenderGot(const QByteArray& part) {
        return WaitFor([&] {
            for (const QByteArray& payload : net[0].payloads)
                if (payload.contains(part))
                    return true;
            return false;
        });
    }
};
