// The keys of the window's commands, and a clear that can be undone.
#pragma once

class QAbstractButton;
class QPlainTextEdit;
class QWidget;

// Ctrl+O presses load, Ctrl+S save and Ctrl+Enter (either Enter key)
// convert, wherever the focus is in the window. A disabled button stays
// unpressed, as it does for a click.
void BindCommandKeys(QWidget& window, QAbstractButton& load, QAbstractButton& save, QAbstractButton& convert);

// Empties the pane as one edit, so that Ctrl+Z in it brings the text back.
void ClearUndoably(QPlainTextEdit& pane);
