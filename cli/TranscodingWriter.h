// Writes the converted output in the other encoding: gathers it in a small
// block, transcodes the block (TCp932ToUtf8 or TUtf8ToCp932, which complete
// a character cut between blocks) and hands the result to the block writer,
// so an output of any size is transcoded in bounded memory. What the output
// encoding cannot hold becomes its replacement and is counted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/BlockWriter.h"
#include "encoding/Encoding.h"
#include "encoding/Transcode.h"

class TTranscodingWriter {
public:
    static constexpr std::size_t kBlock = std::size_t{64} << 10;

    // from: the encoding of what is appended; the output is in the other one.
    TTranscodingWriter(TBlockWriter& out, TEncoding from);
    TTranscodingWriter(const TTranscodingWriter&) = delete;
    TTranscodingWriter& operator=(const TTranscodingWriter&) = delete;

    void Append(std::string_view bytes) {
        if (bytes.size() <= kBlock - pending_.size())
            pending_.append(bytes);
        else
            AppendLarge(bytes);
    }
    void Append(char byte) {
        if (pending_.size() == kBlock) Drain();
        pending_.push_back(byte);
    }

    // Call once, after the last byte: transcodes what is held, a character
    // cut off at the very end included, into the block writer.
    void Finish();

    // Bytes or characters replaced so far.
    std::size_t Replaced() const noexcept;

private:
    void AppendLarge(std::string_view bytes);
    void Drain() {
        Transcode(pending_);
        pending_.clear();
    }
    void Transcode(std::string_view bytes);

    TBlockWriter& out_;
    TEncoding from_;
    TCp932ToUtf8 toUtf8_;
    TUtf8ToCp932 toCp932_;
    std::string pending_;     // appended, not yet transcoded
    std::string transcoded_;  // one block's result, on its way to out_
};
