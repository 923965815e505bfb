// Text between the document's bytes and a view's text controls. A view holds
// UTF-16 units with its own line breaks ('\n' in Qt's text widgets, CR LF in
// Win32 EDIT controls); files and the engine hold bytes in the log's
// encoding. Every byte survives the way through: a byte that is not valid in
// the encoding is shown as U+F0000 + byte and written back as that byte.
// Each encoding is one case of the switches in DocumentText.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "encoding/Encoding.h"
#include "encoding/LogEncoding.h"  // TLogEncoding, DetectLogEncoding: the one detection

// How a view's text controls break lines.
enum class TViewBreaks : unsigned char {
    Lf,    // '\n' alone (Qt's text widgets)
    CrLf,  // CR LF (Win32 EDIT controls)
};

// The encoding the engine and the held bytes are in: a UTF-16 log is held
// and converted as UTF-8, by the same rules, and only its file is UTF-16.
constexpr TEncoding EngineEncoding(TEncoding encoding) noexcept {
    return IsUtf16(encoding) ? TEncoding::Utf8 : encoding;
}
// A file's bytes (without the mark) as the engine takes them, and back.
std::string EngineBytesOfFile(std::string_view bytes, TEncoding encoding);
std::string FileBytesOfEngineBytes(std::string_view bytes, TEncoding encoding);

// The mark's bytes as they are written first, empty when there is none.
std::string_view ByteOrderMarkBytes(const TLogEncoding& encoding) noexcept;

// Where the document writes a text for a view: the view's own string (a
// QString, a std::wstring), so that a text of tens of megabytes is made once,
// in place, and never copied.
class TTextSink {
public:
    // Room for `units` UTF-16 units; returns where they go. Pages past what
    // is written need never be touched.
    virtual char16_t* Reserve(std::size_t units) = 0;
    // The text is the first `units` units of what Reserve gave.
    virtual void Finish(std::size_t units) = 0;

protected:
    ~TTextSink() = default;
};

// A sink over a string of 16-bit units with resize() and data():
// std::u16string, std::wstring on Windows, QString.
template <class S>
class TStringSink final : public TTextSink {
public:
    explicit TStringSink(S& text) : text_(text) {}
    char16_t* Reserve(std::size_t units) override {
        static_assert(sizeof(*text_.data()) == sizeof(char16_t));
        text_.resize(static_cast<decltype(text_.size())>(units));
        return reinterpret_cast<char16_t*>(text_.data());
    }
    void Finish(std::size_t units) override { text_.resize(static_cast<decltype(text_.size())>(units)); }

private:
    S& text_;
};

// The most units DecodeViewText writes for `bytes` bytes.
constexpr std::size_t MaxViewUnits(std::size_t bytes) noexcept { return 2 * bytes; }

// Decodes bytes whose lines end in CR LF, a lone LF or a lone CR into a
// view's text, every break made the view's break, into out, which must have
// room for MaxViewUnits(bytes.size()) units. Returns the end of what was
// written. NUL is an ordinary character; nothing is cut.
char16_t* DecodeViewText(std::string_view bytes, TEncoding encoding, TViewBreaks breaks, char16_t* out);

// The same into a new string, for a view that copies its text anyway.
std::u16string DecodeViewText(std::string_view bytes, TEncoding encoding, TViewBreaks breaks);

// A view's text as the engine takes it: every character encoded, every break
// left as it is (the engine cuts lines at CR LF, LF and CR). A character the
// encoding cannot hold becomes "?" in code page 932 and U+FFFD in UTF-8.
std::string EncodeForConversion(std::u16string_view text, TEncoding encoding);

// A view's text as a file's bytes: the same, with every line break written
// as CR LF.
std::string EncodeForFile(std::u16string_view text, TEncoding encoding, TViewBreaks breaks);
