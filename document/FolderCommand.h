// What both windows do when several logs are chosen or dropped at once:
// convert them all into one folder with the window's options (ConvertIntoFolder),
// after the plan is checked (FolderPlan) and the person is asked before
// outputs already there are replaced. The steps and their words are here,
// so that the Qt window and the Win32 window ask, refuse and report alike;
// each window shows them in its own boxes and words each file's failure as
// its Load and Save do.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document/FolderConversion.h"
#include "document/FolderPlan.h"

// The folder dialog's title.
inline constexpr std::u16string_view kChooseFolderTitle = u"変換したログを保存するフォルダ";

// The plan of the run: the jobs, or the refusal of them all.
struct [[nodiscard]] TFolderRun {
    TFolderPlan::TProblem Problem = TFolderPlan::TProblem::None;
    std::filesystem::path Input;  // with a problem: the input concerned
    std::vector<TFolderJob> Jobs;
    std::size_t Existing = 0;  // outputs that stand already and would be replaced

    bool Ok() const noexcept { return Problem == TFolderPlan::TProblem::None; }
};

TFolderRun PlanFolderRun(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& inputs);

// The refusal of a plan, naming the input (`input`, the window's full
// name of it) and the folder.
std::u16string FolderRefusalText(TFolderPlan::TProblem problem, std::u16string_view input, std::u16string_view folder);

// The question before `count` files already in `folder` are replaced, and
// its answers: the first (the default, as Enter and closing the box take
// it) leaves everything as it was.
std::u16string ReplaceInFolderQuestion(std::size_t count, std::u16string_view folder);
inline constexpr std::u16string_view kReplaceStopButton = u"やめる";
inline constexpr std::u16string_view kReplaceButton = u"置き換える";

// The run's work on a window's worker: every job converted with these
// options, the progress line's words given to `line` at the start and after
// each log (from the run's threads, one call at a time).
std::vector<TFolderJobResult> RunFolder(const TFolderRun& run, const TConvertOptions& options,
                                        const std::atomic<bool>& stop, const std::function<void(std::u16string)>& line);

// How a run ended.
struct TFolderOutcome {
    std::size_t Saved = 0;
    std::size_t Failed = 0;
    std::size_t Total = 0;
    bool Stopped = false;  // some logs were not converted: the run was stopped
};
TFolderOutcome OutcomeOf(const std::vector<TFolderJobResult>& results);

// Which file a failed log's words name and how: its input, as Load words a
// failure to read, or its output, as Save words a failure to write.
struct TFolderFailure {
    bool Saving = false;
    const std::filesystem::path* File = nullptr;
    TFileResult Result;
};
TFolderFailure FailureOf(const TFolderJob& job, const TFolderJobResult& result);

// The notices of a run that ended without a failure: all saved, or stopped
// with some saved. `folder` is the folder's own name, without the folders
// it is in, as the save's notice names the file: the line is short.
std::u16string FolderSavedNoticeText(std::size_t saved, std::u16string_view folder);
std::u16string FolderStoppedNoticeText(std::size_t saved, std::size_t total, std::u16string_view folder);

// The error box of a run in which some logs failed: how many, then each
// failed log's words (the window's own Load or Save words for it), at most
// kFailuresNamed of them and how many more.
inline constexpr std::size_t kFailuresNamed = 10;
std::u16string FolderFailuresText(const TFolderOutcome& outcome, const std::vector<std::u16string>& failures);
// The same from the results, each failed log worded by `words` (the window's
// Load or Save words for its file), in the jobs' order.
std::u16string FolderFailuresText(const TFolderRun& run, const std::vector<TFolderJobResult>& results,
                                  const std::function<std::u16string(const TFolderFailure&)>& words);
