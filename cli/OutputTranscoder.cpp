/*
 * Picks a path from the pair of encodings: a plain copy, one converter, or two chained through
 * UTF-8. Take, Finish and Replaced repeat the same tests and must stay in step, since the
 * converters hold state between calls.
 */
#include "cli/OutputTranscoder.h"

TOutputTranscoder::TOutputTranscoder(TEncoding from, TEncoding to) noexcept
    : from_(from), to_(to), toUtf16_(to == TEncoding::Utf16Be) {}

void TOutputTranscoder::Take(std::string_view bytes, std::string& out) {
    if (from_ == to_) {
        out.append(bytes);
    } else if (from_ == TEncoding::Cp932) {
        if (!IsUtf16(to_)) {
            toUtf8_.Take(bytes, out);
            return;
        }
        // Emptied on each call, or the text of earlier calls would be written again.
        utf8_.clear();
        toUtf8_.Take(bytes, utf8_);
        toUtf16_.Take(utf8_, out);
    } else if (IsUtf16(to_)) {
        toUtf16_.Take(bytes, out);
    } else {
        toCp932_.Take(bytes, out);
    }
}

void TOutputTranscoder::Finish(std::string& out) {
    if (from_ == to_) return;
    if (from_ == TEncoding::Cp932) {
        if (!IsUtf16(to_)) {
            toUtf8_.Finish(out);
            return;
        }
        utf8_.clear();
        // What the first converter still held must pass through the second before that one is
        // finished.
        toUtf8_.Finish(utf8_);
        toUtf16_.Take(utf8_, out);
        toUtf16_.Finish(out);
    } else if (IsUtf16(to_)) {
        toUtf16_.Finish(out);
    } else {
        toCp932_.Finish(out);
    }
}

std::size_t TOutputTranscoder::Replaced() const noexcept {
    if (from_ == to_) return 0;
    // Only the UTF-16 path runs both converters, so only it adds two counts.
    if (from_ == TEncoding::Cp932) return toUtf8_.Replaced() + (IsUtf16(to_) ? toUtf16_.Replaced() : 0);
    return IsUtf16(to_) ? toUtf16_.Replaced() : toCp932_.Replaced();
}
