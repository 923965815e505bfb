// TForm1's conversion of several logs into a folder: the folder dialog, the
// plan's refusals, the question before files are replaced, then the run as a
// busy command whose progress line counts the logs and whose Esc stops it
// (the logs in hand end first: a save that has begun runs to its end), and
// at the end one notice or one error box. The steps and their words are the
// document's (FolderCommand.h), shared with the Win32 window.
#include <QFileInfo>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "document/BusyWords.h"
#include "document/FolderCommand.h"
#include "platform/Application.h"
#include "platform/FileNames.h"
#include "platform/Utf16Text.h"
#include "ui/BusyWork.h"
#include "ui/CommandMessage.h"
#include "ui/Questions.h"
#include "ui/Unit1.h"

namespace {

QString PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return FileNameFromBytes(path.native());
#endif
}

}  // namespace

void TForm1::ConvertFilesIntoFolder(const QStringList& paths) {
    // The options are read first: a width the box cannot mean is refused
    // before anything is asked.
    const TConvertOptions options = OptionsOfControls();
    const std::optional<QString> folder = OpenDialog1.ExecuteFolder(QStringOf(kChooseFolderTitle));
    if (!folder) return;
    const QString folderName = ReadableFullName(*folder);
    std::vector<std::filesystem::path> inputs;
    inputs.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) inputs.push_back(FileSystemPath(path));
    const TFolderRun run = PlanFolderRun(FileSystemPath(*folder), inputs);
    if (!run.Ok())
        throw TError(QStringOf(
            FolderRefusalText(run.Problem, Utf16View(ReadableFullName(PathText(run.Input))), Utf16View(folderName))));
    if (run.Existing > 0 && !AskReplaceInFolder(this, run.Existing, folderName)) return;

    TBusySpan busy(*this, kConvertingWords);
    auto results = std::make_shared<std::vector<TFolderJobResult>>();
    // Stopped, the run ends the logs in hand and returns: its results stand.
    RunBusyStoppable([run, options, results, line = busy.LineSetter()](const TStopFlag& stop) {
        *results = RunFolder(run, options, stop, line);
    });

    const TFolderOutcome outcome = OutcomeOf(*results);
    if (outcome.Failed > 0)
        throw TError(QStringOf(FolderFailuresText(run, *results, [](const TFolderFailure& failure) {
            return Utf16String(CommandMessage(failure.Saving ? TCommandStatus::WriteFailed : TCommandStatus::CannotOpen,
                                              failure.Result, PathText(*failure.File)));
        })));
    // The root has no name of its own: it is named whole.
    const QString ownName = QFileInfo(*folder).fileName();
    const QString shortName = ownName.isEmpty() ? folderName : ReadableFileName(ownName);
    ShowNotice(QStringOf(outcome.Stopped ? FolderStoppedNoticeText(outcome.Saved, outcome.Total, Utf16View(shortName))
                                         : FolderSavedNoticeText(outcome.Saved, Utf16View(shortName))),
               *folder);
}
