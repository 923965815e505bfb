#pragma once

#include <optional>
#include <string>
#include <string_view>

// Test helpers over the system's code page 932 table (glibc iconv; on
// Windows the system's own), the reference the project's own codec and fonts
// are checked against.

// The code page 932 bytes of a UTF-8 literal, so that tests can be written in
// readable Japanese. Throws when the text has no code page 932 form.
std::string Sjis(std::string_view utf8);

// The UTF-8 form of code page 932 bytes, or nothing when any of them is not
// valid code page 932 (a lone lead byte, an unassigned code, 0x80 ...).
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);

// The UTF-8 form of code page 932 bytes for readable failure messages: the
// bytes as they are when they are not valid text.
std::string FromSjis(std::string_view cp932);
