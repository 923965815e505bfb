// Logs in the encodings a log comes in, for the suites that convert many at
// once: the same code page 932 log as itself, as UTF-8 with its mark, and as
// UTF-16 LE and BE with theirs, by the log's number; and what each should
// become, the window's own Load, Convert and Save of that log alone.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "document/Document.h"
#include "document/DocumentText.h"
#include "encoding/Transcode.h"
#include "tests/support/TestFiles.h"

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

// The bytes the window's Load, Convert and Save give for one log alone,
// saved at `output`.
inline std::string SavedAlone(const std::filesystem::path& input, const std::filesystem::path& output,
                              const TConvertOptions& options) {
    TDocument document;
    std::u16string text;
    TStringSink sink(text);
    EXPECT_TRUE(document.Load(input, {}, sink).Ok());
    std::u16string converted;
    TStringSink outputSink(converted);
    EXPECT_TRUE(document.Convert(options, text, {}, outputSink).Ok());
    EXPECT_TRUE(document.Save(output, converted).Ok());
    return ReadFile(output);
}
