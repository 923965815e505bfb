// pane_limit BYTES [SEED]  |  pane_limit --file PATH
//
// Peak memory (max RSS) of one log going the window's road at a given size:
// Load (read, decode, setPlainText on the input pane), Convert (toPlainText,
// ConvertPaneText, setPlainText on the output pane) and Save (toPlainText, PaneTextToFileBytes,
// SaveFile, both panes cleared), with two shown QPlainTextEdit panes,
// offscreen. Each step keeps its temporaries alive until the step ends, as a
// handler does. The largest file Load accepts is chosen from these figures.
//
// With BYTES the log comes from the log generator, made in a child process so
// that making it does not count towards this process's peak.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "ConvertLog.h"
#include "LogGenerator.h"
#include "PaneText.h"
#include "FileAccess.h"

namespace {

double MiB(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

long long PeakRssBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;  // Linux reports KiB
}

long long CurrentRssBytes() {
    long long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

void Report(const char* step, const QElapsedTimer& timer) {
    std::printf("%-8s %8.2f s   RSS now %8.1f MiB   peak %8.1f MiB\n", step,
                static_cast<double>(timer.elapsed()) / 1000.0, MiB(CurrentRssBytes()), MiB(PeakRssBytes()));
    std::fflush(stdout);
}

bool WriteGeneratedLog(const std::string& path, std::size_t bytes, std::uint64_t seed) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const std::string log = GenerateLog(bytes, seed);
        std::ofstream out(path, std::ios::binary);
        out.write(log.data(), static_cast<std::streamsize>(log.size()));
        ::_exit(out.good() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    std::string logPath;
    if (argc == 3 && std::strcmp(argv[1], "--file") == 0) {
        logPath = argv[2];
    } else if (argc == 2 || argc == 3) {
        const std::size_t bytes = std::strtoull(argv[1], nullptr, 10);
        const std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
        logPath = dir.filePath("log.txt").toStdString();
        if (!dir.isValid() || !WriteGeneratedLog(logPath, bytes, seed)) {
            std::fputs("cannot write the generated log\n", stderr);
            return 1;
        }
    } else {
        std::fputs("usage: pane_limit BYTES [SEED] | pane_limit --file PATH\n", stderr);
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* input = new QPlainTextEdit;
    auto* output = new QPlainTextEdit;
    layout->addWidget(input);
    layout->addWidget(output);
    window.resize(1000, 600);
    window.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    Report("start", timer);

    std::size_t fileBytes = 0;
    {
        const TReadResult read = ReadWholeFile(logPath, std::numeric_limits<std::size_t>::max());
        if (!read.Result.Ok()) {
            std::fputs("cannot read the log\n", stderr);
            return 1;
        }
        fileBytes = read.Bytes.size();
        input->setPlainText(FileBytesToPaneText(read.Bytes));
    }
    QApplication::processEvents();
    Report("load", timer);

    std::size_t outputLines = 0;
    {
        output->clear();
        const TPaneConversion result = ConvertPaneText(input->toPlainText(), TConvertOptions{});
        outputLines = static_cast<std::size_t>(result.Text.count(u'\n'));
        output->setPlainText(result.Text);
    }
    QApplication::processEvents();
    Report("convert", timer);

    {
        const std::string bytes = PaneTextToFileBytes(output->toPlainText());
        if (!SaveFile(QFile::encodeName(dir.filePath("saved.txt")).toStdString(), bytes).Ok()) {
            std::fputs("cannot save the output\n", stderr);
            return 1;
        }
        input->clear();
        output->clear();
    }
    QApplication::processEvents();
    Report("save", timer);

    std::printf("log %zu bytes (%.1f MiB), %zu output lines: peak RSS %.1f MiB (%.2f x the file)\n", fileBytes,
                MiB(static_cast<long long>(fileBytes)), outputLines, MiB(PeakRssBytes()),
                static_cast<double>(PeakRssBytes()) / static_cast<double>(std::max<std::size_t>(fileBytes, 1)));
    return 0;
}
