// TForm1's commands: Load, Convert, Save, Select all and Clear, the command
// keys and a dropped file. Each reads the controls, calls one operation of the
// document and writes the controls. Load, Convert and Save are busy from
// start to end (BusyWork.h): the document's work runs off the window's
// thread on a copy of the document, which replaces it once the work has
// ended, so that a command abandoned part way changes nothing.
#include "win32/Unit1.h"

#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <optional>

#include "document/BusyWords.h"
#include "document/WindowRules.h"
#include "win32/BusyWork.h"
#include "win32/FormParts.h"
#include "win32/WinFiles.h"

using namespace form_parts;

namespace {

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

// A command's copy of the document and the text it gives the pane, owned by
// the work so that abandoned work can run on after the command.
struct TDocumentWork {
    explicit TDocumentWork(const TDocument& document) : Document(document) {}
    TDocument Document;
    std::u16string Text;
    // The lines of a text kept as bytes (a big pane), indexed off the
    // window's thread too.
    std::shared_ptr<const TTextLines> Lines;
};

}  // namespace

HFONT TForm1::BusyFont() const {
    return reinterpret_cast<HFONT>(::SendMessageW(Control(TControl::Button1), WM_GETFONT, 0, 0));
}

std::wstring TForm1::SuggestedSaveName() const {
    const std::wstring& base = loadedName_.empty() ? lastName_ : loadedName_;
    const std::size_t slash = base.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : base.substr(0, slash + 1);
    // With no log loaded (typed or pasted), in the folder used last.
    const std::wstring name = loadedName_.empty() ? std::wstring() : base.substr(folder.size());
    const std::u16string suggested =
        SuggestedSaveFileName({reinterpret_cast<const char16_t*>(name.data()), name.size()});
    return folder + std::wstring(suggested.begin(), suggested.end());
}

void TForm1::Button1Click() {
    std::optional<std::vector<std::wstring>> paths;
    if (seams_.ChooseOpenFiles) {
        paths = seams_.ChooseOpenFiles(hwnd_, lastName_);
    } else if (std::optional<std::wstring> one = seams_.ChooseOpen(hwnd_, lastName_)) {
        paths = std::vector<std::wstring>{std::move(*one)};
    }
    if (!paths || paths->empty()) return;
    lastName_ = paths->front();
    if (paths->size() > 1) return ConvertFilesIntoFolder(*paths);
    LoadFile(paths->front());
}

void TForm1::LoadFile(const std::wstring& path) {
    const TBusySpan busy(hwnd_, BusyFont(), kLoadingWords);
    const TPaneSizes panes = PaneSizes(PaneText(TControl::Memo1), PaneText(TControl::Memo2));
    // The document reads the file (wide names, long paths, no device) and
    // keeps its bytes; refused or abandoned, the panes and the document stay
    // as they were.
    const auto work = std::make_shared<TDocumentWork>(document_);
    const TLoadResult loaded = RunBusy([work, file = std::filesystem::path(path), panes] {
        TStringSink sink(work->Text);
        const TLoadResult result = work->Document.Load(file, panes, sink);
        if (result.Kept)
            work->Lines = std::make_shared<const TTextLines>(
                TTextLines::Of(work->Document.InputBytes(), EngineEncoding(work->Document.Encoding().Encoding)));
        else if (result.Ok())
            ShowNulsAsBytes(work->Text);
        return result;
    });
    if (loaded.Status == TCommandStatus::CannotOpen) throw TUserError(LoadFailureText(loaded.File, path));
    if (!loaded.Ok()) throw TUserError(Wide(kTooLargeForPane));
    document_ = std::move(work->Document);
    if (loaded.Kept) {
        ShowKept(TControl::Memo1, work->Lines);
    } else {
        ShowLaidOut(TControl::Memo1);
        SetPaneText(TControl::Memo1, work->Text);
    }
    loadedName_ = FullPathName(path);
    // Damaged UTF-8 read as UTF-8: the kept bytes are said where a save is,
    // as in the Qt window.
    if (loaded.KeptBytes > 0) ShowNotice(Wide(KeptBytesNoticeText(loaded.KeptBytes)));
    ::SetFocus(Control(TControl::Button3));
}

void TForm1::LoadFileLater(const std::wstring& path) {
    ::PostMessageW(hwnd_, kLoadLater, 0, reinterpret_cast<LPARAM>(new std::wstring(path)));
}

void TForm1::ConvertFilesLater(const std::vector<std::wstring>& paths) {
    ::PostMessageW(hwnd_, kConvertFilesLater, 0, reinterpret_cast<LPARAM>(new std::vector<std::wstring>(paths)));
}

TConvertOptions TForm1::OptionsOfControls() const {
    TConvertOptions options;
    options.DropTime = ::SendMessageW(Control(TControl::CheckBox1), BM_GETCHECK, 0, 0) == BST_CHECKED;
    options.ShortenNames = ::SendMessageW(Control(TControl::CheckBox2), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const std::wstring field = WidthFieldText();
    const std::optional<int> width = WidthIndexOfText(FoldedForWidth(field));
    if (!width) throw TUserError(Wide(WidthRefusalText(Utf16(field))));
    options.WidthIndex = *width;
    options.TabSeparator = ::SendMessageW(Control(TControl::CheckBox3), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return options;
}

void TForm1::Button3Click() {
    const TConvertOptions options = OptionsOfControls();
    // A big pane's text cannot be edited: its kept bytes are converted and
    // no pane is read back.
    const std::u16string typed = ShowsKept(TControl::Memo1) ? std::u16string() : CurrentPaneText(TControl::Memo1);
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
    const TBusySpan busy(hwnd_, BusyFont(), kConvertingWords);
    const TPaneSizes panes =
        PaneSizes(typed, ShowsKept(TControl::Memo2) ? std::u16string() : PaneText(TControl::Memo2));
    const auto work = std::make_shared<TDocumentWork>(document_);
    const TConvertOutcome outcome =
        RunBusy([work, options, typed = work->Document.InputTextNeeded() ? typed : std::u16string(), panes] {
            TStringSink sink(work->Text);
            const TConvertOutcome result = work->Document.Convert(options, typed, panes, sink);
            if (result.Kept)
                work->Lines = std::make_shared<const TTextLines>(
                    TTextLines::Of(work->Document.OutputBytes(), EngineEncoding(work->Document.OutputEncoding())));
            else if (result.Ok())
                ShowNulsAsBytes(work->Text);
            return result;
        });
    if (!outcome.Ok()) throw TUserError(Wide(kOutputTooLarge));
    document_ = std::move(work->Document);
    if (outcome.Kept) {
        ShowKept(TControl::Memo2, work->Lines);
    } else {
        ShowLaidOut(TControl::Memo2);
        SetPaneText(TControl::Memo2, work->Text);
    }
    if (outcome.NoData) return;
    if (outcome.Kept ? outcome.Lines > 0 : !work->Text.empty()) {
        ::EnableWindow(Control(TControl::Button2), TRUE);
        ::EnableWindow(Control(TControl::Button4), TRUE);
    }
}

void TForm1::Button2Click() {
    // In the encoding of the file last loaded: the conversion's own bytes,
    // while the pane is as Convert left it and they are in that encoding.
    // A big pane's text is the kept bytes' own, read only when they are in
    // another encoding than the document's.
    const std::u16string typed = !ShowsKept(TControl::Memo2)    ? CurrentPaneText(TControl::Memo2)
                                 : document_.OutputTextNeeded() ? Utf16(BigPane(TControl::Memo2).WholeText())
                                                                : std::u16string();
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
    const TBusySpan busy(hwnd_, BusyFont(), kSavingWords);
    // Under the save contract of files/, as the Qt window saves: on failure
    // the old file keeps every byte. Once the file is being written the save
    // runs to its end (closing the window waits for it): stopped part way,
    // it would leave the old file replaced by nothing the person asked for.
    const auto document = std::make_shared<const TDocument>(document_);
    auto saved = std::make_shared<TSaveResult>();
    RunBusyStoppable([document, saved, file = std::filesystem::path(*path),
                      text = document_.OutputTextNeeded() ? typed : std::u16string(), as](const TStopFlag& stop) {
        if (stop) throw TCommandAbandoned();
        *saved = document->Save(file, text, as);
    });
    if (!saved->Ok()) throw TUserError(SaveFailureText(saved->File, *path));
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

void TForm1::Button4Click() {
    if (ShowsKept(TControl::Memo2)) {
        TWinBigPane& big = BigPane(TControl::Memo2);
        ::SetFocus(big.Handle());
        return big.SelectAll();
    }
    HWND pane = Control(TControl::Memo2);
    ::SetFocus(pane);
    // Anchor at the start, caret at the end, scrolled to show it.
    ::SendMessageW(pane, EM_SETSEL, 0, -1);
    ::SendMessageW(pane, EM_SCROLLCARET, 0, 0);
}

void TForm1::Button6Click() {
    // Emptied as one edit of the pane, so that Ctrl+Z in it brings the text
    // back; the focus goes where the next log is pasted or Ctrl+Z pressed.
    // A big text cannot be edited, so its clearing cannot be undone either:
    // the file is still there to load again.
    if (ShowsKept(TControl::Memo1)) {
        ShowLaidOut(TControl::Memo1);
        document_.InputEdited();
        ::SetFocus(Control(TControl::Memo1));
        return;
    }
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
    // One command at a time: a click sent while one runs is dropped, as
    // the input the busy window discards.
    if (WindowBusy()) return;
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
    // One file dropped is loaded, as Load loads it; several go into a folder.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::wstring> paths;
    for (UINT i = 0; i < count; ++i) {
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0 || length == 0xFFFFFFFF) continue;
        std::wstring path(length + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), length + 1));
        if (!path.empty()) paths.push_back(std::move(path));
    }
    ::DragFinish(drop);
    if (paths.size() > 1)
        ConvertFilesLater(paths);
    else if (!paths.empty())
        LoadFileLater(paths.front());
}
