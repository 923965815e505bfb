// The system's own words for a failure of the file unit, in the user's
// language, for the window and the console alike. Windows only: elsewhere
// strerror gives them.
#pragma once

#include <cstdint>
#include <string>

#include "files/FileAccess.h"

// The system's text for one of its error codes (FormatMessageW), without the
// line break it ends with; "エラー N" when the system has none.
std::wstring SystemWords(std::uint32_t code);

// The system's code that says what an errno value of the file unit says,
// for a failure found before any system call (a name that cannot be
// widened, a file over the size limit); 0 when none does.
std::uint32_t SystemCodeOf(int error);

// The words for a failure: its system code's, else its errno's; empty when
// it has neither (a refusal by kind, which the caller words itself).
std::wstring SystemWordsFor(const TFileResult& failure);
