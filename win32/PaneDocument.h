// What the native window's commands work on, kept apart from the window: the
// loaded file's bytes and encoding, the conversion's output bytes, and the
// text the EDIT panes show for them. Free of Windows and of any toolkit; the
// window (Unit1) reads and writes the panes and the files and calls this.
//
// The bytes a command works on are the ones it was given, not the pane's
// text encoded again: decoding and encoding do not give back every byte
// sequence (a character with two codes in code page 932, a time field that
// starts with a trail byte). So the panes' kept bytes live here until the
// pane's text is edited, and Convert and Save use them; only edited text is
// encoded, in the encoding of the file loaded last.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ConvertLog.h"  // TConvertOptions
#include "Encoding.h"

// The largest file Load reads; a larger one is refused before it is read.
inline constexpr std::size_t kMaxLoadBytes = std::size_t{160} << 20;

// Bytes as an EDIT pane shows them: every break (CR LF, LF or CR) CR LF,
// which is the only break an EDIT control draws. A byte that is not valid in
// the encoding, and NUL, which would end an EDIT control's text, become the
// private-use character U+F0000 + byte, so PaneBytes gives them back.
std::u16string PaneTextOfBytes(std::string_view bytes, TEncoding encoding);

// A pane's text as bytes, its breaks as they are (CR LF from the pane).
// U+F0000..U+F00FF become the byte they stand for; what code page 932
// cannot hold becomes "?".
std::string PaneBytes(std::u16string_view text, TEncoding encoding);

class TPaneDocument {
public:
    // A file's bytes become the input: its encoding is found from them
    // (UTF-8 with or without the mark, else code page 932) and kept for the
    // following commands. Returns the input pane's text.
    std::u16string Load(std::string bytes);

    // The input pane's text changed by hand (typed, pasted, cleared): its
    // kept bytes are no longer what it shows.
    void InputEdited() { input_.reset(); }
    void OutputEdited() { output_.reset(); }

    struct TConverted {
        std::u16string Text;  // the output pane's text, every line ending in CR LF
        bool NoData = false;  // the input had no lines: only the notice
    };
    // Converts the kept input bytes, or `typed` (the input pane's text) when
    // it was edited, with the options in the encoding of the file loaded
    // last; keeps the output's bytes for Save.
    TConverted Convert(std::u16string_view typed, TConvertOptions options);

    // The bytes Save writes: the kept output, or `typed` (the output pane's
    // text) when it was edited, after the byte-order mark when the loaded
    // file had one.
    std::string SaveBytes(std::u16string_view typed) const;

    bool HasInputBytes() const { return input_ != nullptr; }
    bool HasOutputBytes() const { return output_ != nullptr; }
    TEncoding Encoding() const { return encoding_; }
    bool ByteOrderMark() const { return byteOrderMark_; }

private:
    TEncoding encoding_ = TEncoding::Cp932;
    bool byteOrderMark_ = false;
    std::shared_ptr<const std::string> input_;
    std::shared_ptr<const std::string> output_;
};
