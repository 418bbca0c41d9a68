#include "ui/shellmenus.h"

#include "app/chatcore.h"
#include "app/mainwindowlayout.h"
#include "app/version.h"
#include "ui/pluginsdialog.h"
#include "ui/tformarhivamesaje.h"
#include "ui/velkicons.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>

namespace {

constexpr int kCatalogueNewModeMessage = 68;

QIcon Icon(const char* name) {
    return VelkIcons::Named(name);
}

} // namespace

ShellMenus::ShellMenus(ChatCore& core, QWidget* window) : QObject(window), m_core(core), m_window(window) {}

void ShellMenus::FillLogsMenu(QMenu* menu) {
    menu->addAction(QStringLiteral("Deschide 'LOGS'"), m_window, [this] { m_core.ExploraLOG1(); });
    menu->addAction(Icon("history"), QStringLiteral("Arhiva mesaje private"), m_window,
                    [this] { TFormArhivaMesaje::PrivateArchive1Click(m_core, m_window); })
        ->setObjectName(QStringLiteral("PrivateArchive1"));
    menu->addSeparator();
    // A private chat may bear a channel's caption: the page's kind picks its own log.
    const ChatPages& pages = m_core.pages();
    for (int i = 0; i < pages.Count(); ++i) {
        if (i == ChatPages::kBoard)
            continue;
        const QString caption = pages.Page(i).caption;
        const int kind = pages.Page(i).kind;
        menu->addAction(caption, m_window, [this, caption, kind] { m_core.OpenLog(caption, kind); });
    }
}

void ShellMenus::FillModeMenu(QMenu* menu) {
    menu->clear();
    LocalUser& local = m_core.localUser();
    for (int mode = 1; mode <= 3; ++mode) {
        QMenu* sub = menu->addMenu(Icon(QStringLiteral("mode%1").arg(mode - 1).toLatin1().constData()),
                                   local.ModeName(mode));
        sub->addAction(m_core.catalogue()(kCatalogueNewModeMessage), m_window,
                       [this, mode] { m_core.NewModeMessageClick(mode); });
        sub->addSeparator();
        const QStringList recent = local.RecentMessages(mode);
        for (int i = 0; i < recent.size(); ++i)
            if (!recent[i].trimmed().isEmpty())
                sub->addAction(recent[i], m_window,
                               [this, mode, i] { m_core.localUser().ChooseRecentMessage(mode, i); });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Editare"))->setEnabled(false); // the options window comes later
}

void ShellMenus::FillChannelsMenu(QMenu* menu) {
    menu->clear();
    ChannelsMenu& channels = m_core.channelsMenu();
    for (const ChannelsMenu::Item& item : channels.ToolCanalePopup()) {
        switch (item.kind) {
        case ChannelsMenu::Item::NewChannel:
            menu->addAction(item.caption, m_window,
                            [this, caption = item.caption] { m_core.channelsMenu().CanalNou(caption); });
            break;
        case ChannelsMenu::Item::NewPasswordChannel:
            menu->addAction(item.caption, m_window, [this, caption = item.caption] {
                m_core.channelsMenu().NewChannelPassClick(caption);
            });
            break;
        case ChannelsMenu::Item::Title:
            menu->addSection(item.caption);
            break;
        case ChannelsMenu::Item::Channel:
            menu->addAction(Icon(item.passwordIcon ? "page-password" : "page-channel"), item.caption,
                            m_window, [this, caption = item.caption, tag = item.tag] {
                                m_core.channelsMenu().CanalClick(caption, tag);
                            });
            break;
        }
    }
}

void ShellMenus::FillNickMenu(QMenu* menu) {
    menu->clear();
    LocalUser& local = m_core.localUser();
    menu->addSection(QStringLiteral("Nume"));
    menu->addAction(QStringLiteral("Nume Computer"), m_window,
                    [this] { m_core.localUser().SetNick(LocalUser::FromComputer, QString()); });
    menu->addAction(QStringLiteral("Nume Logon"), m_window,
                    [this] { m_core.localUser().SetNick(LocalUser::FromLogon, QString()); });
    menu->addSeparator();
    for (const QString& nick : local.NickList())
        menu->addAction(nick, m_window,
                        [this, nick] { m_core.localUser().SetNick(LocalUser::FromList, nick); });
    menu->addAction(QStringLiteral("Nume nou..."), m_window, [this] {
        bool ok = false;
        const QString nick =
            QInputDialog::getText(m_window, QLatin1String(Version::kDialogTitle), QStringLiteral("Nume"),
                                  QLineEdit::Normal, m_core.localUser().Nick(), &ok);
        if (ok)
            m_core.localUser().SetNick(LocalUser::FromList, nick);
    });
}

void ShellMenus::FillToolsMenu(QMenu* menu) {
    menu->clear();
    const QStringList entries = MainWindowLayout::ToolsEntries(m_core.ToolsDir());
    for (const QString& name : entries)
        // The user's own programs, put there to be started from here: run as they are, without arguments.
        menu->addAction(name, m_window, [this, name] {
            QProcess::startDetached(m_core.ToolsDir() + name, {}, m_core.ToolsDir());
        });
    menu->setEnabled(!entries.isEmpty());
}

void ShellMenus::FillPluginsMenu(QMenu* menu) {
    menu->clear();
    PluginList& plugins = m_core.plugins();
    for (int i = 0; i < plugins.Count(); ++i) {
        const TPlugin& plugin = plugins.Entry(i);
        QAction* item = menu->addAction(plugin.Name());
        item->setCheckable(true);
        item->setChecked(plugin.Loaded());
        // An unloaded plugin hears nothing; the tick is not a switch.
        connect(item, &QAction::triggered, m_window, [&plugins, i, item] {
            item->setChecked(plugins.Entry(i).Loaded());
            plugins.Configure(i);
        });
    }
    if (plugins.Count() > 0)
        menu->addSeparator();
    menu->addAction(QStringLiteral("Extensii..."), m_window, [this] { ShowPluginsDialog(); });
}

void ShellMenus::ShowPluginsDialog() {
    PluginsDialog dialog(m_core.plugins(), m_core.settings(), m_window);
    dialog.exec();
}
