// Ctrl+C from the window's panes: plain Unicode text, and "HTML Format" and
// "Rich Text Format" (CF_RTF, which WordPad reads) that keep the columns
// when pasted into a word processor (ClipboardForms: the panes' fixed-pitch
// font, TABs expanded in the HTML, tab stops every 8 columns in the RTF).
// The EDIT control's own copy offers only the text.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// The font families the "HTML Format" names, the panes' own first.
std::vector<std::u16string> ClipboardHtmlFamilies(std::wstring_view fontFamily);

// Puts text on the clipboard as CF_UNICODETEXT and, up to kMaxRichCopyUnits
// UTF-16 units, "HTML Format" and "Rich Text Format". False when the
// clipboard could not be had.
bool CopyToClipboard(HWND owner, std::wstring_view text, std::wstring_view fontFamily);

// Makes WM_COPY and WM_CUT of an EDIT control (Ctrl+C, Ctrl+X, the context
// menu) use CopyToClipboard with the pane's selected text.
void KeepColumnsOnCopy(HWND edit, std::wstring fontFamily);
