// The output of the engine, which works in code page 932 or UTF-8, in the
// encoding the user asked for: code page 932 and UTF-8 either way, and
// UTF-16 (either byte order) from UTF-8, or from code page 932 by way of
// UTF-8. Bytes of any size go in; a character cut off at their end waits
// for the next call, so a converted stream can be transcoded in pieces, and
// pieces that each end with a line end can be transcoded apart (each by its
// own transcoder) and give, end to end, the bytes of one transcoder over
// the whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/Encoding.h"
#include "encoding/Transcode.h"
#include "encoding/Utf16Bytes.h"

class TOutputTranscoder {
public:
    // from: the engine's encoding (code page 932 or UTF-8); to: the output's.
    TOutputTranscoder(TEncoding from, TEncoding to) noexcept;

    // Whether there is anything to do: the output is in the engine's
    // encoding.
    static bool Passes(TEncoding from, TEncoding to) noexcept { return from == to; }

    // Appends the transcoded form of the next bytes to out.
    void Take(std::string_view bytes, std::string& out);
    // After the last bytes: a character cut off at the very end, replaced.
    void Finish(std::string& out);

    // What the output encoding cannot hold, replaced so far (code page 932:
    // with ?, UTF-8 and UTF-16: with U+FFFD).
    std::size_t Replaced() const noexcept;

private:
    TEncoding from_;
    TEncoding to_;
    TCp932ToUtf8 toUtf8_;
    TUtf8ToCp932 toCp932_;
    TUtf8ToUtf16 toUtf16_;
    std::string utf8_;  // code page 932 on its way to UTF-16
};
