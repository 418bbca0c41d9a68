/*
 * Turns a plugin's command code and its one pointer-sized argument into calls on the chat core and
 * the window. Run sends codes whose argument points to a record to RunRecordCommand, which copies
 * the texts out before acting, and reads the argument of the others as an integer. Texts go back
 * through the calling plugin's ReturnText, other answers as numbers. Since 0 is also returned for
 * unknown codes and for commands without an answer, it does not tell a plugin that something
 * failed.
 */
#include "plugins/plugincommands.h"

#include "app/chatcore.h"
#include "plugins/pluginwindowport.h"
#include "plugins/tplugin.h"
#include "settings/settingids.h"

#include <velk_plugin.h>

#include <cstring>

namespace {

// Integer arguments are 32 bits wide, as they always were: (unsigned)-1 still means -1.
int Integer(intptr_t argument) {
    // Only the low 32 bits count: 0xffffffff in a 64-bit argument becomes -1 here, where a plain
    // conversion would have kept 4294967295.
    return int(int32_t(uint32_t(uintptr_t(argument))));
}

QString Text(const char* text) {
    // Null reads as an empty text. A longer text is cut at kMaxTextBytes, and if the cut falls
    // inside a UTF-8 character, the decoder puts a replacement character there.
    if (!text)
        return {};
    return QString::fromUtf8(text, qsizetype(::strnlen(text, size_t(PluginCommands::kMaxTextBytes))));
}

bool TakesRecord(int command) {
    // A record command must be listed both here and in RunRecordCommand. Left out here, its
    // pointer would be cut to an int by Run and the command would end in the default case.
    switch (command) {
    case VELK_CMD_APPEND_HTML:
    case VELK_CMD_SET_INPUT:
    case VELK_CMD_SEND_LINE:
    case VELK_CMD_SHOW_BALLOON:
    case VELK_CMD_SET_NICK:
    case VELK_CMD_SET_MODE:
    case VELK_CMD_SET_BOARD:
    case VELK_CMD_OPEN_CHAT:
    case VELK_CMD_OPEN_PRIVATE:
    case VELK_CMD_ADD_FAVOURITE:
        return true;
    default:
        return false;
    }
}

} // namespace

// The window is kept as a pointer because SetWindow may exchange it later; the core stays the same
// and must outlive this object.
PluginCommands::PluginCommands(ChatCore& core, PluginWindowPort& window) : m_core(core), m_window(&window) {}

int PluginCommands::PageOf(int index) const {
    const ChatPages& pages = m_core.pages();
    // -1 going in means the active page, -1 coming out means no page, so callers test for >= 0
    // before using the result. With three pages, 2 gives 2, while 3 and -2 give -1.
    if (index == -1)
        return pages.ActivePage();
    return index >= 0 && index < pages.Count() ? index : -1;
}

intptr_t PluginCommands::Run(TPlugin& plugin, int command, intptr_t argument) {
    // A record command with a null argument ends here, before anything reads through the pointer.
    if (TakesRecord(command))
        return argument ? RunRecordCommand(command, argument) : 0;
    const int value = Integer(argument);
    Settings& settings = m_core.settings();
    switch (command) {
    case VELK_CMD_MAIN_WINDOW:
        // 0 hides, 1 shows and 2 toggles. The toggle goes by whether the user is looking, not by
        // whether the window is open, so a window that is open but not looked at is shown rather
        // than hidden.
        if (value == 0 || (value == 2 && m_window->UserIsLooking()))
            m_window->HideMainWindow();
        else if (value == 1 || value == 2)
            m_window->ShowMainWindow();
        return 0;
    case VELK_CMD_USER_IS_LOOKING:
        return m_window->UserIsLooking() ? 1 : 0;
    case VELK_CMD_SELECT_PAGE:
        // Here -1 and -2 step to the next and the previous page, which is why PageOf, with its own
        // meaning for -1, is not used.
        if (value == -1 || value == -2)
            m_core.pages().ActivateNext(value == -1 ? 1 : -1);
        else
            m_core.pages().Activate(value); // out of range: nothing
        return 0;
    case VELK_CMD_SELECT_LIST:
        m_window->SelectListPage(value);
        return 0;
    case VELK_CMD_CLEAR_PAGE:
        if (const int page = PageOf(value); page >= 0)
            m_core.pages().ClearPage(page);
        return 0;
    case VELK_CMD_GET_INPUT:
        return plugin.ReturnText(m_window->InputLine().text);
    case VELK_CMD_REFRESH_USERS:
        m_core.presence().RefreshDecision();
        return 0;
    case VELK_CMD_REFRESH_NETWORK:
        Q_EMIT m_core.commandLine().networkRescanRequested();
        return 0;
    case VELK_CMD_HIDE_BALLOON:
        m_core.notifier().HideBalloon();
        return 0;
    case VELK_CMD_TRAY_ALERT:
        if (value)
            m_core.notifier().StartTrayAlert();
        else
            m_core.notifier().StopTrayAlert();
        return 0;
    case VELK_CMD_GET_NICK:
        return plugin.ReturnText(m_core.localUser().Nick());
    case VELK_CMD_GET_MODE:
        // The mode is kept as text; one that is not a number would give 0.
        return m_core.localUser().ModeDigit().toInt();
    case VELK_CMD_GET_MODE_MESSAGE:
        return plugin.ReturnText(settings.GetSetting(SettingId::OldModeMessage));
    case VELK_CMD_GET_BOARD:
        return plugin.ReturnText(settings.GetSetting(SettingId::BoardMessage));
    case VELK_CMD_ENABLE_BOARD:
        m_core.board().SetEnabled(value != 0);
        return 0;
    case VELK_CMD_CLOSE_PAGE:
        if (const int page = PageOf(value); page >= 0)
            m_core.pages().ClosePage(page); // never #Main or the board
        return 0;
    default:
        return 0;
    }
}

intptr_t PluginCommands::RunRecordCommand(int command, intptr_t argument) {
    // Copied out first: the texts may be ones we returned earlier, and the command may replace those.
    const auto* record = reinterpret_cast<const VelkPluginCommandRecord*>(argument);
    // What the integer means depends on the command: a page index for APPEND_HTML and SEND_LINE, a
    // mode for SET_MODE, an activation flag for the two OPEN commands.
    const int value = record->integer;
    const QString first = Text(record->first_text);
    const QString second = Text(record->second_text);
    switch (command) {
    case VELK_CMD_APPEND_HTML:
        if (const int page = PageOf(value); page >= 0)
            m_core.pages().AppendHtml(first, page); // not the board, not an empty text
        return 0;
    case VELK_CMD_SET_INPUT:
        // The new line is worked out from the present one, the integer and the text, within the
        // length limit of the command line.
        m_window->SetInputLine(
            InputEditing::FromOutside(m_window->InputLine(), value, first, CommandLine::kMaxLength));
        return 0;
    case VELK_CMD_SEND_LINE: {
        const int page = PageOf(value);
        // 1 needs both an existing page and a line that SubmitOnPage took; without a page nothing
        // is submitted.
        return page >= 0 && m_core.commandLine().SubmitOnPage(page, first) ? 1 : 0;
    }
    case VELK_CMD_SHOW_BALLOON:
        // The order is turned round: the record's second text is passed first and its first text
        // second.
        m_core.notifier().ShowBalloon(second, first, ShellPort::BalloonIcon::Information, value);
        return 0;
    case VELK_CMD_SET_NICK:
        if (value >= LocalUser::FromComputer && value <= LocalUser::FromList)
            m_core.localUser().SetNick(value, first);
        return 0;
    case VELK_CMD_SET_MODE: {
        LocalUser& local = m_core.localUser();
        // A mode outside 1 to 3 keeps the current one, so a plugin can send 0 to change only the
        // message.
        local.SetMode(value >= 1 && value <= 3 ? value : local.ModeDigit().toInt(), first);
        return 0;
    }
    case VELK_CMD_SET_BOARD:
        m_core.board().SetOwnBoardMessage(first);
        return 0;
    case VELK_CMD_OPEN_CHAT:
        OpenChat(value, first, second);
        return 0;
    case VELK_CMD_OPEN_PRIVATE:
        OpenPrivateChat(value, first);
        return 0;
    case VELK_CMD_ADD_FAVOURITE:
        AddFavourite(value, first, second);
        return 0;
    default:
        return 0;
    }
}

void PluginCommands::OpenChat(int flag, const QString& name, const QString& password) {
    Channels& channels = m_core.channels();
    const bool activate = flag != 0;
    // The prefix decides before the password does: "#team" is joined as a plain channel even if a
    // password came along. Without a prefix the password decides, so "team" with one goes to
    // JoinPasswordChannel and without one to JoinChannel.
    if (name.startsWith(u'#'))
        channels.JoinChannel(name, activate);
    else if (name.startsWith(u'@'))
        // Without a password the person is asked, as for any password channel.
        channels.JoinPasswordChannel(name, password.isEmpty() ? std::nullopt : std::optional(password),
                                     activate);
    else if (!password.isEmpty())
        channels.JoinPasswordChannel(name, password, activate);
    else
        channels.JoinChannel(name, activate);
}

void PluginCommands::OpenPrivateChat(int flag, const QString& nick) {
    if (nick.isEmpty())
        return;
    // The display name has precedence. Only if no user has it are the nicks in all groups
    // compared, and the first match in group order is taken.
    const TBasicUserData* user = m_core.users().FindUserByDisplayName(nick);
    if (!user)
        for (const auto& group : m_core.users().Groups())
            for (const auto& member : group->users)
                if (!user && member->nick == nick)
                    user = member.get();
    // The page is opened under the display name of the user found, even when the plugin gave the
    // nick. An unknown name opens nothing.
    if (user)
        m_core.pages().OpenPrivateChat(user->displayName, user->replyAddress, flag != 0, true);
}

void PluginCommands::AddFavourite(int flag, QString name, const QString& password) {
    if (name.isEmpty())
        return;
    // A name without a prefix gets one by its password: "team" becomes "#team" without and "@team"
    // with one. A prefix already given is kept, whatever the password.
    if (!name.startsWith(u'#') && !name.startsWith(u'@'))
        name.prepend(password.isEmpty() ? u'#' : u'@');
    m_core.favourites().AddFavourite(name, password, flag);
}
