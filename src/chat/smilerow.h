#pragma once

#include <QString>

// One entry of the smiley catalogue as the editor lists and applies it.
struct SmileRow {
    QString code = {};  // the element's text as written, untrimmed
    QString file = {};  // picture file name inside the smiley folder, or "|" for a separator
    QString sound = {}; // sound file name inside the sound folder; empty for none
    bool visible = true;

    // A separator named "|" breaks the row; any other name starts a category.
    bool IsSeparator() const { return file == u"|"; }
    bool operator==(const SmileRow&) const = default;
};
