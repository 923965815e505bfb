/*
 * Turns bytes into a view's text and back through the engine's encoding, which is UTF-8 for UTF-16
 * logs. DecodeViewText therefore expects engine bytes: those of a UTF-16 file must pass through
 * EngineBytesOfFile first. EncodeForFile takes the reverse step itself, but puts no byte order
 * mark in front.
 */
#include "document/DocumentText.h"

#include <algorithm>

#include "encoding/Cp932Utf16.h"
#include "encoding/Utf16Bytes.h"
#include "encoding/Utf8.h"
#include "encoding/Utf8Utf16.h"

// Callers size the buffer by MaxViewUnits while the decoders write into it directly, so the view's
// bound must not be below theirs.
static_assert(MaxViewUnits(1) >= MaxDecodedUnits(1));

std::string_view ByteOrderMarkBytes(const TLogEncoding& encoding) noexcept {
    return encoding.ByteOrderMark ? ByteOrderMarkOf(encoding.Encoding) : std::string_view();
}

namespace {

char16_t* Decode(std::string_view bytes, TEncoding encoding, TLineBreaks breaks, char16_t* out) {
    // EngineEncoding has already turned the UTF-16 values into Utf8; their cases only complete the
    // switch.
    switch (EngineEncoding(encoding)) {
    case TEncoding::Utf16Le:
    case TEncoding::Utf16Be:
    case TEncoding::Utf8:
        return DecodeUtf8ToUtf16(bytes, out, breaks);
    case TEncoding::Cp932:
        break;
    }
    return DecodeCp932ToUtf16(bytes, out, breaks);
}

std::string Encode(std::u16string_view text, TEncoding encoding, TLineBreaks breaks) {
    switch (EngineEncoding(encoding)) {
    case TEncoding::Utf16Le:
    case TEncoding::Utf16Be:
    case TEncoding::Utf8:
        return EncodeUtf16ToUtf8(text, breaks);
    case TEncoding::Cp932:
        break;
    }
    return EncodeUtf16ToCp932(text, breaks);
}

}  // namespace

char16_t* DecodeViewText(std::string_view bytes, TEncoding encoding, TViewBreaks breaks, char16_t* out) {
    char16_t* end = Decode(bytes, encoding, TLineBreaks::Translate, out);
    if (breaks == TViewBreaks::Lf) return end;
    // Each '\n' made CR LF in place, from the back. There is room: a '\n'
    // came from at least one byte, and every byte gives at most two units.
    const auto lfs = static_cast<std::size_t>(std::count(out, end, u'\n'));
    char16_t* write = end + lfs;
    char16_t* const newEnd = write;
    // The gap between write and read is the number of CRs still to insert, so a write never lands
    // on an unread unit, and the loop ends once the gap closes. For "a\nb", b moves from 2 to 3,
    // LF goes to 2, CR to 1, and "a" stays put.
    for (char16_t* read = end; read != out && write != read;) {
        *--write = *--read;
        if (*read == u'\n') *--write = u'\r';
    }
    return newEnd;
}

std::u16string DecodeViewText(std::string_view bytes, TEncoding encoding, TViewBreaks breaks) {
    std::u16string text;
    TStringSink sink(text);
    char16_t* const begin = sink.Reserve(MaxViewUnits(bytes.size()));
    sink.Finish(static_cast<std::size_t>(DecodeViewText(bytes, encoding, breaks, begin) - begin));
    return text;
}

// For a UTF-16 log this gives UTF-8, not the file's bytes.
std::string EncodeForConversion(std::u16string_view text, TEncoding encoding) {
    return Encode(text, encoding, TLineBreaks::Keep);
}

std::string EncodeForFile(std::u16string_view text, TEncoding encoding, TViewBreaks breaks) {
    // A view of CR LF breaks holds the file's breaks already.
    std::string bytes = Encode(text, encoding, breaks == TViewBreaks::Lf ? TLineBreaks::Translate : TLineBreaks::Keep);
    return IsUtf16(encoding) ? FileBytesOfEngineBytes(bytes, encoding) : bytes;
}

std::string EngineBytesOfFile(std::string_view bytes, TEncoding encoding) {
    if (!IsUtf16(encoding)) return std::string(bytes);
    std::string utf8;
    // A 16-bit unit takes up to three bytes in UTF-8, a surrogate pair four for its two units: 10
    // bytes reserve 15.
    utf8.reserve(bytes.size() / 2 * 3);
    TUtf16ToUtf8 transcoder(encoding == TEncoding::Utf16Be);
    transcoder.Take(bytes, utf8);
    transcoder.Finish(utf8);
    return utf8;
}

std::string FileBytesOfEngineBytes(std::string_view bytes, TEncoding encoding) {
    if (!IsUtf16(encoding)) return std::string(bytes);
    std::string utf16;
    // ASCII doubles in size, the largest growth for valid UTF-8; a three-byte character shrinks to
    // two.
    utf16.reserve(bytes.size() * 2);
    TUtf8ToUtf16 transcoder(encoding == TEncoding::Utf16Be);
    transcoder.Take(bytes, utf16);
    transcoder.Finish(utf16);
    return utf16;
}
