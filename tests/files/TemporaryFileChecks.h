// What a temporary file must do on every system: give back what was written
// once rewound, and hold nothing once emptied.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "files/FileAccess.h"
#include "files/TemporaryFile.h"

inline void ExpectReadsBackAndEmpties(TTemporaryFile& file, const std::string& bytes) {
    ASSERT_TRUE(WriteAllBytes(file.Descriptor(), bytes).Ok());
    ASSERT_EQ(file.Rewind(), 0);
    std::string back(bytes.size() + 1, '\0');
    std::size_t got = 0;
    ASSERT_EQ(ReadSome(file.Descriptor(), back.data(), back.size(), got), 0);
    EXPECT_EQ(back.substr(0, got), bytes);
    ASSERT_EQ(file.Empty(), 0);
    ASSERT_EQ(ReadSome(file.Descriptor(), back.data(), back.size(), got), 0);
    EXPECT_EQ(got, 0u) << "emptied";
}
