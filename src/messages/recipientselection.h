#pragma once

// Which rows of the send window's recipient list are ticked when it opens.
enum class RecipientSelection {
    ExactUser = 0,    // the user with the given computer name and address
    FocusedUser = 1,  // the focused user of the user list
    CheckedUsers = 2, // the users ticked in the user list
    AllUsers = 3,
    FocusedGroup = 4, // every user of the focused group
};
