// A focus mark that can be seen on the window's buttons.
#pragma once

class QWidget;

// Draws a dotted frame inside every push button of window while it has the
// focus, on top of the style's own look (whose outline alone is a faint
// change of colour), so that a person using the keyboard sees where Enter
// goes.
void ShowFocusMarks(QWidget& window);
