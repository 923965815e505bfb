// Many logs converted into a folder at once, as either window's Convert
// would convert each after a Load and save it with Save: the same bytes,
// the same encoding and byte-order mark, the same save contract (each
// output appears whole under its name or not at all). No pane text is made:
// every log is held as bytes only, whatever its size.
//
// The logs are converted on a few threads at once, within a bound on the
// bytes of the logs in hand; a log larger than the bound runs alone. Asked
// to stop, no further log is started and a log that has not begun its save
// is not saved, while a save that has begun runs to its end: what is in the
// folder afterwards is whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

#include "conversion/LogConverter.h"  // TConvertOptions
#include "document/Document.h"

// One log and where its output goes.
struct TFolderJob {
    std::filesystem::path Input;
    std::filesystem::path Output;
};

struct [[nodiscard]] TFolderJobResult {
    // Done; CannotOpen or TooLargeForPane (the log could not be read);
    // OutputTooLarge; CannotCreate or WriteFailed (the output could not be
    // saved: what stood under its name is as it was).
    TCommandStatus Status = TCommandStatus::Done;
    TFileResult File;      // the file unit's answer, for the failed ones
    bool Stopped = false;  // not converted: the run was asked to stop first
    bool Ok() const noexcept { return Status == TCommandStatus::Done && !Stopped; }
};

struct TFolderProgress {
    std::size_t Done = 0;  // logs ended, failed ones included
    std::size_t Failed = 0;
    std::size_t Total = 0;
};

struct TFolderLimits {
    unsigned Threads = 0;                              // 0: the machine's cores, at most 8
    std::size_t BytesInHand = std::size_t{256} << 20;  // the logs' bytes converted at once
};

// Converts every job with these options (their Encoding is ignored: each
// log's own is found as Load finds it). `progress` is called after each log
// ends, one call at a time, from any of the threads; `stop` is read before
// each log starts and before each save. Returns a result per job, in the
// jobs' order.
std::vector<TFolderJobResult> ConvertIntoFolder(const std::vector<TFolderJob>& jobs, const TConvertOptions& options,
                                                const std::atomic<bool>& stop,
                                                const std::function<void(const TFolderProgress&)>& progress = {},
                                                const TFolderLimits& limits = {});
