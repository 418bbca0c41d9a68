#pragma once

#include <QChar>
#include <Qt>

class Settings;

// What clicks and typing on the user list mean, as the settings choose.
class UserListActions {
public:
    // The double click on a user (and its menu's bold item): a private chat or a private message.
    static bool PrivateChatIsDefault(Settings& settings);
    // A single click acts as a double click.
    static bool SingleClickActs(Settings& settings);
    // A character typed on a list goes to the input box, unless it is a blank on the user list (which ticks
    // the row), Esc or Backspace, or Ctrl or Shift is held.
    static bool TypedGoesToInput(QChar character, Qt::KeyboardModifiers modifiers, bool userList);
};
