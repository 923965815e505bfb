// The two encodings a log can be in.
#pragma once

// Code page 932 (Shift-JIS), the logs' own encoding, or UTF-8, which logs
// that passed through a modern editor or a Linux tool are often in.
enum class TEncoding { Cp932, Utf8 };
