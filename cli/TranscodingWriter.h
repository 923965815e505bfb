// Writes the converted output in another encoding: gathers it in a small
// block, transcodes the block (TOutputTranscoder, which completes a
// character cut between blocks) and hands the result to the block writer,
// so an output of any size is transcoded in bounded memory, as a stream:
// nothing goes through a temporary file. What the output encoding cannot
// hold becomes its replacement and is counted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cli/BlockWriter.h"
#include "cli/OutputTranscoder.h"
#include "encoding/Encoding.h"

class TTranscodingWriter {
public:
    static constexpr std::size_t kBlock = std::size_t{64} << 10;

    // from: the encoding of what is appended (the engine's); to: the
    // output's.
    TTranscodingWriter(TBlockWriter& out, TEncoding from, TEncoding to);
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
    std::size_t Replaced() const noexcept { return transcoder_.Replaced(); }

private:
    void AppendLarge(std::string_view bytes);
    void Drain() {
        Transcode(pending_);
        pending_.clear();
    }
    void Transcode(std::string_view bytes);

    TBlockWriter& out_;
    TOutputTranscoder transcoder_;
    std::string pending_;     // appended, not yet transcoded
    std::string transcoded_;  // one block's result, on its way to out_
};
