#include "app/chatcore.h"
#include "support/peernetwork.h"

#include <gtest/gtest.h>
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

} // namespace
