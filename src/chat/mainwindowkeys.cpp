/*
 * Maps key presses to named actions and decides which typed characters go no further. ActionFor
 * searches the fixed list from Table for an exact match of key and modifiers, while
 * SwallowsCharacter judges the character alone and never consults that list.
 */
#include "chat/mainwindowkeys.h"

const std::vector<MainWindowKeys::Binding>& MainWindowKeys::Table() {
    using A = MainKeyAction;
    constexpr auto kNone = Qt::NoModifier;
    constexpr auto kAlt = Qt::AltModifier;
    constexpr auto kCtrl = Qt::ControlModifier;
    constexpr auto kShift = Qt::ShiftModifier;
    // Built on the first call and kept, so the returned reference stays valid. Each pair of key
    // and modifiers occurs once, which makes the order irrelevant; a duplicate added later would
    // be hidden by the earlier row.
    static const std::vector<Binding> kTable = {
        {Qt::Key_B, kAlt, A::UserBeep},
        {Qt::Key_C, kAlt, A::UserPrivateChat},
        {Qt::Key_E, kAlt, A::UserExplore},
        {Qt::Key_F, kAlt, A::UserSendFile},
        {Qt::Key_G, kAlt, A::UserSendPicture},
        {Qt::Key_I, kAlt, A::UserInformation},
        {Qt::Key_P, kAlt, A::UserPing},
        {Qt::Key_V, kAlt, A::UserPrivateMessage},
        {Qt::Key_Space, kAlt, A::ToggleUserCheck},
        {Qt::Key_Left, kAlt, A::CollapseGroup},
        {Qt::Key_Right, kAlt, A::ExpandGroup},
        {Qt::Key_Up, kAlt, A::PreviousUser},
        {Qt::Key_Down, kAlt, A::NextUser},
        {Qt::Key_S, kAlt, A::SmileyWindow},
        {Qt::Key_X, kAlt, A::Exit},
        {Qt::Key_F5, kAlt, A::RescanNetwork},
        {Qt::Key_Tab, kCtrl, A::NextPage},
        {Qt::Key_F3, kNone, A::NextPage},
        // Shift turns Tab into Backtab.
        {Qt::Key_Backtab, kCtrl | kShift, A::PreviousPage},
        {Qt::Key_Tab, kCtrl | kShift, A::PreviousPage},
        {Qt::Key_F3, kCtrl, A::PreviousPage},
        {Qt::Key_B, kCtrl, A::ToggleBold},
        {Qt::Key_I, kCtrl, A::ToggleItalic},
        {Qt::Key_U, kCtrl, A::ToggleUnderline},
        {Qt::Key_P, kCtrl, A::Options},
        {Qt::Key_F4, kCtrl, A::ClosePage},
        {Qt::Key_Escape, kNone, A::HideWindow},
        {Qt::Key_Escape, kShift, A::ClearPage},
        {Qt::Key_F1, kNone, A::Help},
        {Qt::Key_F4, kNone, A::NextListPage},
        {Qt::Key_F5, kNone, A::RefreshUsers},
        {Qt::Key_F6, kNone, A::ToggleSound},
        {Qt::Key_F7, kNone, A::ToggleOnTop},
        {Qt::Key_F8, kNone, A::ToggleTransparency},
        {Qt::Key_F9, kNone, A::ToggleCompact},
    };
    return kTable;
}

std::optional<MainKeyAction> MainWindowKeys::ActionFor(int key, Qt::KeyboardModifiers modifiers) {
    // Qt flags keys of the numeric pad, and the comparison below is exact, so without this
    // Alt+Left from the pad would find nothing. Other extra modifiers do prevent a match:
    // Ctrl+Alt+B is neither UserBeep nor ToggleBold.
    modifiers &= ~Qt::KeypadModifier;
    for (const Binding& binding : Table())
        if (binding.key == key && binding.modifiers == modifiers)
            return binding.action;
    return std::nullopt;
}

bool MainWindowKeys::SwallowsCharacter(QChar character, bool inputHasFocus) {
    switch (character.unicode()) {
    case 0x1B: // Esc
    case '\t':
        return true;
    case '\r':
    case '\n':
        // Line breaks pass only to a focused input box.
        return !inputHasFocus;
    default:
        return false;
    }
}
