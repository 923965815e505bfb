#pragma once

#include <cstddef>
#include <string_view>

#include "Utf8.h"

// Takes a leading UTF-8 byte-order mark off a text that comes in pieces of
// any size (a pipe may hand over one byte at a time). Bytes that start like
// the mark are held back until it is complete or broken; being a prefix of
// the mark, they need no storage.
class TByteOrderMarkCut {
public:
    // Calls onText with the bytes of piece that follow the mark. Found() is
    // true before anything after a mark is handed on.
    template <class F>
    void Take(std::string_view piece, F&& onText) {
        if (settled_) {
            onText(piece);
            return;
        }
        const std::size_t held = matched_;
        std::size_t at = 0;
        while (matched_ < kUtf8ByteOrderMark.size() && at < piece.size() && piece[at] == kUtf8ByteOrderMark[matched_]) {
            ++matched_;
            ++at;
        }
        if (matched_ == kUtf8ByteOrderMark.size()) {
            settled_ = found_ = true;
            if (at < piece.size()) onText(piece.substr(at));
        } else if (at < piece.size()) {  // not the mark: the held bytes were text
            settled_ = true;
            if (held > 0) onText(kUtf8ByteOrderMark.substr(0, held));
            onText(piece);
        }
    }

    // After the last piece: bytes still held were text.
    template <class F>
    void Finish(F&& onText) {
        if (!settled_ && matched_ > 0) onText(kUtf8ByteOrderMark.substr(0, matched_));
        settled_ = true;
    }

    bool Found() const noexcept { return found_; }
    // How many bytes of the input's start were taken off.
    std::size_t Size() const noexcept { return found_ ? kUtf8ByteOrderMark.size() : 0; }

private:
    std::size_t matched_ = 0;
    bool settled_ = false;
    bool found_ = false;
};
