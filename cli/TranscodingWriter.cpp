#include "cli/TranscodingWriter.h"

TTranscodingWriter::TTranscodingWriter(TBlockWriter& out, TEncoding from) : out_(out), from_(from) {
    pending_.reserve(kBlock);
}

void TTranscodingWriter::Transcode(std::string_view bytes) {
    if (from_ == TEncoding::Cp932)
        toUtf8_.Take(bytes, transcoded_);
    else
        toCp932_.Take(bytes, transcoded_);
    out_.Append(transcoded_);
    transcoded_.clear();
}

void TTranscodingWriter::AppendLarge(std::string_view bytes) {
    Drain();
    // A block at a time, so that what is transcoded at once stays small
    // however long the line.
    while (bytes.size() > kBlock) {
        Transcode(bytes.substr(0, kBlock));
        bytes.remove_prefix(kBlock);
    }
    pending_.append(bytes);
}

void TTranscodingWriter::Finish() {
    Drain();
    if (from_ == TEncoding::Cp932)
        toUtf8_.Finish(transcoded_);
    else
        toCp932_.Finish(transcoded_);
    out_.Append(transcoded_);
    transcoded_.clear();
}

std::size_t TTranscodingWriter::Replaced() const noexcept {
    return from_ == TEncoding::Cp932 ? toUtf8_.Replaced() : toCp932_.Replaced();
}
