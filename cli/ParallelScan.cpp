#include "cli/ParallelScan.h"

#include "conversion/LineSplit.h"

std::size_t LineStartWithin(std::string_view text, std::size_t at, std::size_t to, std::size_t unitBytes,
                            bool bigEndian, const TMappedFile& mapping) noexcept {
    const std::size_t size = text.size() - text.size() % unitBytes;
    constexpr std::size_t kLetGo = std::size_t{1} << 20;
    std::size_t lookedFrom = at;
    const auto unit = [&](std::size_t i) -> unsigned {
        if (unitBytes == 1) return static_cast<unsigned char>(text[i]);
        const unsigned a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    // A break just before `at` makes `at` a line start.
    std::size_t i = at >= unitBytes ? at - unitBytes : at;
    if (at == 0) return 0;
    if (unitBytes == 1) {
        // Bytes: the breaks are found a block at a time, not a byte.
        const std::size_t end = std::min(size, to);
        while (i < end) {
            const std::size_t stop = std::min(end, i + kLetGo);
            const std::size_t found = FindBreak(text.substr(i, stop - i));
            if (found == stop - i) {
                mapping.Release(text.substr(lookedFrom, stop - lookedFrom));
                lookedFrom = i = stop;
                continue;
            }
            i += found;
            std::size_t next = i + 1;
            if (text[i] == '\r' && next < size && text[next] == '\n') ++next;
            if (next >= at) return next;  // a CR LF across `to` is not cut
            i += 1;
        }
        return text.size();
    }
    for (; i < size && i < to; i += unitBytes) {
        if (i - lookedFrom >= kLetGo) {
            mapping.Release(text.substr(lookedFrom, i - lookedFrom));
            lookedFrom = i;
        }
        const unsigned c = unit(i);
        if (c != '\n' && c != '\r') continue;
        std::size_t next = i + unitBytes;
        if (c == '\r' && next < size && unit(next) == '\n') next += unitBytes;
        if (next >= at) return next;  // a CR LF across `to` is not cut
    }
    return text.size();
}
