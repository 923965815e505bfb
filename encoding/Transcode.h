// Code page 932 and UTF-8 for output in the other encoding: a log read in
// one and written in the other. What the output encoding cannot hold becomes
// its replacement (U+FFFD in UTF-8, "?" in code page 932) and is counted, so
// that the caller can say how many there were.
//
// Both work in pieces: a character cut by the end of a piece is completed by
// the next one, so the output is the same however the input is cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Code page 932 to UTF-8. A byte that is not valid code page 932 (see
// DecodeCp932Char) becomes U+FFFD.
class TCp932ToUtf8 {
public:
    // Appends the UTF-8 form of the next piece to out.
    void Take(std::string_view piece, std::string& out);
    // Call once after the last piece: a lead byte still waiting for its
    // second byte is replaced.
    void Finish(std::string& out);
    // Bytes replaced so far.
    std::size_t Replaced() const noexcept { return replaced_; }

private:
    void Replace(std::string& out);

    std::size_t replaced_ = 0;
    bool pendingLead_ = false;
    char lead_ = 0;
};

// UTF-8 to code page 932. A byte that is not valid UTF-8 and a character code
// page 932 cannot hold (U+F0000..U+F00FF included: in UTF-8 text they are
// characters, not kept bytes) become "?"; characters with two codes get
// Windows' preferred one.
class TUtf8ToCp932 {
public:
    void Take(std::string_view piece, std::string& out);
    void Finish(std::string& out);
    std::size_t Replaced() const noexcept { return replaced_; }

private:
    void Put(std::string_view text, std::size_t& at, char*& w);
    void PutAll(std::string_view text, std::size_t at, std::string& out);

    std::size_t replaced_ = 0;
    std::string pending_;  // the start of a character cut off by the end of a piece
};

struct TTranscoded {
    std::string Bytes;
    std::size_t Replaced = 0;
};

TTranscoded TranscodeCp932ToUtf8(std::string_view cp932);
TTranscoded TranscodeUtf8ToCp932(std::string_view utf8);
