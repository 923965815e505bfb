// Text for the person at the command line (the usage and the messages),
// written as the system shows it: on Windows through WriteConsoleW to a
// console, and in the console's output code page when the stream is
// redirected (UTF-8 when there is no console); elsewhere as the UTF-8 bytes
// it is. The converted log itself never goes through here: its bytes are
// written as they are.
#pragma once

#include <cstdio>
#include <string_view>

// Writes UTF-8 text to stdout or stderr; false when it could not be written
// whole.
bool WriteUserText(std::FILE* stream, std::string_view utf8);
