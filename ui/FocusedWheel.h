// A wheel that changes an option only where the person has chosen it.
#pragma once

class QWidget;

// A wheel turned over the box changes its value only once the box has the
// focus; over an unfocused box it is left to the window, so that a wheel
// meant for something else never changes an option unseen.
void TakeWheelOnlyWhenFocused(QWidget& box);
