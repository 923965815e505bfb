// win32_pane_cost SHAPE UNITS
//
// What the Win32 window's EDIT panes cost in memory, the figures its pane
// costs (win32/PaneCosts.h) are built from: the Windows counterpart of
// pane_limit. The shown window (TForm1) is made, one text of the given shape
// and about UNITS UTF-16 units is set into its input pane as a command sets
// it, the window is painted, and the text is read back as Convert reads it.
// For each step it prints the memory the step leaves behind and its peak,
// above the memory before it, per unit and per line of the text. Memory is
// the working set; the peak is reset before each step through
// /proc/self/clear_refs where the program runs under Wine (a Linux process),
// and is the process's peak so far elsewhere.
//
// Shapes: breaks (bare CR LF), spaces (" " CR LF lines), log (speaker and
// remark lines of a chat log, 27 units a line on average), long (one line),
// longlines (lines of 100,000 units).
// Run one shape per process.
#include <windows.h>

#include <objbase.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ProcessMemory.h"
#include "win32/Unit1.h"

namespace {

double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

struct TStep {
    SIZE_T before;
    DWORD started;
    TStep() {
        ResetPeak();
        before = Memory().WorkingSetSize;
        started = ::GetTickCount();
    }
    void Report(const char* name, double units, double lines) const {
        const PROCESS_MEMORY_COUNTERS now = Memory();
        const double left = static_cast<double>(now.WorkingSetSize) - static_cast<double>(before);
        const double peak = static_cast<double>(now.PeakWorkingSetSize) - static_cast<double>(before);
        std::printf(
            "%-6s %6.2f s  left %8.1f MiB  peak %8.1f MiB  |  per unit: left %6.2f peak %6.2f"
            "  per line: left %7.1f peak %7.1f\n",
            name, static_cast<double>(::GetTickCount() - started) / 1000.0, MiB(left), MiB(peak), left / units,
            peak / units, left / lines, peak / lines);
        std::fflush(stdout);
    }
};

std::wstring MakeShape(const std::wstring& shape, std::size_t units) {
    std::wstring text;
    if (shape == L"long") return std::wstring(units, L'x');
    std::wstring piece;
    if (shape == L"breaks")
        piece = L"\r\n";
    else if (shape == L"spaces")
        piece = L" \r\n";
    else if (shape == L"short")
        piece = L" abcdef\r\n";
    else if (shape == L"longlinesja")
        piece = std::wstring(100000, L'あ') + L"\r\n";
    else if (shape == L"longlines")
        piece = std::wstring(100000, L'x') + L"\r\n";
    else if (shape == L"lines1000")
        piece = std::wstring(1000, L'x') + L"\r\n";
    else if (shape == L"lines10000")
        piece = std::wstring(10000, L'x') + L"\r\n";
    else if (shape == L"log")
        // Two lines of 22 and 32 units with their breaks.
        piece = L"たろう の発言:(12:34:56)\r\n こんにちは、今日はいい天気ですね。また明日\r\n";
    else
        return {};
    text.reserve(units + piece.size());
    while (text.size() + piece.size() <= units) text += piece;
    return text;
}

void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

}  // namespace

int Measure(int argc, wchar_t** argv);

int wmain(int argc, wchar_t** argv) {
    try {
        return Measure(argc, argv);
    } catch (const TUserError& error) {
        std::fprintf(stderr, "%ls\n", error.Message().c_str());
        return 1;
    }
}

int Measure(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: win32_pane_cost breaks|spaces|log|long UNITS\n", stderr);
        return 2;
    }
    const std::wstring shape = argv[1];
    const std::size_t wanted = std::wcstoull(argv[2], nullptr, 10);
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    RegisterFormClass(::GetModuleHandleW(nullptr));
    TForm1 form;
    form.EndsProgram = false;
    form.Show(SW_SHOWNOACTIVATE);
    Pump();
    HWND input = form.Control(TControl::Memo1);

    double units = 0, lines = 0;
    {
        TStep step;
        std::wstring text = MakeShape(shape, wanted);
        if (text.empty()) {
            std::fputs("unknown shape\n", stderr);
            return 2;
        }
        units = static_cast<double>(text.size());
        lines = 1;
        for (const wchar_t c : text) lines += c == L'\n' ? 1 : 0;
        if (text.ends_with(L"\n")) lines -= 1;
        // As a command sets a pane: the text handed over while it is held.
        if (!::SetWindowTextW(input, text.c_str())) {
            std::fputs("the pane refused the text\n", stderr);
            return 1;
        }
        ::RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Pump();
        step.Report("set", units, lines);
    }
    std::printf("%ls: %.0f units, %.0f lines\n", shape.c_str(), units, lines);
    {
        TStep step;
        const int length = ::GetWindowTextLengthW(input);
        std::wstring copy(static_cast<std::size_t>(length) + 1, L'\0');
        ::GetWindowTextW(input, copy.data(), length + 1);
        step.Report("read", units, lines);
    }
    {
        TStep step;
        ::SetWindowTextW(input, L"");
        Pump();
        step.Report("clear", units, lines);
    }
    return 0;
}
