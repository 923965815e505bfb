// The encodings a log can be in: code page 932, UTF-8, and UTF-16 in either
// byte order.
#pragma once

// Code page 932 (Shift-JIS), the logs' own encoding, or UTF-8, which logs
// that passed through a modern editor or a Linux tool are often in; or
// UTF-16 with its byte-order mark (Windows Notepad's "Unicode"), which is
// read and written as UTF-8 and converted by the UTF-8 rules: the engine
// itself runs on code page 932 or UTF-8 only.
enum class TEncoding { Cp932, Utf8, Utf16Le, Utf16Be };

constexpr bool IsUtf16(TEncoding encoding) noexcept {
    return encoding == TEncoding::Utf16Le || encoding == TEncoding::Utf16Be;
}
