#include "app/chatcore.h"
#include "support/peernetwork.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <vector>

namespace {

// Answers each question with the next scripted answer (a null text cancels) and remembers how it was asked.
struct ScriptedUi : UiPort {
    struct Question {
        QString title, label, preset;
    };
    std::vector<Question> asked;
    QStringList answers;
    std::optional<QString> AskText(const QString& title, const QString& label, const QString& preset,
                                   bool) override {
        asked.push_back({title, label, preset});
        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }
};

TEST(ChatCore, NewModeMessageAsksFromTheModesLatestMessage) {
    PeerNetwork net(1, PeerNetwork::Mode::Broadcast);
    ChatCore& core = *net[0].core;
    ScriptedUi ui;
    core.SetUiPort(&ui);
    ui.answers = {QStringLiteral("la masa"), QString(), QStringLiteral("   "), QStringLiteral("la cafea")};

    core.NewModeMessageClick(3); // the list is empty: the mode's default message
    core.NewModeMessageClick(3); // cancelled
    core.NewModeMessageClick(3); // blank
    core.NewModeMessageClick(2); // another mode starts from its own
    core.SetUiPort(nullptr);

    ASSERT_EQ(ui.asked.size(), 4u);
    for (const ScriptedUi::Question& q : ui.asked) {
        EXPECT_EQ(q.title.toStdString(), "VelkChat v1.0.0");
        EXPECT_EQ(q.label.toStdString(), "Mesaj nou");
    }
    EXPECT_EQ(ui.asked[0].preset.toStdString(), "Sunt plecat");
    EXPECT_EQ(ui.asked[1].preset.toStdString(), "la masa");
    EXPECT_EQ(ui.asked[2].preset.toStdString(), "la masa");
    EXPECT_EQ(ui.asked[3].preset.toStdString(), "Sunt ocupat");
    EXPECT_EQ(core.localUser().RecentMessages(3), QStringList{"la masa"});
    EXPECT_EQ(core.localUser().ModeDigit().toStdString(), "2");
    EXPECT_EQ(core.localUser().ModeMessage().toStdString(), "la cafea");
}

// A copy killed while saving leaves hidden temporaries beside its files; the next start removes them from
// every folder it writes into atomically.
TEST(ChatCore, AStartRemovesTheTemporariesOfInterruptedWrites) {
    QStringList leftovers;
    QString young;
    PeerNetwork net(1, PeerNetwork::Mode::Broadcast, {}, [&](int, const QString& folder) {
        const QDir dir(folder);
        for (const char* sub : {"Logs", "Avatars", "Smile"})
            dir.mkpath(sub);
        leftovers = {dir.filePath(".VELKOptions.xml.tmp-1x2y3z"), dir.filePath(".VELKAvatar.jpg.tmp-9"),
                     dir.filePath("Logs/.PrivateMessages.XML.tmp-ab"),
                     dir.filePath("Avatars/.ana_PC7.jpg.tmp-c"), dir.filePath("Smile/.VELKSmile.xml.tmp-d")};
        young = dir.filePath(".VELKOptions.xml.tmp-young");
        for (const QString& path : leftovers + QStringList{young}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("half a file");
        }
        timeval times[2];
        gettimeofday(&times[0], nullptr);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        for (const QString& path : leftovers)
            ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    });
    ASSERT_EQ(leftovers.size(), 5);
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    // Younger than a minute: perhaps another copy's write still running.
    EXPECT_TRUE(QFile::exists(young));
}

} // namespace
