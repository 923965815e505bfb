// mirelo-log-generate BYTES [SEED]: writes a realistic log of exactly BYTES
// bytes to standard output; the same SEED always gives the same bytes.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/LogGenerator.h"

namespace {

// Succeeds only when the whole text is one decimal number that fits: "12x", "-1", an empty string
// and an overflowing value all fail.
bool ParseNumber(std::string_view text, unsigned long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool WriteAll(std::string_view bytes) {
    // A write may take only part of the bytes, so the loop drops what was taken and goes on; an
    // interrupted write is retried.
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long bytes = 0, seed = 1;
    if (argc < 2 || argc > 3 || !ParseNumber(argv[1], bytes) || (argc == 3 && !ParseNumber(argv[2], seed))) {
        std::fputs("usage: mirelo-log-generate BYTES [SEED]\n", stderr);
        return 2;
    }
    // One generator serves all chunks, so its state runs on across them and the chunk size does
    // not change the records.
    LogGenerator generator(seed);
    constexpr std::size_t kChunk = 1 << 20;
    std::string chunk;
    chunk.reserve(kChunk + 16 * 1024);
    while (bytes > 0) {
        chunk.clear();
        while (chunk.size() < kChunk && chunk.size() < bytes) generator.AppendRecord(chunk);
        // Cuts the last record to the size asked for, which also keeps the subtraction below from
        // wrapping under zero.
        if (chunk.size() > bytes) chunk.resize(static_cast<std::size_t>(bytes));
        if (!WriteAll(chunk)) {
            std::fprintf(stderr, "mirelo-log-generate: write error: %s\n", std::strerror(errno));
            return 1;
        }
        bytes -= chunk.size();
    }
    return 0;
}
