/*
 * Turns log bytes into the text an EDIT pane shows and back, and runs the conversion on stored
 * bytes. Load settles the encoding that the later calls use and fills input_; Convert reads input_
 * and fills output_; SaveBytes writes output_. When a store is null, its reader encodes the pane's
 * text instead.
 */
#include "PaneDocument.h"

#include <utility>

#include "Cp932Utf16.h"
#include "LogStream.h"
#include "Utf8.h"
#include "Utf8Utf16.h"

namespace {

// U+F0000 + byte as UTF-16: the high surrogate of U+F0000..U+F03FF, then the
// low surrogate carrying the byte.
constexpr char16_t kKeptByteHigh = 0xDB80;
constexpr char16_t kKeptByteLow = 0xDC00;

}  // namespace

std::u16string PaneTextOfBytes(std::string_view bytes, TEncoding encoding) {
    // The decoders write through a bare pointer and return the end of what they wrote, so the
    // buffer is sized beforehand and only begin to end is read.
    std::u16string decoded(MaxDecodedUnits(bytes.size()), u'\0');
    char16_t* const begin = decoded.data();
    char16_t* const end = encoding == TEncoding::Utf8 ? DecodeUtf8ToUtf16(bytes, begin, TLineBreaks::Translate)
                                                      : DecodeCp932ToUtf16(bytes, begin, TLineBreaks::Translate);
    // LF and NUL each grow from one unit to two. "a", LF, "b" is 3 units with extra 1, so 4 are
    // reserved for "a", CR, LF, "b".
    std::size_t extra = 0;
    for (const char16_t* at = begin; at != end; ++at)
        if (*at == u'\n' || *at == u'\0') ++extra;
    std::u16string text;
    text.reserve(static_cast<std::size_t>(end - begin) + extra);
    for (const char16_t* at = begin; at != end; ++at) {
        if (*at == u'\n') {
            text += u"\r\n";
        } else if (*at == u'\0') {
            text += kKeptByteHigh;
            text += kKeptByteLow;
        } else {
            text += *at;
        }
    }
    return text;
}

std::string PaneBytes(std::u16string_view text, TEncoding encoding) {
    return encoding == TEncoding::Utf8 ? EncodeUtf16ToUtf8(text, TLineBreaks::Keep)
                                       : EncodeUtf16ToCp932(text, TLineBreaks::Keep);
}

std::u16string TPaneDocument::Load(std::string bytes) {
    encoding_ = DetectEncoding(bytes);
    byteOrderMark_ = encoding_ == TEncoding::Utf8 && std::string_view(bytes).starts_with(kUtf8ByteOrderMark);
    // Taken off so that neither the pane nor the conversion sees the mark; SaveBytes puts it back
    // from byteOrderMark_.
    if (byteOrderMark_) bytes.erase(0, kUtf8ByteOrderMark.size());
    auto kept = std::make_shared<const std::string>(std::move(bytes));
    std::u16string text = PaneTextOfBytes(*kept, encoding_);
    input_ = std::move(kept);
    return text;
}

TPaneDocument::TConverted TPaneDocument::Convert(std::u16string_view typed, TConvertOptions options) {
    options.Encoding = encoding_;
    std::shared_ptr<const std::string> input = input_;
    // Encoded text stays local and input_ stays null, so the next Convert encodes the pane's text
    // afresh.
    if (!input) input = std::make_shared<const std::string>(PaneBytes(typed, encoding_));
    auto bytes = std::make_shared<std::string>();
    TStringOut out{*bytes};
    TConverted converted;
    converted.NoData = ConvertText(*input, options, kCrLf, out).NoData;
    // The output's lines hold no CR or LF, so its text is each line's own
    // text followed by CR LF, as the pane shows it.
    converted.Text = PaneTextOfBytes(*bytes, encoding_);
    output_ = std::move(bytes);
    return converted;
}

std::string TPaneDocument::SaveBytes(std::u16string_view typed) const {
    std::string bytes;
    if (byteOrderMark_) bytes = kUtf8ByteOrderMark;
    // Tests for null, not for emptiness: a kept output of zero bytes is still used, and typed is
    // ignored.
    if (output_)
        bytes += *output_;
    else
        bytes += PaneBytes(typed, encoding_);
    return bytes;
}
