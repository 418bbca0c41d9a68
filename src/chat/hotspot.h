#pragma once

#include "chat/inputediting.h"

#include <QString>
#include <Qt>

// What a click on a link in a chat page does.
struct HotSpotAction {
    enum Kind {
        Nothing,
        InputChanged, // the input line was rewritten; caret at its end
        BoardEntry,   // one of the board entry links: target as clicked
        Open,         // anything else: handed to the system's associated program
    };
    Kind kind = Nothing;
    QString target;
};

// A link target clicked with the given keys held; edits the input line for the user links.
HotSpotAction HotSpotClick(const QString& target, Qt::KeyboardModifiers modifiers,
                           InputEditing::Input& input);
