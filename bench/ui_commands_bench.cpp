// ui_commands_bench [SEED]: the window's Load, Convert and Save handlers,
// driven offscreen on generated logs of 1 MB and 10 MB, each printed as a
// ratio to a floor measured in the same run:
//   Load    against reading the file + decoding it + setPlainText of the text
//   Convert against setPlainText of the output text
//   Save    against toPlainText + encoding + writing the same bytes
// Best of several runs; ratios, not times, compare across machines. Ends with
// the process's peak memory per megabyte of the larger log.
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Application.h"
#include "ConvertLog.h"
#include "Fonts.h"
#include "LogGenerator.h"
#include "PaneText.h"
#include "FileAccess.h"
#include "Unit1.h"

namespace {

double BestMs(const std::function<void()>& prepare, const std::function<void()>& run, int runs) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes
}

void Row(const char* command, std::size_t megabytes, double ms, double floorMs) {
    std::printf("%-8s %3zu MB  %8.1f ms  floor %8.1f ms  ratio %5.2f%s\n", command, megabytes, ms,
                floorMs, ms / floorMs, ms / floorMs <= 1.5 ? "" : "  (above 1.5)");
}

void Measure(TForm1& form, const QString& folder, std::size_t megabytes, std::uint64_t seed) {
    const std::string log = GenerateLog(megabytes << 20, seed);
    const QString input = folder + QStringLiteral("/in.txt");
    const QString output = folder + QStringLiteral("/out.txt");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly)) std::exit(1);
        file.write(log.data(), static_cast<qint64>(log.size()));
    }
    const int runs = megabytes > 5 ? 3 : 7;
    auto emptyPanes = [&] {
        form.Memo1->clear();
        form.Memo2->clear();
    };

    form.OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(input); });
    const double load = BestMs(emptyPanes, [&] { form.Button1Click(); }, runs);
    const double loadFloor = BestMs(emptyPanes, [&] {
        const TReadResult read = ReadWholeFile(QFile::encodeName(input).toStdString(), kMaxPaneBytes);
        form.Memo1->setPlainText(FileBytesToPaneText(read.Bytes));
    }, runs);
    Row("Load", megabytes, load, loadFloor);

    const QString inputText = FileBytesToPaneText(log);
    const QString outputText = LinesToPaneText(ConvertLog(PaneTextToLines(inputText), TConvertOptions{}).Lines);
    auto inputOnly = [&] {
        form.Memo1->setPlainText(inputText);
        form.Memo2->clear();
    };
    const double convert = BestMs(inputOnly, [&] { form.Button3Click(); }, runs);
    const double convertFloor = BestMs(inputOnly, [&] { form.Memo2->setPlainText(outputText); }, runs);
    Row("Convert", megabytes, convert, convertFloor);

    // Save also empties both panes; the floor does the same so that both
    // measure the same pane work.
    form.OpenDialog1.SetChooser([&](const QString&) { return std::optional<QString>(output); });
    auto bothPanes = [&] {
        form.Memo1->setPlainText(inputText);
        form.Memo2->setPlainText(outputText);
    };
    const double save = BestMs(bothPanes, [&] { form.Button2Click(); }, runs);
    const double saveFloor = BestMs(bothPanes, [&] {
        const std::string bytes = PaneTextToFileBytes(form.Memo2->toPlainText());
        QFile file(output);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            std::exit(1);
        file.close();
        form.Memo1->clear();
        form.Memo2->clear();
    }, runs);
    Row("Save", megabytes, save, saveFloor);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    TApplication application(argc, argv);
    InstallFontSubstitutions();
    TApplication::SetErrorPresenter([](const QString&, const QString& text) {
        std::fprintf(stderr, "error: %s\n", text.toUtf8().constData());
        std::exit(1);
    });
    TForm1 form;
    Form1 = &form;
    form.show();
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;

    const double baseMb = PeakMegabytes();
    Measure(form, folder.path(), 1, seed);
    Measure(form, folder.path(), 10, seed);
    const double peakMb = PeakMegabytes();
    std::printf("peak memory %.1f MB (%.1f MB before the logs): %.1f MB per MB of log\n", peakMb,
                baseMb, (peakMb - baseMb) / 10.0);
    Form1 = nullptr;
    return 0;
}
