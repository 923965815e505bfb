// pane_limit SHAPE BYTES [SEED]
//
// What a pane's text costs in memory, the figures the window's pane limit is
// built from. One text of the given shape and size is decoded and set into
// the first of two shown QPlainTextEdit panes (offscreen, as the window holds
// them), painted, read back with toPlainText and selected whole for a copy.
// For each step it prints the resident memory the step leaves behind and the
// peak during the step, both above the resident memory before it (the peak
// is reset before every step through /proc/self/clear_refs), per UTF-16 unit
// and per line of the text.
//
// Shapes: log (generated realistic log), breaks (bare line breaks), spaces
// (" \n" lines), short (8-byte lines), long (one line of ASCII), longsjis (one
// line of double-byte characters). The text is made in a child process so
// that making it does not count here. Run one shape per process.
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Cp932Codec.h"
#include "Fonts.h"
#include "LogGenerator.h"
#include "MemoryUse.h"

namespace {

double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

std::string MakeShape(const std::string& shape, std::size_t bytes, std::uint64_t seed) {
    if (shape == "log") return GenerateLog(bytes, seed);
    if (shape == "breaks") return std::string(bytes, '\n');
    std::string unit;
    if (shape == "spaces") unit = " \n";
    else if (shape == "short") unit = " abcdef\n";
    else if (shape == "long") unit = "x";
    else if (shape == "longsjis") unit = "\x82\xA0";  // あ
    else return {};
    std::string text;
    text.reserve(bytes);
    while (text.size() + unit.size() <= bytes) text += unit;
    return text;
}

// The text made in a child process and handed over through a pipe, so the
// generator's own peak is not this process's.
std::string MakeInChild(const std::string& shape, std::size_t bytes, std::uint64_t seed) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const std::string text = MakeShape(shape, bytes, seed);
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) ::_exit(1);
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    text.reserve(bytes);
    char buffer[1 << 16];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

struct Step {
    QElapsedTimer timer;
    long long before = 0;
    Step() {
        ResetPeakRss();
        before = CurrentRss();
        timer.start();
    }
    void Report(const char* name, double units, double lines) {
        const double resident = static_cast<double>(CurrentRss() - before);
        const double peak = static_cast<double>(PeakRss() - before);
        std::printf("%-10s %7.2f s  left %8.1f MiB  peak %8.1f MiB  |  per unit: left %6.2f peak %6.2f"
                    "  per line: left %7.1f peak %7.1f\n",
                    name, static_cast<double>(timer.elapsed()) / 1000.0, MiB(resident), MiB(peak),
                    resident / units, peak / units, resident / lines, peak / lines);
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: pane_limit log|breaks|spaces|short|long|longsjis BYTES [SEED]\n", stderr);
        return 2;
    }
    const std::string shape = argv[1];
    const std::size_t bytes = std::strtoull(argv[2], nullptr, 10);
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    std::string file = MakeInChild(shape, bytes, seed);
    if (file.empty()) {
        std::fputs("unknown shape or no text\n", stderr);
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* input = new QPlainTextEdit;
    auto* output = new QPlainTextEdit;
    for (QPlainTextEdit* pane : {input, output}) {
        // As the window's panes: no wrapping, the fixed-pitch font.
        pane->setLineWrapMode(QPlainTextEdit::NoWrap);
        pane->setFont(QFont(QStringLiteral("ＭＳ ゴシック"), 12));
        layout->addWidget(pane);
    }
    window.resize(1000, 600);
    window.show();
    QApplication::processEvents();
    DecodeCp932("a");  // the codec's tables are built once; not the pane's cost

    double units = 0, lines = 0;
    {
        Step step;
        const QString text = DecodeCp932(file, TLineBreaks::Translate);
        units = static_cast<double>(text.size());
        lines = static_cast<double>(text.count(u'\n') + (text.endsWith(u'\n') ? 0 : 1));
        input->setPlainText(text);
        QApplication::processEvents();
        step.Report("set", units, lines);
    }
    std::printf("%s: %zu bytes, %.0f units, %.0f lines\n", shape.c_str(), file.size(), units, lines);
    {
        Step step;
        const QString copy = input->toPlainText();
        step.Report("read", units, lines);
    }
    {
        Step step;
        QTextCursor all(input->document());
        all.select(QTextCursor::Document);
        const QString selected = all.selectedText();
        step.Report("select", units, lines);
    }
    {
        Step step;
        input->clear();
        QApplication::processEvents();
        step.Report("clear", units, lines);
    }
    return 0;
}
