// What both windows say when Load or Save fails, without a toolkit: what
// was not done, by its name (the file, or the temporary folder when the
// failure was there), the reason, and what became of the old bytes of a
// rewrite in place that did not go through. Each window joins the parts in
// its own layout and gives the reason in its system's words where it has
// them (Windows: FormatMessageW); elsewhere the reason is glibc's Japanese
// text for the errno value, whatever the locale the program runs in.
#pragma once

#include <string>
#include <string_view>

#include "files/FileAccess.h"

struct TFileErrorText {
    std::u16string What;      // 「ファイル X は開けません」 …
    std::u16string Reason;    // empty when there is none to give
    std::u16string OldBytes;  // empty when there is nothing to say of them
};

// The reason in Japanese when the failure has no system code of its own to
// be worded by: a refusal by kind (not a regular file, a folder), memory,
// or the errno value's text; empty for none.
std::u16string ReasonText(const TFileResult& failure);

// `reason` is the view's words for the failure (ReasonText, or the
// system's own).
TFileErrorText LoadErrorText(const TFileResult& failure, std::u16string_view fullName, std::u16string_view reason);
TFileErrorText SaveErrorText(const TFileResult& failure, std::u16string_view fullName, std::u16string_view reason);
