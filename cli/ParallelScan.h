// A look at a whole mapped text on every core before it is converted: the
// text is cut into one part per thread at line starts, so that whatever is
// gathered line by line (the longest name, the counts of UTF-8) gathers the
// same over the parts as over the whole; each thread goes through its part
// in slices, letting each go once looked at, so that what the process holds
// of the file stays a slice per thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <thread>
#include <vector>

#include "files/MappedFile.h"

// The first line start in [at, to): after a LF, or a CR that no LF
// follows (found in [at, to), it may end past `to`); the text's size when
// there is none. A UTF-16 text (unitBytes 2, either byte
// order) is looked at by units, its line breaks the units U+000A and
// U+000D. What is looked at is let go of, a MiB at a time.
std::size_t LineStartWithin(std::string_view text, std::size_t at, std::size_t to, std::size_t unitBytes,
                            bool bigEndian, const TMappedFile& mapping) noexcept;

// Calls scan(part) on a thread of its own for each of `threads` parts of
// text cut at line starts (some may be empty), then gives the results in
// the text's order. Each scan gets a TSlices to walk its part with.
class TSlices {
public:
    TSlices(std::string_view part, const TMappedFile& mapping) noexcept : part_(part), mapping_(mapping) {}
    // Calls onSlice with each slice of the part in order (cut anywhere, a
    // UTF-16 text at a unit), letting each go after it.
    template <class OnSlice>
    void ForEach(OnSlice&& onSlice, std::size_t unitBytes = 1) const {
        constexpr std::size_t kSlice = std::size_t{256} << 10;
        for (std::size_t at = 0; at < part_.size();) {
            const std::size_t size = std::min(kSlice - kSlice % unitBytes, part_.size() - at);
            const std::string_view slice = part_.substr(at, size);
            onSlice(slice);
            mapping_.Release(slice);
            at += size;
        }
    }
    std::string_view Part() const noexcept { return part_; }

private:
    std::string_view part_;
    const TMappedFile& mapping_;
};

template <class Result, class Scan>
std::vector<Result> ScanByLines(std::string_view text, const TMappedFile& mapping, unsigned threads,
                                std::size_t unitBytes, bool bigEndian, Scan&& scan) {
    const std::size_t parts = std::max(threads, 1U);
    // Each part starts at the first line start in its share of the text; a
    // share with none (inside a long line) makes no part.
    std::vector<std::size_t> bounds(parts + 1, text.size());
    bounds[0] = 0;
    {
        const auto share = [&](std::size_t k) {
            const std::size_t at = text.size() / parts * k;
            return at - at % unitBytes;
        };
        std::vector<std::thread> finders;
        for (std::size_t k = 1; k < parts; ++k)
            finders.emplace_back([&, k] {
                bounds[k] = LineStartWithin(text, share(k), k + 1 < parts ? share(k + 1) : text.size(), unitBytes,
                                            bigEndian, mapping);
            });
        for (std::thread& finder : finders) finder.join();
        for (std::size_t k = parts; k-- > 1;) bounds[k] = std::min(bounds[k], bounds[k + 1]);
    }
    std::vector<Result> results(parts);
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < parts; ++k)
        workers.emplace_back(
            [&, k] { results[k] = scan(TSlices(text.substr(bounds[k], bounds[k + 1] - bounds[k]), mapping)); });
    for (std::thread& worker : workers) worker.join();
    return results;
}
