// Ctrl+C from the window's panes: plain Unicode text, and "HTML Format" that
// keeps the columns when pasted into a rich editor (one <pre> block in the
// panes' fixed-pitch font with tab stops every 8 columns). The EDIT
// control's own copy offers only the text.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

// The "HTML Format" clipboard bytes for a pane's text: the header with the
// byte offsets Windows asks for, then the HTML, in UTF-8.
std::string ColumnKeepingHtmlClipboard(std::wstring_view text, std::wstring_view fontFamily);

// The longest text a copy also puts up as "HTML Format".
inline constexpr std::size_t kHtmlCopyMaxUnits = std::size_t{4} << 20;

// Puts text on the clipboard as CF_UNICODETEXT and, up to kHtmlCopyMaxUnits,
// "HTML Format". False when the clipboard could not be had.
bool CopyToClipboard(HWND owner, std::wstring_view text, std::wstring_view fontFamily);

// Makes WM_COPY and WM_CUT of an EDIT control (Ctrl+C, Ctrl+X, the context
// menu) use CopyToClipboard with the pane's selected text.
void KeepColumnsOnCopy(HWND edit, std::wstring fontFamily);
