// Unit1.ui as the file stores it, for the tests that compare the window with
// its layout instead of repeating the layout's numbers: each control's
// place, text, font and palette colours, and the tab stops.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include <map>
#include <ostream>
#include <string>
#include <vector>

// What the layout stores for one control, with what it takes from the window
// where it stores nothing of its own (the font's family and pixel size).
struct TStoredControl {
    std::string name;
    friend void PrintTo(const TStoredControl& c, std::ostream* os) { *os << c.name; }
    QRect geometry;
    QString text;  // its text, a pane's plain text, or the list's current entry
    QString family;
    int pixelSize = 0;
    bool bold = false;
    bool italic = false;
    std::map<QString, QColor> colours;  // the active palette's, by role
};

// The window and its controls in the file's order.
struct TStoredForm {
    TStoredControl window;
    std::vector<TStoredControl> controls;
    QStringList tabStops;

    // The control of that name; throws std::runtime_error when there is none.
    const TStoredControl& Control(const std::string& name) const;
};

// The layout file the window is built from, read once; throws
// std::runtime_error when it cannot be read.
const TStoredForm& StoredForm();
