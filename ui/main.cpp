// The process entry: the command line, the application, the one window, the
// event loop.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MireloVersion.h"
#include "platform/Application.h"
#include "platform/FileNames.h"
#include "platform/Fonts.h"
#include "ui/BusyWork.h"
#include "ui/EditorArguments.h"
#include "ui/Unit1.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitBadUsage = 2;

int Answer(TEditorCommandLine::TAction question) {
    if (question == TEditorCommandLine::TAction::Help)
        std::fputs(kEditorUsage.data(), stdout);
    else
        std::printf("mirelo-log-editor %s\n", kMireloVersion);
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
}

// The arguments left after Qt has taken its own (QApplication removes them
// from argv). On Windows as UTF-8 from the wide command line, which Qt reads;
// elsewhere the system's bytes as they are, so that a name that is not
// UTF-8 reaches the file unchanged.
std::vector<std::string> ArgumentsLeft([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    std::vector<std::string> args;
#ifdef Q_OS_WIN
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the application object: --help and --version need no display.
    if (const auto question = QuestionAsked(std::vector<std::string_view>(argv + 1, argv + argc));
        question != TEditorCommandLine::TAction::Open)
        return Answer(question);

    TApplication application(argc, argv);
    const std::vector<std::string> left = ArgumentsLeft(argc, argv);
    const TEditorCommandLine command = ParseEditorArguments(std::vector<std::string_view>(left.begin(), left.end()));
    if (command.Action == TEditorCommandLine::TAction::BadUsage) {
        std::fprintf(stderr, "mirelo-log-editor: %s\n%s", command.Problem.c_str(), kEditorUsage.data());
        return kExitBadUsage;
    }
    try {
        TApplication::setApplicationName(QStringLiteral("mirelo-log-editor"));
        // No display name: Qt would append it to the window's caption on X11.
        TApplication::setApplicationVersion(QString::fromUtf8(kMireloVersion));
        InstallFontSubstitutions();
        application.LoadJapaneseTranslations();
        auto form = std::make_unique<TForm1>();
        Form1 = form.get();
        Form1->show();
        // Loaded as Load loads it, once the window is up: an unreadable file
        // gives Load's error box over the empty window.
        if (!command.File.empty()) Form1->LoadFileLater(FileNameFromBytes(command.File));
        TApplication::exec();
        Form1 = nullptr;
        // A read abandoned by closing the window may never end (a file that
        // blocks): the process ends without tearing down what it still uses.
        if (AbandonedWorkRunning()) std::_Exit(0);
    } catch (...) {
        TApplication::ShowError(UserMessage(std::current_exception()));
    }
    return 0;
}
