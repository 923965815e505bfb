/*
 * Matches the log's opening bytes against the byte-order marks and, once no mark fits, passes them
 * and the rest to the UTF-8 validator. Take answers as soon as a mark is complete or too many
 * bytes are invalid. Finish weighs the validator's counts when neither happened, and
 * DetectLogEncoding runs both over one buffer.
 */
#include "encoding/LogEncoding.h"

std::string_view ByteOrderMarkOf(TEncoding encoding) noexcept {
    for (const TByteOrderMark& mark : kByteOrderMarks)
        if (mark.Encoding == encoding) return mark.Bytes;
    return {};
}

std::optional<TLogEncoding> TLogEncodingDetector::Take(std::string_view piece) noexcept {
    if (const auto settled = Settled()) return settled;
    // The first bytes are held while they may still be a mark, then handed
    // to the validator as text when they are not one.
    std::size_t at = 0;
    while (!markRuledOut_ && !mark_ && at < piece.size()) {
        // Three slots are enough: a third byte either completes EF BB BF or fits no mark, and both
        // end the loop.
        start_[matched_++] = piece[at++];
        const std::string_view start(start_.data(), matched_);
        bool prefix = false;
        for (const TByteOrderMark& mark : kByteOrderMarks) {
            if (!mark.Bytes.starts_with(start)) continue;
            prefix = true;
            if (mark.Bytes.size() == matched_) mark_ = mark.Encoding;
        }
        if (!prefix) {
            markRuledOut_ = true;
            validator_.Take(start);
        }
    }
    // Starts after the bytes already handed over from start_, so none is counted twice.
    if (!mark_) validator_.Take(piece.substr(at));
    return Settled();
}

std::optional<TLogEncoding> TLogEncodingDetector::Settled() const noexcept {
    if (mark_) return TLogEncoding{*mark_, true, 0};
    if (validator_.InvalidSoFar() > kDamagedUtf8MaxBytes) return TLogEncoding{};
    return std::nullopt;
}

TLogEncoding TLogEncodingDetector::Finish() const noexcept {
    if (mark_) return {*mark_, true, 0};
    // A copy, so that adding the held bytes leaves the detector unchanged.
    TUtf8Validator validator = validator_;
    // A start shorter than any mark ("\xEF\xBB" alone) is text.
    if (!markRuledOut_) validator.Take(std::string_view(start_.data(), matched_));
    const std::uint64_t invalid = validator.InvalidAtEnd();
    const std::uint64_t characters = validator.MultiByteCharacters();
    // With 2 invalid bytes, 16 multi-byte characters make it UTF-8; with 15 it is code page 932.
    const bool utf8 =
        characters > 0 &&
        (invalid == 0 || (invalid <= kDamagedUtf8MaxBytes && characters >= kDamagedUtf8CharactersPerByte * invalid));
    if (!utf8) return {};
    return {TEncoding::Utf8, false, invalid};
}

TLogEncoding DetectLogEncoding(std::string_view bytes) noexcept {
    TLogEncodingDetector detector;
    if (const auto settled = detector.Take(bytes)) return *settled;
    return detector.Finish();
}
