#pragma once

#include <QString>

// One category of the smiley window: a named, collapsible table of smileys.
struct TSmileCategory {
    QString name = {};
    QString html = {}; // the cells and row breaks of its smiley table
    int shown = 0;     // smileys drawn in the table
    int total = 0;     // picture entries of the category, hidden ones included
};
