// TForm1's conversion of several logs into a folder, as the Qt window does
// it: the folder dialog, the plan's refusals, the question before files are
// replaced, then the run as a busy command whose progress line counts the
// logs and whose Esc stops it (the logs in hand end first: a save that has
// begun runs to its end), and at the end one notice or one error box. The
// steps and their words are the document's (FolderCommand.h).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/BusyWords.h"
#include "document/FolderCommand.h"
#include "win32/BusyWork.h"
#include "win32/FormParts.h"
#include "win32/Unit1.h"
#include "win32/WinFiles.h"

using namespace form_parts;

void TForm1::ConvertFilesIntoFolder(const std::vector<std::wstring>& paths) {
    // The options are read first: a width the box cannot mean is refused
    // before anything is asked.
    const TConvertOptions options = OptionsOfControls();
    const std::optional<std::wstring> folder = seams_.ChooseFolder(hwnd_, Wide(kChooseFolderTitle), lastName_);
    if (!folder || folder->empty()) return;
    const std::wstring folderName = FullPathName(*folder);
    const std::vector<std::filesystem::path> inputs(paths.begin(), paths.end());
    const TFolderRun run = PlanFolderRun(*folder, inputs);
    if (!run.Ok())
        throw TUserError(
            Wide(FolderRefusalText(run.Problem, Utf16(FullPathName(run.Input.native())), Utf16(folderName))));
    if (run.Existing > 0) {
        // The first answer, which Enter and closing take, replaces nothing.
        const TQuestion question{Title(),
                                 Wide(ReplaceInFolderQuestion(run.Existing, Utf16(folderName))),
                                 {Wide(kReplaceStopButton), Wide(kReplaceButton)}};
        if (seams_.Ask(hwnd_, question) != 1) return;
    }

    TBusySpan busy(hwnd_, BusyFont(), kConvertingWords);
    auto results = std::make_shared<std::vector<TFolderJobResult>>();
    // Stopped, the run ends the logs in hand and returns: its results stand.
    RunBusyStoppable([run, options, results, line = busy.LineSetter()](const TStopFlag& stop) {
        *results = RunFolder(run, options, stop, line);
    });

    const TFolderOutcome outcome = OutcomeOf(*results);
    if (outcome.Failed > 0)
        throw TUserError(Wide(FolderFailuresText(run, *results, [](const TFolderFailure& failure) {
            return Utf16(failure.Saving ? SaveFailureText(failure.Result, failure.File->native())
                                        : LoadFailureText(failure.Result, failure.File->native()));
        })));
    // A drive's root has no name of its own: it is named whole.
    const std::wstring ownName = FileNameOf(folderName);
    const std::u16string shortName = Utf16(ownName.empty() ? folderName : ownName);
    ShowNotice(Wide(outcome.Stopped ? FolderStoppedNoticeText(outcome.Saved, outcome.Total, shortName)
                                    : FolderSavedNoticeText(outcome.Saved, shortName)));
}
