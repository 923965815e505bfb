// pane_limit SHAPE BYTES [SEED]
//
// What a pane's text costs in memory, the figures the window's pane limit is
// built from. One text of the given shape and size is decoded and set into
// the input pane of the shown window (offscreen, its two panes as the
// program shows them), painted, read back with toPlainText and selected whole for a copy.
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
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/MemoryUse.h"
#include "bench/PaneTexts.h"
#include "bench/TextShapes.h"
#include "platform/Application.h"
#include "platform/Fonts.h"
#include "ui/Unit1.h"

namespace {

double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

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
        std::printf(
            "%-10s %7.2f s  left %8.1f MiB  peak %8.1f MiB  |  per unit: left %6.2f peak %6.2f"
            "  per line: left %7.1f peak %7.1f\n",
            name, static_cast<double>(timer.elapsed()) / 1000.0, MiB(resident), MiB(peak), resident / units,
            peak / units, resident / lines, peak / lines);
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
    std::string file = MakeShapeInChild(shape, bytes, seed);
    if (file.empty()) {
        std::fputs("unknown shape or no text\n", stderr);
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    InstallFontSubstitutions();
    // The window's own panes, shown: the text goes straight in, past the
    // limit that this measures.
    TForm1 window;
    window.show();
    QApplication::processEvents();
    QPlainTextEdit* const input = window.Memo1;
    PaneTextOf("a");  // the code page 932 tables are built once; not the pane's cost

    double units = 0, lines = 0;
    {
        Step step;
        const QString text = PaneTextOf(file);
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
