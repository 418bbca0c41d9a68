#pragma once

#include "messages/recipientselection.h"

#include <QString>

// What a request for the send window comes to: the input line takes a /msg line, a new send window opens,
// or the open one comes forward.
struct SendWindowRequest {
    enum class Action { None, SetInputLine, OpenWindow, BringForward };
    Action action = Action::None;
    // SetInputLine: the new text of the input line; the caret goes to its end.
    QString inputLine;
    // OpenWindow: the rows to tick (computer and address serve ExactUser) and the text to start with.
    RecipientSelection selection = RecipientSelection::ExactUser;
    QString nick;
    QString computer;
    QString address;
    QString initialText;
    // The /msg line that reaches the same recipients, for a program that has no send window to open.
    QString equivalentInputLine;
};
