// The process entry of the window on Windows: the wide command line, COM for
// the picture and the dialogs, the one window and the message loop.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MireloVersion.h"
#include "ui/EditorArguments.h"
#include "win32/BusyWork.h"
#include "win32/Unit1.h"

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Wide(std::string_view text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

void Tell(const std::wstring& text, UINT icon) {
    ::MessageBoxW(nullptr, text.c_str(), TForm1::Title().c_str(), MB_OK | icon);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // The arguments as the system holds them, in UTF-16: any file name
    // works, whatever the ANSI code page. Passed on as UTF-8.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(Utf8(wide[i]));
    if (wide != nullptr) ::LocalFree(wide);
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    // A program without a console answers its questions in a message box.
    switch (QuestionAsked(views)) {
    case TEditorCommandLine::TAction::Help:
        Tell(Wide(kEditorUsage), MB_ICONINFORMATION);
        return 0;
    case TEditorCommandLine::TAction::Version:
        Tell(L"mirelo-log-editor " + Wide(kMireloVersion), MB_ICONINFORMATION);
        return 0;
    default:
        break;
    }
    const TEditorCommandLine command = ParseEditorArguments(views);
    if (command.Action == TEditorCommandLine::TAction::BadUsage) {
        Tell(Wide(command.Problem) + L"\n\n" + Wide(kEditorUsage), MB_ICONSTOP);
        return 2;
    }

    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) return 1;
    RegisterFormClass(instance);
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>();
    } catch (const TUserError& error) {
        Tell(error.Message(), MB_ICONSTOP);
        return 0;
    }
    form->Show(showCommand);
    if (!command.File.empty()) form->LoadFileLater(Wide(command.File));

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form->TranslateWindowKey(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // Closed while a Load or Convert ran: its worker may go on reading for
    // seconds, and the process ends now, without waiting for it and without
    // static destructors under it.
    if (AbandonedWorkRunning()) std::_Exit(0);
    form.reset();
    ::CoUninitialize();
    return 0;
}
