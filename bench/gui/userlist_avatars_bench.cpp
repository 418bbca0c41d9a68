#include "app/chatcore.h"
#include "app/clock.h"
#include "presence/userlistmodel.h"
#include "settings/settingids.h"
#include "support/avatarfixtures.h"
#include "ui/usertree.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A core on a scratch folder (never started on the network) with avatars shown in the list, and n users
// whose pictures are stored.
struct ListWithAvatars {
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<ChatCore> core;
    std::unique_ptr<UserTree> tree;

    explicit ListWithAvatars(int users) {
        core = std::make_unique<ChatCore>(folder.path(), clock);
        core->settings().SetSetting(SettingId::AvatarShowInUserList, true);
        core->settings().SetSetting(SettingId::AvatarMaxSizeInList, 24);
        const QByteArray jpeg = AvatarFixtures::Jpeg(150, 150);
        for (int i = 0; i < users; ++i) {
            const QString nick = QStringLiteral("user%1").arg(i);
            const QString computer = QStringLiteral("PC%1").arg(i);
            core->users().AddUser(nick, computer, "0", "1", "127.0.0.250", "127.0.0.250", "hi", nick);
            core->avatars().Receive(nick, computer, jpeg);
        }
        tree = std::make_unique<UserTree>(*core);
        tree->ApplyAvatarSettings();
        tree->expandAll();
        tree->resize(240, 30000); // every row on screen
        tree->show();
        QCoreApplication::processEvents();
    }
    void Paint() {
        QPixmap target(tree->viewport()->size());
        tree->viewport()->render(&target);
    }
};

// One whole paint of a list of 1000 users each with a picture (pictures already read once).
void BM_UserListPaint1000WithAvatars(benchmark::State& state) {
    ListWithAvatars list(1000);
    list.Paint();
    for (auto _ : state)
        list.Paint();
}
BENCHMARK(BM_UserListPaint1000WithAvatars)->Unit(benchmark::kMillisecond);

// A peer's 150x150 picture arrives ("COMD/INFO#" handled): checked, decoded, stored, and its row drawn
// again with the new picture read from disk.
void BM_ReceivedAvatarToRedrawnRow(benchmark::State& state) {
    ListWithAvatars list(50);
    const QByteArray pictures[2] = {AvatarFixtures::Jpeg(150, 150, qRgb(255, 0, 0)),
                                    AvatarFixtures::Jpeg(150, 150, qRgb(0, 0, 255))};
    const TBasicUserData* user = list.core->users().FindUser("PC7");
    int n = 0;
    for (auto _ : state) {
        list.core->avatars().Receive("user7", "PC7", pictures[++n % 2]);
        const QRect row = list.tree->visualRect(list.tree->listModel().IndexOf(user));
        QPixmap target(row.size());
        list.tree->viewport()->render(&target, QPoint(), QRegion(row));
    }
}
BENCHMARK(BM_ReceivedAvatarToRedrawnRow)->Unit(benchmark::kMicrosecond);

} // namespace
