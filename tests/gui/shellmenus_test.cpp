/*
 * Fills the mode, channels, logs and tools menus from a single-peer core and compares their
 * entries as text. The steps build on each other: joining the games channel feeds both the
 * channels and the logs menu, and a tool file is written between two fills of the tools menu.
 */
#include "support/peernetwork.h"
#include "ui/shellmenus.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Separators become "-" and a disabled entry gets "(off)" appended, so one list comparison covers
// text, order and enabled state.
QStringList Texts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-")
                                        : action->text() + (action->isEnabled() ? "" : "(off)"));
    return texts;
}

TEST(ShellMenus, MenusListWhatTheCoreHoldsWhenTheyOpen) {
    PeerNetwork net(1, PeerNetwork::Mode::Broadcast);
    ChatCore& core = *net[0].core;
    QWidget window;
    ShellMenus menus(core, &window);

    QMenu modes;
    menus.FillModeMenu(&modes);
    EXPECT_EQ(Texts(modes), (QStringList{"Aici", "Ocupat", "Plecat", "-", "Editare"}));
    EXPECT_EQ(Texts(*modes.actions().first()->menu()).mid(0, 2), (QStringList{"Mesaj nou", "-"}));
    // Editare opens the options window at the mode messages.
    QList<int> asked;
    QObject::connect(&core, &ChatCore::optionsRequested, [&asked](int selector) { asked << selector; });
    modes.actions().last()->trigger();
    EXPECT_EQ(asked, QList<int>{1});

    core.channels().JoinChannel("games", false);
    QMenu channels;
    menus.FillChannelsMenu(&channels);
    EXPECT_TRUE(Texts(channels).contains("#games"));

    QMenu logs;
    menus.FillLogsMenu(&logs);
    EXPECT_EQ(Texts(logs),
              (QStringList{"Deschide 'LOGS'", "Arhiva mesaje private", "-", "#Main", "#games"}));

    QMenu tools;
    menus.FillToolsMenu(&tools);
    EXPECT_FALSE(tools.isEnabled());
    QDir().mkpath(core.ToolsDir());
    QFile tool(core.ToolsDir() + "calc");
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    tool.close();
    // The same menu object is filled again, so the one-entry comparison below also shows that
    // nothing from the first fill remains.
    menus.FillToolsMenu(&tools);
    EXPECT_TRUE(tools.isEnabled());
    EXPECT_EQ(Texts(tools), QStringList{"calc"});
}

} // namespace
