#include "Unit1.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <new>
#include <vector>

#include "Clipboard.h"
#include "PaneRoom.h"
#include "Picture.h"
#include "SystemWords.h"
#include "WinFiles.h"
#include "WindowRules.h"

namespace {

constexpr wchar_t kFormClass[] = L"TForm1";
// Child control ids: the control's place in the table, past the system's ids.
constexpr int kFirstControlId = 100;
// Posted to load a file from the message loop (command line, drop).
constexpr UINT kLoadLater = WM_APP + 1;
// The timer that takes the save confirmation away.
constexpr UINT_PTR kSaveNoticeTimer = 1;
// The id of the paste check among Memo1's subclasses.
constexpr UINT_PTR kPasteCheck = 2;

// The start-up colour of the option check boxes (0xE1DFB6 in blue-green-red
// order), replacing the sky blue the layout stores.
constexpr COLORREF kOptionColour = RGB(182, 223, 225);

// The picture stands under everything, so it is drawn by the form itself, as
// are the labels (transparent over it) and the bevel; the rest are windows.
bool IsWindowed(TControlKind kind) {
    return kind != TControlKind::Picture && kind != TControlKind::Label && kind != TControlKind::Bevel;
}

COLORREF ColourOf(const TSpecColour& colour, COLORREF otherwise) {
    return colour.Set ? RGB(colour.Red, colour.Green, colour.Blue) : otherwise;
}

TControl ControlAt(std::size_t index) { return static_cast<TControl>(index); }

// FNV-1a over the text's units.
std::uint64_t HashOf(std::u16string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char16_t unit : text) {
        hash ^= unit;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::size_t SetTextSlot(TControl pane) { return pane == TControl::Memo1 ? 0 : 1; }

// A command the panes cannot hold is refused with one of these; each says
// what to do instead, in the Qt window's words.
const std::wstring kTooLargeForPane =
    L"ファイルが大きすぎて、この画面には読み込めません\n"
    L"大きさの制限がないコマンドラインの変換プログラムで変換してください:\n"
    L"mirelo-log-convert -o 変換後.txt 変換前.txt";
const std::wstring kOutputTooLarge =
    L"変換結果が大きすぎて、この画面には出せません\n"
    L"大きさの制限がないコマンドラインの変換プログラムで変換してください:\n"
    L"mirelo-log-convert -o 変換後.txt 変換前.txt";
// A paste this large could not be loaded either: the way out is the command
// line, from the file the text came from.
const std::wstring kPasteTooLarge =
    L"貼り付ける文字列が大きすぎて、入力欄に入りません\n"
    L"文字列をファイルに保存して、大きさの制限がないコマンドラインの変換プログラムで変換してください:\n"
    L"mirelo-log-convert -o 変換後.txt 保存したファイル.txt";

std::wstring Wide(std::u16string_view text) { return {text.begin(), text.end()}; }
std::u16string Utf16(std::wstring_view text) { return {text.begin(), text.end()}; }

// The width box's text with compatibility forms folded ("①", "５" to their
// digits), as the Qt window folds it; as typed when the system cannot.
std::u16string FoldedForWidth(const std::wstring& field) {
    if (field.empty()) return {};
    const int size = ::NormalizeString(NormalizationKC, field.c_str(), static_cast<int>(field.size()), nullptr, 0);
    if (size > 0) {
        std::wstring folded(static_cast<std::size_t>(size), L'\0');
        const int length =
            ::NormalizeString(NormalizationKC, field.c_str(), static_cast<int>(field.size()), folded.data(), size);
        if (length > 0) {
            folded.resize(static_cast<std::size_t>(length));
            return Utf16(folded);
        }
    }
    return Utf16(field);
}

// An EDIT control's text ends at its first NUL: a NUL is shown as the
// character that stands for byte 0x00 (U+F0000, as a byte the encoding does
// not hold is shown), which the document writes back as that byte.
void ShowNulsAsBytes(std::u16string& text) {
    std::size_t nuls = 0;
    for (const char16_t unit : text)
        if (unit == u'\0') ++nuls;
    if (nuls == 0) return;
    std::u16string shown;
    shown.reserve(text.size() + nuls);
    for (const char16_t unit : text) {
        if (unit == u'\0')
            shown += u"\xDB80\xDC00";
        else
            shown += unit;
    }
    text = std::move(shown);
}

std::wstring FileNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

}  // namespace

void RegisterFormClass(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &TForm1::WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(::LoadImageW(
        instance, L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kFormClass;
    ::RegisterClassExW(&windowClass);
}

TForm1::TForm1(TWindowSeams seams) : seams_(std::move(seams)) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
    hwnd_ = ::CreateWindowExW(exStyle, kFormClass, kForm.Caption, style, 73, 84, 100, 100, nullptr, nullptr, instance,
                              this);
    if (hwnd_ == nullptr) throw TUserError(L"ウィンドウを作成できません\n" + SystemWords(::GetLastError()));
    dpi_ = ::GetDpiForWindow(hwnd_);
    if (dpi_ == 0) dpi_ = 96;

    const TPicture picture = DecodePicture(ResourceBytes(L"BACKGROUND"));
    picture_ = picture.Bitmap;
    pictureSize_ = picture.Size;
    for (std::size_t i = 0; i < kControlCount; ++i) {
        backgrounds_[i] = ColourOf(kControls[i].Background, ColourOf(kForm.Colour, RGB(192, 192, 192)));
        backgroundBrushes_[i] = ::CreateSolidBrush(backgrounds_[i]);
    }
    CreateControls();
    ApplyLayout();
}

TForm1::~TForm1() {
    if (hwnd_ != nullptr) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
    if (picture_ != nullptr) ::DeleteObject(picture_);
    for (HBRUSH brush : backgroundBrushes_) ::DeleteObject(brush);
}

void TForm1::CreateControls() {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Created in tab order: the dialog keys move through siblings in the
    // order they were made.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < kControlCount; ++i)
        if (IsWindowed(kControls[i].Kind)) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [](std::size_t a, std::size_t b) { return kControls[a].TabIndex < kControls[b].TabIndex; });
    for (const std::size_t i : order) {
        const TControlSpec& stored = kControls[i];
        const wchar_t* windowClass = L"BUTTON";
        DWORD style = WS_CHILD | WS_VISIBLE | (stored.TabIndex >= 0 ? WS_TABSTOP : 0);
        DWORD exStyle = 0;
        const wchar_t* text = stored.Text;
        switch (stored.Kind) {
        case TControlKind::Memo:
            windowClass = L"EDIT";
            style |=
                ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | ES_NOHIDESEL | WS_VSCROLL | WS_HSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        case TControlKind::Button:
            style |= BS_PUSHBUTTON;
            break;
        case TControlKind::CheckBox:
            style |= BS_AUTOCHECKBOX;
            break;
        case TControlKind::ComboBox:
            windowClass = L"COMBOBOX";
            style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
            text = L"";
            break;
        default:
            break;
        }
        HWND control = ::CreateWindowExW(
            exStyle, windowClass, text, style, 0, 0, 10, 10, hwnd_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + static_cast<int>(i))), instance, nullptr);
        controls_[i] = control;
        if (stored.Kind == TControlKind::Memo) {
            // No 32 K limit: as much text as memory holds.
            ::SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
            // Tab stops every 8 columns of the fixed-pitch font (32 quarter
            // characters), so TAB-separated output lines up.
            const int tabStop = 32;
            ::SendMessageW(control, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
            KeepColumnsOnCopy(control, ResolveFontFamily(stored.Font.Family));
            if (static_cast<TControl>(i) == TControl::Memo1)
                ::SetWindowSubclass(control, &TForm1::CheckedPaste, kPasteCheck, reinterpret_cast<DWORD_PTR>(this));
        }
        if (stored.Kind == TControlKind::CheckBox)
            ::SendMessageW(control, BM_SETCHECK, stored.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
        if (stored.Kind == TControlKind::ComboBox) {
            for (int item = 0; item < stored.ItemCount; ++item)
                ::SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(stored.Items[item]));
            ::SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(stored.CurrentIndex), 0);
        }
    }
}

SIZE TForm1::FrameExtra() const {
    RECT frame{0, 0, 100, 100};
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(hwnd_, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongW(hwnd_, GWL_EXSTYLE));
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi_);
    return {frame.right - frame.left - 100, frame.bottom - frame.top - 100};
}

void TForm1::ApplyLayout() {
    fonts_.Build(dpi_);
    for (std::size_t i = 0; i < kControlCount; ++i)
        if (controls_[i] != nullptr)
            ::SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Get(ControlAt(i))), FALSE);
    // The stored size where the screen's free area holds it, else as much as
    // it holds, the panes giving the room (never below the smallest size);
    // the window moved in as far as it needs to be all on that area.
    const SIZE extra = FrameExtra();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    RECT window{};
    ::GetWindowRect(hwnd_, &window);
    LONG width = Scale(kForm.ClientWidth), height = Scale(kForm.ClientHeight);
    if (::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& area = monitor.rcWork;
        width = std::max<LONG>(std::min<LONG>(width, area.right - area.left - extra.cx), Scale(SmallestClient().Width));
        height =
            std::max<LONG>(std::min<LONG>(height, area.bottom - area.top - extra.cy), Scale(SmallestClient().Height));
        window.left = std::clamp(window.left, area.left, std::max(area.left, area.right - width - extra.cx));
        window.top = std::clamp(window.top, area.top, std::max(area.top, area.bottom - height - extra.cy));
    }
    ::SetWindowPos(hwnd_, nullptr, window.left, window.top, width + extra.cx, height + extra.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceControls();
}

TRoom TForm1::Room(int* clientWidth) const {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    const int width = MulDiv(client.right, 96, static_cast<int>(dpi_));
    if (clientWidth != nullptr) *clientWidth = width;
    return RoomFor(width, MulDiv(client.bottom, 96, static_cast<int>(dpi_)));
}

RECT TForm1::Scaled(const TSpecRect& r) const {
    return {Scale(r.Left), Scale(r.Top), Scale(r.Left + r.Width), Scale(r.Top + r.Height)};
}

void TForm1::PlaceControls() {
    int clientWidth = 0;
    const TRoom room = Room(&clientWidth);
    for (std::size_t i = 0; i < kControlCount; ++i) {
        HWND control = controls_[i];
        if (control == nullptr) continue;
        const TSpecRect r = Placed(ControlAt(i), room, clientWidth);
        int height = Scale(r.Height);
        if (kControls[i].Kind == TControlKind::ComboBox) {
            // The field keeps the layout's height; the list drops below it.
            ::SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Scale(r.Height) - 6);
            ::SendMessageW(control, CB_SETITEMHEIGHT, 0, Scale(12));
            height += Scale(12) * 12;
        }
        ::MoveWindow(control, Scale(r.Left), Scale(r.Top), Scale(r.Width), height, TRUE);
    }
    ::InvalidateRect(hwnd_, nullptr, TRUE);
}

void TForm1::Show(int showCommand) {
    ::ShowWindow(hwnd_, showCommand);
    ::UpdateWindow(hwnd_);
    FormShow();
}

std::wstring TForm1::Title() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::wstring name = FileNameOf(path);
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1) name = name.substr(0, 1) + Lower(name.substr(1));
    return name;
}

void TForm1::ShowError(const std::wstring& message) {
    const std::u16string text =
        ErrorBoxText(std::u16string_view(reinterpret_cast<const char16_t*>(message.data()), message.size()));
    seams_.ShowError(hwnd_, Title(), std::wstring(text.begin(), text.end()));
}

void TForm1::RunCommand(const std::function<void()>& command) {
    // The one net for the commands' errors: a command stops where it fails,
    // the user is told, and the window goes on.
    try {
        command();
    } catch (const TUserError& error) {
        ShowError(error.Message());
    } catch (const std::bad_alloc&) {
        ShowError(L"メモリが足りません");
    } catch (...) {
        ShowError(L"処理を続けられないエラーが起きました");
    }
}

void TForm1::SetPaneText(TControl pane, const std::u16string& text) {
    // Set by a command: the document already holds the bytes of this text.
    settingText_ = true;
    const BOOL set = ::SetWindowTextW(Control(pane), reinterpret_cast<const wchar_t*>(text.c_str()));
    settingText_ = false;
    if (!set) throw TUserError(kTooLargeForPane);
    setTexts_[SetTextSlot(pane)] = {text.size(), HashOf(text)};
}

std::u16string TForm1::CurrentPaneText(TControl pane) {
    std::u16string text = PaneText(pane);
    const TSetText& set = setTexts_[SetTextSlot(pane)];
    if (text.size() != set.Length || HashOf(text) != set.Hash) {
        if (pane == TControl::Memo1) document_.InputEdited();
        if (pane == TControl::Memo2) document_.OutputEdited();
    }
    return text;
}

std::u16string TForm1::PaneText(TControl pane) const {
    HWND edit = Control(pane);
    const int length = ::GetWindowTextLengthW(edit);
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    const int got = ::GetWindowTextW(edit, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<std::size_t>(got));
    return text;
}

std::wstring TForm1::WidthFieldText() const {
    HWND box = Control(TControl::ComboBox1);
    const int length = ::GetWindowTextLengthW(box);
    std::wstring field(static_cast<std::size_t>(length) + 1, L'\0');
    field.resize(static_cast<std::size_t>(::GetWindowTextW(box, field.data(), length + 1)));
    return field;
}

std::wstring TForm1::SuggestedSaveName() const {
    const std::wstring& base = loadedName_.empty() ? lastName_ : loadedName_;
    const std::size_t slash = base.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : base.substr(0, slash + 1);
    // With no log loaded (typed or pasted), the Qt window's name, in the
    // folder used last.
    if (loadedName_.empty()) return folder + L"変換結果.txt";
    std::wstring stem = base.substr(folder.size());
    const std::size_t dot = stem.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) stem.resize(dot);
    std::wstring suggested = folder + stem + L"_変換.txt";
    // Never the loaded file, whatever its name was.
    while (Lower(suggested) == Lower(loadedName_)) suggested = suggested.substr(0, suggested.size() - 4) + L"_変換.txt";
    return suggested;
}

void TForm1::FormShow() {
    for (const TControl box : {TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3}) {
        const auto i = static_cast<std::size_t>(box);
        backgrounds_[i] = kOptionColour;
        ::DeleteObject(backgroundBrushes_[i]);
        backgroundBrushes_[i] = ::CreateSolidBrush(kOptionColour);
        ::InvalidateRect(Control(box), nullptr, TRUE);
    }
    ::SetWindowTextW(Control(TControl::Memo1), L"");
    ::SetWindowTextW(Control(TControl::Memo2), L"");
    for (const TControl box : {TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3})
        ::SendMessageW(Control(box), BM_SETCHECK, BST_CHECKED, 0);
    ::EnableWindow(Control(TControl::Button2), FALSE);
    ::EnableWindow(Control(TControl::Button4), FALSE);
}

void TForm1::Button1Click() {
    const std::optional<std::wstring> path = seams_.ChooseOpen(hwnd_, lastName_);
    if (!path) return;
    lastName_ = *path;
    LoadFile(*path);
}

TPaneSizes TForm1::PaneSizes(const std::u16string& input, const std::u16string& output) const {
    return {SizeOfText(input), SizeOfText(output)};
}

void TForm1::LoadFile(const std::wstring& path) {
    std::u16string text;
    TStringSink sink(text);
    // The document reads the file (wide names, long paths, no device) and
    // keeps its bytes; refused, the panes and the document stay as they were.
    const TLoadResult loaded = document_.Load(std::filesystem::path(path),
                                              PaneSizes(PaneText(TControl::Memo1), PaneText(TControl::Memo2)), sink);
    if (loaded.Status == TCommandStatus::CannotOpen) throw TUserError(LoadFailureText(loaded.File, path));
    if (!loaded.Ok()) throw TUserError(kTooLargeForPane);
    ShowNulsAsBytes(text);
    SetPaneText(TControl::Memo1, text);
    loadedName_ = FullPathName(path);
    // Damaged UTF-8 read as UTF-8: the kept bytes are said where a save is,
    // as in the Qt window.
    if (loaded.KeptBytes > 0) ShowNotice(Wide(KeptBytesNoticeText(loaded.KeptBytes)));
    ::SetFocus(Control(TControl::Button3));
}

void TForm1::LoadFileLater(const std::wstring& path) {
    ::PostMessageW(hwnd_, kLoadLater, 0, reinterpret_cast<LPARAM>(new std::wstring(path)));
}

void TForm1::Button3Click() {
    TConvertOptions options;
    options.DropTime = ::SendMessageW(Control(TControl::CheckBox1), BM_GETCHECK, 0, 0) == BST_CHECKED;
    options.ShortenNames = ::SendMessageW(Control(TControl::CheckBox2), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const std::wstring field = WidthFieldText();
    const std::optional<int> width = WidthIndexOfText(FoldedForWidth(field));
    if (!width) throw TUserError(Wide(WidthRefusalText(Utf16(field))));
    options.WidthIndex = *width;
    options.TabSeparator = ::SendMessageW(Control(TControl::CheckBox3), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const std::u16string typed = CurrentPaneText(TControl::Memo1);
    // Typed or pasted characters code page 932 lacks are kept as UTF-8, or
    // nothing is converted: never turned into "?" unasked.
    if (document_.InputTextNeeded()) {
        switch (AskBeforeLosing(typed)) {
        case TUnencodable::NoneLost:
            break;
        case TUnencodable::KeepAsUtf8:
            document_.UseEncoding(TLogEncoding{TEncoding::Utf8, false});
            break;
        case TUnencodable::Stop:
            return;
        }
    }
    std::u16string text;
    TStringSink sink(text);
    const TConvertOutcome outcome = document_.Convert(options, document_.InputTextNeeded() ? typed : std::u16string(),
                                                      PaneSizes(typed, PaneText(TControl::Memo2)), sink);
    if (!outcome.Ok()) throw TUserError(kOutputTooLarge);
    ShowNulsAsBytes(text);
    SetPaneText(TControl::Memo2, text);
    if (outcome.NoData) return;
    if (!text.empty()) {
        ::EnableWindow(Control(TControl::Button2), TRUE);
        ::EnableWindow(Control(TControl::Button4), TRUE);
    }
}

void TForm1::Button2Click() {
    // In the encoding of the file last loaded: the conversion's own bytes,
    // while the pane is as Convert left it and they are in that encoding.
    const std::u16string typed = CurrentPaneText(TControl::Memo2);
    // Asked before the name: characters typed into the output that code
    // page 932 lacks are saved as UTF-8, or nothing is saved.
    std::optional<TLogEncoding> as;
    if (document_.OutputTextNeeded()) {
        switch (AskBeforeLosing(typed)) {
        case TUnencodable::NoneLost:
            break;
        case TUnencodable::KeepAsUtf8:
            as = TLogEncoding{TEncoding::Utf8, false};
            break;
        case TUnencodable::Stop:
            return;
        }
    }
    const std::optional<std::wstring> path = seams_.ChooseSave(hwnd_, SuggestedSaveName());
    if (!path) return;
    lastName_ = *path;
    // Under the save contract of files/, as the Qt window saves: on failure
    // the old file keeps every byte.
    const TSaveResult saved =
        document_.Save(std::filesystem::path(*path), document_.OutputTextNeeded() ? typed : std::u16string(), as);
    if (!saved.Ok()) throw TUserError(SaveFailureText(saved.File, *path));
    // The panes stay as they are, as in the Qt window: the person may save
    // again elsewhere or copy the output, and the confirmation says the
    // file is written.
    ShowSaveNotice(*path);
}

TForm1::TUnencodable TForm1::AskBeforeLosing(const std::u16string& text) {
    if (document_.Encoding().Encoding != TEncoding::Cp932) return TUnencodable::NoneLost;
    const std::size_t lost = CountNotInCp932(text);
    if (lost == 0) return TUnencodable::NoneLost;
    const TQuestion question{Title(), Wide(KeepAsUtf8Question(lost)), {Wide(kKeepAsUtf8Button), Wide(kStopButton)}};
    return seams_.Ask(hwnd_, question) == 0 ? TUnencodable::KeepAsUtf8 : TUnencodable::Stop;
}

void TForm1::ShowSaveNotice(const std::wstring& path) { ShowNotice(Wide(SavedNoticeText(Utf16(FileNameOf(path))))); }

void TForm1::ShowNotice(std::wstring notice) {
    saveNotice_ = std::move(notice);
    const RECT area = NoticeArea();
    ::InvalidateRect(hwnd_, &area, FALSE);
    ::SetTimer(hwnd_, kSaveNoticeTimer, kSaveNoticeMs, nullptr);
}

RECT TForm1::NoticeArea() const { return Scaled(PlacedRect(kSaveNoticeRect, Room())); }

bool TForm1::PasteFits() {
    std::u16string pasted;
    if (!::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(hwnd_)) return true;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const char16_t*>(::GlobalLock(data))) {
            // The pane takes the text up to its first NUL.
            const std::size_t limit = ::GlobalSize(data) / sizeof(char16_t);
            std::size_t length = 0;
            while (length < limit && units[length] != u'\0') ++length;
            pasted.assign(units, length);
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return document_.PasteFits(pasted, PaneSizes(PaneText(TControl::Memo1), PaneText(TControl::Memo2)));
}

LRESULT CALLBACK TForm1::CheckedPaste(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form) {
    // Ctrl+V, Shift+Insert and the context menu all send WM_PASTE.
    if (message == WM_PASTE) {
        auto& self = *reinterpret_cast<TForm1*>(form);
        // Not measured (out of memory, told already): not pasted either.
        std::optional<bool> fits;
        self.RunCommand([&] { fits = self.PasteFits(); });
        if (!fits) return 0;
        if (!*fits) {
            self.ShowError(kPasteTooLarge);
            return 0;
        }
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

void TForm1::Button4Click() {
    HWND pane = Control(TControl::Memo2);
    ::SetFocus(pane);
    // Anchor at the start, caret at the end, scrolled to show it.
    ::SendMessageW(pane, EM_SETSEL, 0, -1);
    ::SendMessageW(pane, EM_SCROLLCARET, 0, 0);
}

void TForm1::Button6Click() {
    // Emptied as one edit of the pane, so that Ctrl+Z in it brings the text
    // back; the focus goes where the next log is pasted or Ctrl+Z pressed.
    HWND pane = Control(TControl::Memo1);
    ::SendMessageW(pane, EM_SETSEL, 0, -1);
    ::SendMessageW(pane, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    ::SetFocus(pane);
}

bool TForm1::TranslateCommandKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || hwnd_ == nullptr || ::GetKeyState(VK_CONTROL) >= 0) return false;
    if (message.hwnd != hwnd_ && !::IsChild(hwnd_, message.hwnd)) return false;
    TControl button;
    switch (message.wParam) {
    case 'O':
        button = TControl::Button1;
        break;
    case 'S':
        button = TControl::Button2;
        break;
    case VK_RETURN:  // either Enter key
        button = TControl::Button3;
        break;
    default:
        return false;
    }
    // A disabled button stays unpressed, as it does for a click.
    if (::IsWindowEnabled(Control(button))) ::SendMessageW(Control(button), BM_CLICK, 0, 0);
    return true;
}

void TForm1::Command(int id, int code) {
    const int index = id - kFirstControlId;
    if (index < 0 || index >= static_cast<int>(kControlCount)) return;
    const TControl control = ControlAt(static_cast<std::size_t>(index));
    if (code == EN_CHANGE && !settingText_) {
        // Typed, pasted, cut or cleared: the kept bytes no longer match.
        if (control == TControl::Memo1) document_.InputEdited();
        if (control == TControl::Memo2) document_.OutputEdited();
        return;
    }
    if (code != BN_CLICKED) return;
    switch (control) {
    case TControl::Button1:
        RunCommand([this] { Button1Click(); });
        break;
    case TControl::Button3:
        RunCommand([this] { Button3Click(); });
        break;
    case TControl::Button2:
        RunCommand([this] { Button2Click(); });
        break;
    case TControl::Button4:
        RunCommand([this] { Button4Click(); });
        break;
    case TControl::Button6:
        RunCommand([this] { Button6Click(); });
        break;
    default:
        break;
    }
}

void TForm1::DropFiles(HDROP drop) {
    // The first file dropped is loaded, as Load loads it.
    const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path;
    if (length != 0 && length != 0xFFFFFFFF) {
        path.resize(length + 1);
        path.resize(::DragQueryFileW(drop, 0, path.data(), length + 1));
    }
    ::DragFinish(drop);
    if (!path.empty()) LoadFileLater(path);
}

void TForm1::Paint(HDC dc, const RECT& client) {
    // Drawn off screen and copied at once: the picture under the labels
    // never flickers.
    const int width = client.right - client.left, height = client.bottom - client.top;
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP canvas = ::CreateCompatibleBitmap(dc, std::max(width, 1), std::max(height, 1));
    HGDIOBJ oldCanvas = ::SelectObject(memory, canvas);
    HBRUSH formBrush = ::CreateSolidBrush(ColourOf(kForm.Colour, RGB(192, 192, 192)));
    ::FillRect(memory, &client, formBrush);
    ::DeleteObject(formBrush);
    ::SetBkMode(memory, TRANSPARENT);
    int clientWidth = 0;
    const TRoom room = Room(&clientWidth);
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const TControlSpec& stored = kControls[i];
        RECT r = Scaled(Placed(ControlAt(i), room, clientWidth));
        switch (stored.Kind) {
        case TControlKind::Picture:
            // Aligned to the top edge: it spans the client width.
            r.right = width;
            if (picture_ != nullptr) {
                HDC source = ::CreateCompatibleDC(dc);
                HGDIOBJ old = ::SelectObject(source, picture_);
                ::SetStretchBltMode(memory, HALFTONE);
                ::SetBrushOrgEx(memory, 0, 0, nullptr);
                ::StretchBlt(memory, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, pictureSize_.cx,
                             pictureSize_.cy, SRCCOPY);
                ::SelectObject(source, old);
                ::DeleteDC(source);
            }
            break;
        case TControlKind::Bevel:
            ::DrawEdge(memory, &r, EDGE_ETCHED, BF_RECT);
            break;
        case TControlKind::Label: {
            HGDIOBJ old = ::SelectObject(memory, fonts_.Get(ControlAt(i)));
            ::SetTextColor(memory, ColourOf(stored.TextColour, ::GetSysColor(COLOR_WINDOWTEXT)));
            ::DrawTextW(memory, stored.Text, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
            ::SelectObject(memory, old);
            break;
        }
        default:
            break;
        }
    }
    if (!saveNotice_.empty()) {
        // In the labels' font and colour, its middle left out when the name
        // is too long for the room.
        RECT area = NoticeArea();
        HGDIOBJ old = ::SelectObject(memory, fonts_.Get(TControl::Label1));
        ::SetTextColor(memory, ::GetSysColor(COLOR_WINDOWTEXT));
        ::DrawTextW(memory, saveNotice_.c_str(), -1, &area,
                    DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS);
        ::SelectObject(memory, old);
    }
    ::BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, oldCanvas);
    ::DeleteObject(canvas);
    ::DeleteDC(memory);
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TForm1*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY && form != nullptr) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        form->hwnd_ = nullptr;
        form = nullptr;
    }
    if (form == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // The check boxes' own background colour.
        const auto control = reinterpret_cast<HWND>(lParam);
        for (std::size_t i = 0; i < kControlCount; ++i) {
            if (controls_[i] != control || kControls[i].Kind != TControlKind::CheckBox) continue;
            const auto dc = reinterpret_cast<HDC>(wParam);
            ::SetBkColor(dc, backgrounds_[i]);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(backgroundBrushes_[i]);
        }
        break;
    }
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(hwnd_, &paint);
        RECT client;
        ::GetClientRect(hwnd_, &client);
        Paint(dc, client);
        ::EndPaint(hwnd_, &paint);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT client;
        ::GetClientRect(hwnd_, &client);
        Paint(reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ApplyLayout();
        ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DROPFILES:
        DropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) PlaceControls();
        return 0;
    case WM_GETMINMAXINFO: {
        // No smaller than the panes keep a usable size.
        const SIZE extra = FrameExtra();
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = {Scale(SmallestClient().Width) + extra.cx, Scale(SmallestClient().Height) + extra.cy};
        return 0;
    }
    case WM_TIMER:
        if (wParam == kSaveNoticeTimer) {
            ::KillTimer(hwnd_, kSaveNoticeTimer);
            saveNotice_.clear();
            const RECT area = NoticeArea();
            ::InvalidateRect(hwnd_, &area, FALSE);
            return 0;
        }
        break;
    case kLoadLater: {
        std::unique_ptr<std::wstring> path(reinterpret_cast<std::wstring*>(lParam));
        RunCommand([&] { LoadFile(*path); });
        return 0;
    }
    case WM_CLOSE:
        ::DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        if (EndsProgram) ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}
