/*
 * Answers three questions about clicks and typing without keeping any state: the click settings
 * are read again at each call, so a changed setting counts from the next click.
 */
#include "presence/userlistactions.h"

#include "settings/settingids.h"
#include "settings/settings.h"

bool UserListActions::PrivateChatIsDefault(Settings& settings) {
    return settings.GetInt(SettingId::DefaultAction) != 0;
}

bool UserListActions::SingleClickActs(Settings& settings) {
    return settings.GetBool(SettingId::SingleClick);
}

bool UserListActions::TypedGoesToInput(QChar character, Qt::KeyboardModifiers modifiers, bool userList) {
    if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    // A null character carries no text to pass on.
    if (character == QChar(0x1B) || character == QChar(0x08) || character.isNull())
        return false;
    return !(userList && character == QLatin1Char(' '));
}
