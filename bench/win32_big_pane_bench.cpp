// win32_big_pane_bench CONVERTER LOG...
// win32_big_pane_bench --edit LOG
//
// The Win32 window with big texts, against the Windows converter on the same
// file in the same run. For each LOG: the converter (CONVERTER, run as its
// own process) converts it to LOG.converted (removed after); then the real
// window (TForm1, shown) loads it and converts it, each command timed until
// the window has drawn its result, and the window's peak memory is taken
// above the window's own (shown, empty). It prints the times, their ratios to the converter's
// and the peak above the window as a ratio to the log's bytes.
//
// --edit: what the EDIT control takes to lay out the first part of LOG of
// each size from 64 KiB to 4 MiB (SetWindowTextW into the shown window's
// input pane, decoded as Load decodes it): where the kept-text threshold
// (win32/PaneCosts.h) comes from.
//
// Memory is the working set; the peak is reset through
// /proc/self/clear_refs under Wine (a Linux process).
#include <windows.h>

#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/ProcessMemory.h"
#include "document/DocumentText.h"
#include "win32/Unit1.h"

namespace {

double Seconds() {
    LARGE_INTEGER now{}, frequency{};
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// Drawn on screen: every pending paint of the window and its panes done.
void Drawn(HWND window) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
}

double RunConverter(const std::wstring& converter, const std::wstring& log, const std::wstring& out) {
    std::wstring command = L"\"" + converter + L"\" -o \"" + out + L"\" \"" + log + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const double started = Seconds();
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &process))
        return -1;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    const double took = Seconds() - started;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return took;
}

TWindowSeams QuietSeams() {
    TWindowSeams seams;
    seams.ChooseOpen = [](HWND, const std::wstring&) { return std::optional<std::wstring>(); };
    seams.ChooseSave = [](HWND, const std::wstring&) { return std::optional<std::wstring>(); };
    seams.ShowError = [](HWND, const std::wstring&, const std::wstring& text) {
        std::fwprintf(stderr, L"error: %ls\n", text.c_str());
    };
    seams.Ask = [](HWND, const TQuestion&) { return -1; };
    return seams;
}

std::uintmax_t FileBytes(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

double MiB(double bytes) { return bytes / (1024.0 * 1024.0); }

int BenchLog(const std::wstring& converter, const std::wstring& log) {
    const double logBytes = static_cast<double>(FileBytes(log));
    const double converted = RunConverter(converter, log, log + L".converted");
    ::DeleteFileW((log + L".converted").c_str());
    if (converted < 0) {
        std::fprintf(stderr, "the converter did not start\n");
        return 1;
    }
    TForm1 form(QuietSeams());
    form.EndsProgram = false;
    form.Show(SW_SHOWNORMAL);
    Drawn(form.Handle());
    ResetPeak();
    const SIZE_T window = Memory().WorkingSetSize;
    double started = Seconds();
    form.LoadFile(log);
    Drawn(form.Handle());
    const double loaded = Seconds() - started;
    started = Seconds();
    form.Button3Click();
    Drawn(form.Handle());
    const double convertedByWindow = Seconds() - started;
    const double peak = static_cast<double>(Memory().PeakWorkingSetSize) - static_cast<double>(window);
    std::printf(
        "%8.1f MB  converter %6.3f s  Load %6.3f s (%5.1fx)  Convert %6.3f s (%5.1fx)  peak above window %7.1f MiB "
        "(%4.2fx the log)  big panes %s/%s\n",
        logBytes / 1e6, converted, loaded, loaded / converted, convertedByWindow, convertedByWindow / converted,
        MiB(peak), peak / logBytes, form.ShowsKept(TControl::Memo1) ? "in" : "-",
        form.ShowsKept(TControl::Memo2) ? "out" : "-");
    return 0;
}

int BenchEdit(const std::wstring& log) {
    std::ifstream in(std::filesystem::path(log), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TForm1 form(QuietSeams());
    form.EndsProgram = false;
    form.Show(SW_SHOWNORMAL);
    Drawn(form.Handle());
    HWND pane = form.Control(TControl::Memo1);
    for (std::size_t size = std::size_t{64} << 10; size <= (std::size_t{4} << 20) && size <= bytes.size(); size *= 2) {
        // Cut after a break, as a log of that size ends.
        std::size_t cut = bytes.rfind('\n', size);
        cut = cut == std::string::npos ? size : cut + 1;
        std::u16string text =
            DecodeViewText(std::string_view(bytes).substr(0, cut), TEncoding::Cp932, TViewBreaks::CrLf);
        // The generator's NULs would end the control's text there.
        std::replace(text.begin(), text.end(), u'\0', u'\xFFFD');
        const TTextSize shape = SizeOfText(text);
        ::SetWindowTextW(pane, L"");
        Drawn(form.Handle());
        const double started = Seconds();
        ::SetWindowTextW(pane, reinterpret_cast<const wchar_t*>(text.c_str()));
        const double set = Seconds() - started;
        Drawn(form.Handle());
        const double took = Seconds() - started;
        std::printf(
            "%8zu bytes  %7zu lines  SetWindowTextW %6.3f s, drawn %6.3f s  (%d units held)  pane cost %6.1f MiB\n",
            cut, shape.Lines, set, took, ::GetWindowTextLengthW(pane),
            MiB(static_cast<double>(PaneBytes(shape, form.Document().Costs()))));
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    RegisterFormClass(::GetModuleHandleW(nullptr));
    if (argc == 3 && std::wstring(argv[1]) == L"--edit") return BenchEdit(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: win32_big_pane_bench CONVERTER LOG... | --edit LOG\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i)
        if (const int failed = BenchLog(argv[1], argv[i]); failed != 0) return failed;
    return 0;
}
