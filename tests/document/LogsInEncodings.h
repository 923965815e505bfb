// Logs in the encodings a log comes in, for the suites that convert many at
// once: the same code page 932 log as itself, as UTF-8 with its mark, and as
// UTF-16 LE and BE with theirs, by the log's number.
#pragma once

#include <cstddef>
#include <string>

#include "encoding/Transcode.h"
#include "document/DocumentText.h"

inline std::string LogInEncoding(const std::string& cp932, std::size_t i) {
    switch (i % 4) {
    case 1:
        return "\xEF\xBB\xBF" + TranscodeCp932ToUtf8(cp932).Bytes;
    case 2:
        return "\xFF\xFE" + FileBytesOfEngineBytes(TranscodeCp932ToUtf8(cp932).Bytes, TEncoding::Utf16Le);
    case 3:
        return "\xFE\xFF" + FileBytesOfEngineBytes(TranscodeCp932ToUtf8(cp932).Bytes, TEncoding::Utf16Be);
    default:
        return cp932;
    }
}
