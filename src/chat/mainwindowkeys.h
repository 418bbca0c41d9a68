#pragma once

#include <QChar>
#include <Qt>
#include <optional>
#include <vector>

// The keys the main window takes before the focused control sees them, as named actions the window binds.
enum class MainKeyAction {
    UserBeep,
    UserPrivateChat,
    UserExplore,
    UserSendFile,
    UserSendPicture,
    UserInformation,
    UserPing,
    UserPrivateMessage,
    ToggleUserCheck,
    CollapseGroup,
    ExpandGroup,
    PreviousUser,
    NextUser,
    SmileyWindow,
    Exit,
    RescanNetwork,
    NextPage,
    PreviousPage,
    ToggleBold,
    ToggleItalic,
    ToggleUnderline,
    Options,
    ClosePage,
    HideWindow,
    ClearPage,
    Help,
    NextListPage,
    RefreshUsers,
    ToggleSound,
    ToggleOnTop,
    ToggleTransparency,
    ToggleCompact,
};

class MainWindowKeys {
public:
    struct Binding {
        int key;
        Qt::KeyboardModifiers modifiers;
        MainKeyAction action;
    };

    static const std::vector<Binding>& Table();
    // The action of a key with exactly these modifiers (the keypad flag is ignored).
    static std::optional<MainKeyAction> ActionFor(int key, Qt::KeyboardModifiers modifiers);
    // Characters the window swallows: Esc and Tab always, CR and LF unless the input box has the focus.
    static bool SwallowsCharacter(QChar character, bool inputHasFocus);
};
