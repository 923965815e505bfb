#include "cli/TranscodingWriter.h"

TTranscodingWriter::TTranscodingWriter(TBlockWriter& out, TEncoding from, TEncoding to)
    : out_(out), transcoder_(from, to) {
    pending_.reserve(kBlock);
}

void TTranscodingWriter::Transcode(std::string_view bytes) {
    transcoder_.Take(bytes, transcoded_);
    out_.Append(transcoded_);
    transcoded_.clear();
}

void TTranscodingWriter::AppendLarge(std::string_view bytes) {
    // The held bytes came first, so they go out first.
    Drain();
    // A block at a time, so that what is transcoded at once stays small
    // however long the line.
    while (bytes.size() > kBlock) {
        Transcode(bytes.substr(0, kBlock));
        bytes.remove_prefix(kBlock);
    }
    // At most kBlock bytes remain, which fit the emptied buffer.
    pending_.append(bytes);
}

void TTranscodingWriter::Finish() {
    Drain();
    transcoder_.Finish(transcoded_);
    out_.Append(transcoded_);
    transcoded_.clear();
}
