#pragma once

#include <string>
#include <string_view>

// The code page 932 bytes of a UTF-8 literal, so that tests can be written in
// readable Japanese. Throws when the text has no code page 932 form.
std::string Sjis(std::string_view utf8);

// The UTF-8 form of code page 932 bytes (for readable failure messages).
std::string FromSjis(std::string_view cp932);
