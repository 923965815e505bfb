// The window's look, as the stored layout means it: the colours, fonts and
// tab stops that uic cannot set from Unit1.ui, applied once the form is
// built.
#pragma once

#include <QColor>

#include "document/WindowRules.h"  // kOptionColour

class QPlainTextEdit;
class QWidget;

inline constexpr QColor kOptionQColour{::kOptionColour.Red, ::kOptionColour.Green, ::kOptionColour.Blue};

// Fills the widget's background with the colour, in the role the widget
// paints it with.
void SetBackground(QWidget& widget, const QColor& colour);

// Tab stops every 8 single-byte columns of the pane's font, so that
// TAB-separated output lines up.
void SetTabColumns(QPlainTextEdit& pane);

// Applies the layout's "fontPixelSize" properties: the layout gives font sizes
// in pixels, which Designer's font property cannot hold.
void ApplyPixelFontSizes(QWidget& form);

// The labels keep their stored places and sizes, which were made for the
// original fonts; where a stand-in font would draw a text beyond its label,
// the label's font is made a few pixels smaller until nothing is cut off.
void FitLabelTexts(QWidget& form);
