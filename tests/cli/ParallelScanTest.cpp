// The parts a text is cut into for a look on every core: end to end they
// are the text, each starts a line (never between the CR and LF of a
// break), whatever the number of parts, in bytes and in UTF-16 units.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli/ParallelScan.h"
#include "files/MappedFile.h"

namespace {

// Whether `at` starts a line of text, in units of unitBytes (little-endian).
bool StartsALine(std::string_view text, std::size_t at, std::size_t unitBytes) {
    if (at == 0 || at == text.size()) return true;
    const char before = text[at - unitBytes];
    return before == '\n' || (before == '\r' && text[at] != '\n');
}

std::string Utf16Le(std::string_view ascii) {
    std::string out;
    for (const char c : ascii) out += std::string{c, '\0'};
    return out;
}

TEST(ScanByLines, CutsAtLineStartsIntoPartsThatAreTheText) {
    const TMappedFile notMapped;  // lets go of nothing
    const std::vector<std::string> texts = {
        "",
        "one line without a break",
        "a\r\nb\r\nc\r\nd\r\n",
        "\r\n\r\n\r\n\r\n\r\n\r\n",
        "cr\rcr\rcr\rlf\nlf\ncrlf\r\nend",
        std::string(1000, 'x') + "\r\n" + std::string(3, 'y'),
        "\r" + std::string(200, '\n') + "\r",
    };
    for (const std::string& ascii : texts) {
        for (const std::size_t unitBytes : {1U, 2U}) {
            const std::string text = unitBytes == 1 ? ascii : Utf16Le(ascii);
            for (unsigned threads = 1; threads <= 9; ++threads) {
                SCOPED_TRACE(ascii.substr(0, 20) + " in units of " + std::to_string(unitBytes) + ", " +
                             std::to_string(threads) + " parts");
                const std::vector<std::string> parts =
                    ScanByLines<std::string>(text, notMapped, threads, unitBytes, false, [&](const TSlices& slices) {
                        std::string seen;
                        slices.ForEach([&](std::string_view slice) { seen += slice; }, unitBytes);
                        EXPECT_EQ(seen, slices.Part());
                        if (!seen.empty()) {
                            const std::size_t at = static_cast<std::size_t>(slices.Part().data() - text.data());
                            EXPECT_TRUE(StartsALine(text, at, unitBytes)) << "a part starts at " << at;
                        }
                        return seen;
                    });
                ASSERT_EQ(parts.size(), threads);
                std::string joined;
                for (const std::string& part : parts) joined += part;
                EXPECT_EQ(joined, text);
            }
        }
    }
}

}  // namespace
