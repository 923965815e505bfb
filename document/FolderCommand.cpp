/*
 * Plans, runs and reports the conversion of several logs into one folder, with the Japanese words
 * for each step. PlanFolderRun gives either a refusal or the jobs, RunFolder converts those jobs,
 * and OutcomeOf and FailureOf read the results. A result belongs to the job at the same index, so
 * neither vector may be reordered or thinned before FolderFailuresText pairs them. No state is
 * kept between calls.
 */
#include "document/FolderCommand.h"

#include <cerrno>
#include <system_error>

#include "document/BusyWords.h"

#ifdef _WIN32
#include <optional>

#include "files/WideNames.h"
#endif

namespace {

// Names as files/ and the plan take them: bytes on POSIX, UTF-8 on Windows.
std::string SystemName(const std::filesystem::path& path) {
#ifdef _WIN32
    return Utf8Name(path.native());
#else
    return path.native();
#endif
}

// The inverse of SystemName. On Windows a name that WideName cannot turn gives an empty path
// instead of throwing.
std::filesystem::path PathOf(const std::string& name) {
#ifdef _WIN32
    // The plan's names came from wide ones, so they turn back.
    return std::filesystem::path(WideName(name).value_or(std::wstring()));
#else
    return std::filesystem::path(name);
#endif
}

std::u16string Decimal(std::size_t value) {
    const std::string digits = std::to_string(value);
    // The digits are ASCII, so widening each char gives the right UTF-16 unit.
    return {digits.begin(), digits.end()};
}

std::u16string Quoted(std::u16string_view name) { return u"「" + std::u16string(name) + u"」"; }

}  // namespace

TFolderRun PlanFolderRun(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& inputs) {
    std::vector<std::string> names;
    names.reserve(inputs.size());
    for (const std::filesystem::path& input : inputs) names.push_back(SystemName(input));
    const TFolderPlan plan = PlanFolder(SystemName(folder), names);
    TFolderRun run;
    // A refusal carries no jobs and leaves Existing at 0, so Ok() has to be checked before either
    // is used.
    if (!plan.Ok()) {
        run.Problem = plan.Problem;
        run.Input = PathOf(plan.Input);
        return run;
    }
    run.Jobs.reserve(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // A name that names no file fails on its own, as Load fails it.
        std::filesystem::path output = plan.Outputs[i].empty() ? std::filesystem::path() : PathOf(plan.Outputs[i]);
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is gone still counts as an
        // output that stands already. The error_code overload keeps a failed lookup from throwing
        // and ending the whole plan.
        if (!output.empty() && std::filesystem::exists(std::filesystem::symlink_status(output, error))) ++run.Existing;
        run.Jobs.push_back({inputs[i], std::move(output)});
    }
    return run;
}

std::u16string FolderRefusalText(TFolderPlan::TProblem problem, std::u16string_view input, std::u16string_view folder) {
    switch (problem) {
    case TFolderPlan::TProblem::OverInput:
        return u"ファイル " + Quoted(input) + u" の変換結果がフォルダ " + Quoted(folder) +
               u" で変換するファイルの一つを置き換えてしまうため、変換しません\n別のフォルダを選んでください";
    case TFolderPlan::TProblem::SameName:
        return u"ファイル " + Quoted(input) + u" と同じ名前のファイルがほかにも選ばれていて、フォルダ " +
               Quoted(folder) + u" では変換結果が一つのファイルになるため、変換しません";
    // Without a problem there is nothing to refuse, and the text is empty.
    case TFolderPlan::TProblem::None:
        break;
    }
    return {};
}

std::u16string ReplaceInFolderQuestion(std::size_t count, std::u16string_view folder) {
    return u"フォルダ " + Quoted(folder) + u" には同じ名前のファイルがすでに " + Decimal(count) +
           u" 個あります。\n変換結果で置き換えますか?";
}

std::vector<TFolderJobResult> RunFolder(const TFolderRun& run, const TConvertOptions& options,
                                        const std::atomic<bool>& stop,
                                        const std::function<void(std::u16string)>& line) {
    // Given on the calling thread before any job starts. Later lines come from the run's threads,
    // and stopped jobs report none, so a stopped run can end below its total.
    line(FolderProgressLineText(0, run.Jobs.size()));
    // Capturing `line` by reference holds because ConvertIntoFolder joins its threads before it
    // returns.
    return ConvertIntoFolder(run.Jobs, options, stop, [&line](const TFolderProgress& progress) {
        line(FolderProgressLineText(progress.Done, progress.Total));
    });
}

TFolderOutcome OutcomeOf(const std::vector<TFolderJobResult>& results) {
    TFolderOutcome outcome;
    outcome.Total = results.size();
    for (const TFolderJobResult& result : results) {
        // Asked before Ok(), since a stopped job can carry the status Done and must not count as
        // saved. With 5 jobs, 2 saved, 1 failed and 2 stopped, Saved is 2, Failed 1 and Total 5;
        // the 2 show only in the difference and in Stopped.
        if (result.Stopped)
            outcome.Stopped = true;
        else if (result.Ok())
            ++outcome.Saved;
        else
            ++outcome.Failed;
    }
    return outcome;
}

// The returned File points into `job`, which must outlive it. Meant for failed results: a Done one
// would come out as an out-of-memory failure if its File is Ok.
TFolderFailure FailureOf(const TFolderJob& job, const TFolderJobResult& result) {
    switch (result.Status) {
    case TCommandStatus::CannotCreate:
    case TCommandStatus::WriteFailed:
        return {true, &job.Output, result.File};
    case TCommandStatus::CannotOpen:
        return {false, &job.Input, result.File};
    case TCommandStatus::TooLargeForPane:
    case TCommandStatus::OutputTooLarge:
    case TCommandStatus::Done:
        break;
    }
    // Memory ran out for the log or its output: the log is named.
    return {false, &job.Input, result.File.Ok() ? TFileResult{TFileStatus::OutOfMemory, ENOMEM} : result.File};
}

std::u16string FolderSavedNoticeText(std::size_t saved, std::u16string_view folder) {
    return Decimal(saved) + u" 個のログを " + Quoted(folder) + u" に保存しました";
}

std::u16string FolderStoppedNoticeText(std::size_t saved, std::size_t total, std::u16string_view folder) {
    // The total comes before the saved count in the sentence, the reverse of the parameters: saved
    // 3 of total 8 reads "8 個のうち 3 個".
    return u"中止しました: " + Decimal(total) + u" 個のうち " + Decimal(saved) + u" 個のログを " + Quoted(folder) +
           u" に保存しました";
}

std::u16string FolderFailuresText(const TFolderOutcome& outcome, const std::vector<std::u16string>& failures) {
    std::u16string text = Decimal(outcome.Total) + u" 個のうち " + Decimal(outcome.Failed) +
                          u" 個のログを変換できませんでした (" + Decimal(outcome.Saved) + u" 個は保存しました)";
    for (std::size_t i = 0; i < failures.size() && i < kFailuresNamed; ++i) text += u"\n" + failures[i];
    // With 12 failures, ten are named and this line speaks of the other 2; with exactly ten it is
    // left out.
    if (failures.size() > kFailuresNamed)
        text += u"\nほか " + Decimal(failures.size() - kFailuresNamed) + u" 個のログも変換できませんでした";
    return text;
}

std::u16string FolderFailuresText(const TFolderRun& run, const std::vector<TFolderJobResult>& results,
                                  const std::function<std::u16string(const TFolderFailure&)>& words) {
    std::vector<std::u16string> failures;
    // Stopped jobs are passed over, as they did not fail. `words` is called for every failed log,
    // even those past the naming limit, because the length of the list gives the count of the
    // rest.
    for (std::size_t i = 0; i < results.size(); ++i)
        if (!results[i].Stopped && !results[i].Ok()) failures.push_back(words(FailureOf(run.Jobs[i], results[i])));
    return FolderFailuresText(OutcomeOf(results), failures);
}
