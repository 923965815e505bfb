#include "document/FolderConversion.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "document/DocumentText.h"

namespace {

// Every text kept as bytes: no pane is laid out, so nothing of a log's size
// is made but its bytes and its output's.
TPaneCosts BytesOnly() {
    TPaneCosts costs;
    costs.SmallPaneMaxBytes = 0;
    costs.SmallPaneMaxLines = 0;
    costs.WindowBytes = 0;
    return costs;
}

// The bytes of logs in hand, held under a bound: a log waits until the ones
// in hand leave room for it, and one larger than the bound waits until it
// is alone.
class TBytesInHand {
public:
    explicit TBytesInHand(std::size_t bound) : bound_(bound) {}

    void Take(std::size_t bytes) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return held_ == 0 || (held_ <= bound_ && bytes <= bound_ - held_); });
        held_ += bytes;
    }
    void Give(std::size_t bytes) {
        {
            const std::lock_guard lock(mutex_);
            held_ -= bytes;
        }
        room_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable room_;
    std::size_t held_ = 0;
    const std::size_t bound_;
};

std::size_t SizeOnDisk(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // A name that is no file is refused by Load, which says why.
    return error ? 0 : static_cast<std::size_t>(std::min<std::uintmax_t>(size, SIZE_MAX));
}

TFolderJobResult ConvertOne(const TFolderJob& job, const TConvertOptions& options, const std::atomic<bool>& stop) {
    TDocument document(TViewBreaks::Lf, BytesOnly());
    std::u16string text;
    TStringSink<std::u16string> sink(text);
    const TLoadResult loaded = document.Load(job.Input, {}, sink);
    if (!loaded.Ok()) return {loaded.Status, loaded.File};
    // A loaded log is kept as bytes, so the typed input is never read.
    const TConvertOutcome converted = document.Convert(options, {}, {}, sink);
    if (!converted.Ok()) return {converted.Status, {}};
    if (stop.load()) return {TCommandStatus::Done, {}, true};
    // The output is kept as bytes too; `text` holds it as well when it was
    // small enough to be laid out.
    const TSaveResult saved = document.Save(job.Output, text);
    return {saved.Status, saved.File};
}

}  // namespace

std::vector<TFolderJobResult> ConvertIntoFolder(const std::vector<TFolderJob>& jobs, const TConvertOptions& options,
                                                const std::atomic<bool>& stop,
                                                const std::function<void(const TFolderProgress&)>& progress,
                                                const TFolderLimits& limits) {
    std::vector<TFolderJobResult> results(jobs.size());
    unsigned threads =
        limits.Threads != 0 ? limits.Threads : std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(jobs.size(), 1)));

    TBytesInHand inHand(limits.BytesInHand);
    std::atomic<std::size_t> next{0};
    std::mutex reported;
    TFolderProgress counts;
    counts.Total = jobs.size();

    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            if (stop.load()) {
                results[i].Stopped = true;
                continue;
            }
            const std::size_t bytes = SizeOnDisk(jobs[i].Input);
            inHand.Take(bytes);
            try {
                results[i] =
                    stop.load() ? TFolderJobResult{TCommandStatus::Done, {}, true} : ConvertOne(jobs[i], options, stop);
            } catch (const std::bad_alloc&) {
                results[i] = {TCommandStatus::TooLargeForPane, {TFileStatus::OutOfMemory, ENOMEM}};
            }
            inHand.Give(bytes);
            if (results[i].Stopped) continue;
            const std::lock_guard lock(reported);
            ++counts.Done;
            if (!results[i].Ok()) ++counts.Failed;
            if (progress) progress(counts);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads > 0 ? threads - 1 : 0);
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
    return results;
}
