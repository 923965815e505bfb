// Every line of a text pane at one height, whatever fonts its characters
// come from.
#pragma once

class QPlainTextEdit;

// A line that needs a fallback font (IPAGothic lacks U+2211, so "∑" comes
// from Noto Sans Mono CJK JP) takes that font's taller ascent and descent, and
// the pane would space its rows unevenly. After this call every line of
// `pane` is as high as a line of the pane's own font, with its baseline where
// that font puts it, so columns of aligned text stay on an even grid.
//
// The pane gets a new document (its text, font and text options are carried
// over): call it before anything holds on to the pane's document.
void KeepLinesEven(QPlainTextEdit& pane);
