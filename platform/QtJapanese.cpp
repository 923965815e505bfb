/*
 * Answers Qt's requests for Japanese interface texts from a table compiled into the program. Qt
 * passes translate() a class name and an English text; the table is searched from the top, and the
 * first row matching both gives the Japanese, decoded from UTF-8. The table is constant and
 * nothing is remembered between calls, so a lookup depends on its arguments alone. A text without
 * a row gives a null string.
 */
#include "platform/QtJapanese.h"

#include <cstring>
#include <iterator>

namespace {

// Class and English together are the key, so the same English used by two classes needs a row for
// each: "Select All" stands under both QLineEdit and QWidgetTextControl. The pointers refer to
// string literals, which live as long as the program.
struct TQtText {
    // Compared by content with strcmp, so it must be spelled exactly as Qt passes it, capitals
    // included.
    const char* Context;
    // Must match to the byte, with "&" marks, line breaks and trailing spaces: "Open" and "&Open"
    // are two rows, and "Show " is found only with its space.
    const char* Source;
    // Must be UTF-8, as translate() decodes it so. A "%1" in the English has to stay in the
    // Japanese, since Qt puts the file's name there afterwards.
    const char* Japanese;
};

// Each text as Qt 6.4 asks for it: its class (the context) and its English.
// Keyboard marks follow the Japanese habit of a letter in brackets.
constexpr TQtText kTexts[] = {
    // Laid out left to right.
    {"QGuiApplication", "QT_LAYOUT_DIRECTION", "LTR"},

    // The buttons of message boxes and dialogs.
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Cancel", "キャンセル"},
    {"QPlatformTheme", "Open", "開く"},
    {"QPlatformTheme", "Save", "保存"},
    {"QPlatformTheme", "Close", "閉じる"},
    {"QPlatformTheme", "&Yes", "はい(&Y)"},
    {"QPlatformTheme", "&No", "いいえ(&N)"},

    // The file dialog.
    {"QFileDialog", "Look in:", "場所:"},
    {"QFileDialog", "File &name:", "ファイル名(&N):"},
    {"QFileDialog", "Files of type:", "ファイルの種類:"},
    {"QFileDialog", "Open", "開く"},
    {"QFileDialog", "&Open", "開く(&O)"},
    {"QFileDialog", "&Save", "保存(&S)"},
    // The folder dialog of several logs converted at once.
    {"QFileDialog", "&Choose", "選択(&C)"},
    {"QFileDialog", "Directory:", "ディレクトリ:"},
    {"QFileDialog", "Save As", "名前を付けて保存"},
    {"QFileDialog", "Back", "戻る"},
    {"QFileDialog", "Go back", "前の場所に戻る"},
    {"QFileDialog", "Forward", "進む"},
    {"QFileDialog", "Go forward", "次の場所に進む"},
    {"QFileDialog", "Parent Directory", "親フォルダ"},
    {"QFileDialog", "Go to the parent directory", "親フォルダに移動"},
    {"QFileDialog", "Create New Folder", "新しいフォルダを作成"},
    {"QFileDialog", "Create a New Folder", "新しいフォルダを作成します"},
    {"QFileDialog", "List View", "一覧"},
    {"QFileDialog", "Change to list view mode", "一覧表示に切り替え"},
    {"QFileDialog", "Detail View", "詳細"},
    {"QFileDialog", "Change to detail view mode", "詳細表示に切り替え"},
    {"QFileDialog", "Sidebar", "サイドバー"},
    {"QFileDialog", "List of places and bookmarks", "場所とブックマークの一覧"},
    {"QFileDialog", "Files", "ファイル"},
    {"QFileDialog", "All Files (*)", "すべてのファイル (*)"},
    {"QFileDialog", "&Rename", "名前の変更(&R)"},
    {"QFileDialog", "&Delete", "削除(&D)"},
    {"QFileDialog", "Show &hidden files", "隠しファイルを表示(&H)"},
    {"QFileDialog", "&New Folder", "新しいフォルダ(&N)"},
    {"QFileDialog", "New Folder", "新しいフォルダ"},
    {"QFileDialog", "Recent Places", "最近の場所"},
    // Put before a column's title in the list's header menu.
    {"QFileDialog", "Show ", "表示: "},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 は既にあります。\n置き換えますか?"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "'%1' を削除しますか?"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "'%1' は書き込み禁止です。\nそれでも削除しますか?"},
    {"QFileDialog", "Could not delete directory.", "フォルダを削除できませんでした。"},
    {"QSidebar", "Remove", "削除"},
    {"QFileSystemModel", "Name", "名前"},
    {"QFileSystemModel", "Size", "サイズ"},
    {"QFileSystemModel", "Type", "タイプ"},
    {"QFileSystemModel", "Date Modified", "更新日"},
    {"QFileSystemModel", "Computer", "コンピューター"},
    {"QAbstractFileIconProvider", "Drive", "ドライブ"},
    {"QAbstractFileIconProvider", "Folder", "フォルダ"},
    {"QAbstractFileIconProvider", "Unknown", "不明"},

    // The context menus of text fields and panes.
    {"QLineEdit", "&Undo", "元に戻す(&U)"},
    {"QLineEdit", "&Redo", "やり直す(&R)"},
    {"QLineEdit", "Cu&t", "切り取り(&T)"},
    {"QLineEdit", "&Copy", "コピー(&C)"},
    {"QLineEdit", "&Paste", "貼り付け(&P)"},
    {"QLineEdit", "Delete", "削除"},
    {"QLineEdit", "Select All", "すべて選択"},
    {"QWidgetTextControl", "&Undo", "元に戻す(&U)"},
    {"QWidgetTextControl", "&Redo", "やり直す(&R)"},
    {"QWidgetTextControl", "Cu&t", "切り取り(&T)"},
    {"QWidgetTextControl", "&Copy", "コピー(&C)"},
    {"QWidgetTextControl", "Copy &Link Location", "リンクの場所をコピー(&L)"},
    {"QWidgetTextControl", "&Paste", "貼り付け(&P)"},
    {"QWidgetTextControl", "Delete", "削除"},
    {"QWidgetTextControl", "Select All", "すべて選択"},
};

}  // namespace

// The last two parameters are unnamed because the rows do not depend on them: a text has one
// Japanese form whatever the count.
QString TQtJapanese::translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                               int /*n*/) const {
    // strcmp must not be given a null pointer, so a missing key counts as not found.
    if (context == nullptr || sourceText == nullptr) return {};
    // The first match wins, so a second row with the same key would not be reached.
    for (const TQtText& text : kTexts)
        if (std::strcmp(text.Context, context) == 0 && std::strcmp(text.Source, sourceText) == 0)
            return QString::fromUtf8(text.Japanese);
    // A null string, not merely an empty one: Qt takes null as "no translation" and looks further,
    // but would show an empty text as a blank.
    return {};
}
