// The name of a UTF-8 speaker line that arrives in parts, followed as it
// comes: the column walk of its bytes (Columns.h) tells its width and where
// it is cut, while the marker that ends the name may itself arrive split
// across parts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/SpeakerMarker.h"
#include "encoding/Columns.h"

// Follows the name of a UTF-8 speaker line that arrives in parts: every byte
// before the line's first speech marker goes to a column walk, in order;
// the last bytes seen wait while they may still start the marker.
class TUtf8NameWalk {
public:
    void Begin(std::size_t width) {
        walk_ = TUtf8ColumnWalk(width);
        wait_.clear();
        walked_ = 0;
    }

    // The next part of the line; markerAt is the 1-based position of the
    // line's first marker once it is found, 0 before. Each run of name bytes
    // walked is also given to take(run, decidedBefore), decidedBefore telling
    // whether the cut was settled before the run. True once the name is
    // complete (the marker found); then Walk() holds it all.
    template <class Runs>
    bool Take(std::string_view part, std::uint64_t markerAt, Runs&& take) {
        constexpr std::size_t kWait = kSpeechMarkerUtf8.size() - 1;
        const auto walk = [&](std::string_view run) {
            if (run.empty()) return;
            const bool decided = walk_.Decided();
            walk_.Take(run);
            walked_ += run.size();
            take(run, decided);
        };
        if (markerAt != 0) {
            const auto give = static_cast<std::size_t>(markerAt - 1 - walked_);
            const std::size_t fromWait = std::min(give, wait_.size());
            walk(std::string_view(wait_).substr(0, fromWait));
            walk(part.substr(0, give - fromWait));
            wait_.clear();
            walk_.Finish();
            return true;
        }
        if (wait_.size() + part.size() > kWait) {
            const std::size_t give = wait_.size() + part.size() - kWait;
            const std::size_t fromWait = std::min(give, wait_.size());
            walk(std::string_view(wait_).substr(0, fromWait));
            walk(part.substr(0, give - fromWait));
            wait_.erase(0, fromWait);
            wait_.append(part.substr(give - fromWait));
        } else {
            wait_.append(part);
        }
        return false;
    }

    const TUtf8ColumnWalk& Walk() const noexcept { return walk_; }

private:
    TUtf8ColumnWalk walk_;
    std::string wait_;
    std::uint64_t walked_ = 0;
};
