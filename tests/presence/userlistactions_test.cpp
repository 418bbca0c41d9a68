/*
 * Checks the rule that decides whether a typed character goes to the message input or stays with
 * the list, and how the default action is read from the settings.
 */
#include "app/clock.h"
#include "presence/userlistactions.h"
#include "settings/settingids.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

TEST(UserListActions, TypingGoesToTheInputExceptTheListsOwnKeys) {
    // In these rows only unmodified printable characters pass: 'A' with Shift does not. The space
    // belongs to the user list but counts as typing when the flag is false.
    const std::tuple<QChar, Qt::KeyboardModifiers, bool, bool> cases[] = {
        {'a', Qt::NoModifier, true, true},          {' ', Qt::NoModifier, true, false},
        {' ', Qt::NoModifier, false, true},         {'A', Qt::ShiftModifier, true, false},
        {'c', Qt::ControlModifier, false, false},   {QChar(0x1B), Qt::NoModifier, false, false},
        {QChar(0x08), Qt::NoModifier, true, false},
    };
    for (const auto& [c, modifiers, userList, expected] : cases)
        EXPECT_EQ(UserListActions::TypedGoesToInput(c, modifiers, userList), expected) << int(c.unicode());

    ManualClock clock;
    Settings settings(clock);
    EXPECT_FALSE(UserListActions::PrivateChatIsDefault(settings));
    settings.SetSetting(SettingId::DefaultAction, 1);
    EXPECT_TRUE(UserListActions::PrivateChatIsDefault(settings));
    EXPECT_FALSE(UserListActions::SingleClickActs(settings));
}

} // namespace
