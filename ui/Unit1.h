// The main window of the log editor.
//
// The window (TForm1, laid out in Unit1.ui) holds the input pane Memo1, the
// output pane Memo2 (both TMemo), the options and five command buttons. Its
// handlers move text along one road: a file's bytes become Memo1's text
// (files: FileAccess; platform: PaneText), decoded from the encoding found in
// them (code page 932 or UTF-8), which Memo1 remembers until the next file is
// loaded; those bytes, or Memo1's text encoded once it has been edited, and
// the options go through the conversion engine in that encoding
// (PaneConversion over conversion/: the same rules as ConvertLog and the
// command line); the output becomes Memo2's text and its bytes are what Save
// writes, in that encoding, unless Memo2 is edited. PaneLimit refuses a command the window
// could not hold in memory before it starts. Reading, decoding, converting,
// encoding and writing run off the GUI thread (BusyWork) while the window
// repaints under a busy cursor; only the panes' update is on the GUI thread.
// Handlers catch nothing: an error they throw reaches the error box of
// TApplication (platform), and the program goes on.
#pragma once

#include <QTimer>
#include <QWidget>

#include <optional>
#include <memory>
#include <string>
#include <string_view>

#include "FileDialog.h"
#include "Memo.h"
#include "PaneConversion.h"
#include "PaneLimit.h"
#include "PaneRoom.h"
#include "ui_Unit1.h"

class QComboBox;
class QLabel;
class QMimeData;
class QResizeEvent;
class QShowEvent;

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // The file-choice dialog of Load and Save (not a widget of the layout).
    TOpenDialog OpenDialog1{this};

    void Button1Click();  // Load: a file into Memo1
    // Load's work once a file is chosen (also for a file given otherwise).
    void LoadFile(const QString& path);
    void FormShow();      // the start-up state of the options and panes
    void Button3Click();  // Convert: Memo1 and the options into Memo2
    void Button2Click();  // Save: Memo2 into a file
    void Button4Click();  // Select all of Memo2, for Ctrl+C
    void Button6Click();  // Clear input: Memo1

    // Loads a file given on the command line or dropped on the window as Load
    // does, from the event loop, so that an error reaches the error box as a
    // command's does and the window goes on.
    void LoadFileLater(const QString& path);

    // What the panes hold now, for the memory model of the commands.
    TWindowMemory Memory() const;

    // After a save: names the saved file for a few seconds.
    QLabel* SaveNotice = nullptr;

protected:
    // A file dropped on the window or on a pane is loaded; dropped text is
    // left to the pane, which inserts it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowSaveNotice(const QString& path);
    // Opens no larger than the screen's free area, the panes shrinking first.
    void FitToScreen();

    // The file loaded last, whose name the save dialog's suggestion is made
    // from; empty before any.
    QString loadedPath_;
    QTimer noticeTimer_;
    // The stored layout, stretched for other sizes of the window.
    std::unique_ptr<TPaneRoom> room_;
};

// The one main window, created at start-up.
extern TForm1* Form1;

// The index of the entry whose text the combo box's field shows, -1 when the
// typed text matches no entry (the field, not the last list choice, is what
// the user sees as chosen).
int ShownEntryIndex(const QComboBox& box);

// The file a drag carries, if it carries one: the first local file among
// its URLs.
std::optional<QString> DraggedFile(const QMimeData* data);

// Applies the layout's "fontPixelSize" properties: the layout gives font sizes
// in pixels, which Designer's font property cannot hold.
void ApplyPixelFontSizes(QWidget& form);

// The labels keep their stored places and sizes, which were made for the
// original fonts; where a stand-in font would draw a text beyond its label,
// the label's font is made a few pixels smaller until nothing is cut off.
void FitLabelTexts(QWidget& form);

// A file's bytes for a pane. Throws TError with the user's message when the
// file cannot be read or is larger than Load reads at all.
std::shared_ptr<const std::string> ReadPaneFile(const QString& path);

// Writes a pane's bytes (in the log's encoding, CR LF breaks) to a file
// under the save contract of FileAccess, after the UTF-8 byte-order mark when
// byteOrderMark is set: on failure the old file keeps every byte. Anything
// but a regular file at the name is refused. Throws TError with the user's
// message on failure.
void SavePaneFile(const QString& path, std::string_view bytes, bool byteOrderMark = false);

// A loaded file as Memo1 holds it: its text, the bytes it was decoded from
// (the file's bytes without a byte-order mark) and the file's encoding.
struct TPaneText {
    QString Text;
    std::shared_ptr<const std::string> Bytes;
    TFileEncoding Encoding;
};

// Finds a loaded file's encoding and decodes it for Memo1. Throws TError,
// with the message that says what to do instead, when the window would not
// fit in memory with it.
TPaneText PaneTextOfFile(std::shared_ptr<const std::string> bytes, const TWindowMemory& window);

// The input of a conversion and its output's size, known before it is built.
struct TConvertInput {
    std::shared_ptr<const std::string> Bytes;
    TOutputSize Size;
};

// Takes Memo1's kept bytes, or encodes its typed text in options.Encoding
// when there are none, and counts the output. Throws TError, with the message that says what to
// do instead, when the window would not fit in memory with the output.
TConvertInput PrepareConversion(std::shared_ptr<const std::string> kept, const QString& typed,
                                const TConvertOptions& options, const TWindowMemory& window);

// The message refusing a paste into Memo1 that would not fit in memory, or
// an empty string when it fits.
QString PasteRefusal(const QString& pasted, const TWindowMemory& window);

// Decodes a JPEG picture from a file or resource. Throws std::runtime_error
// when it cannot be read or decoded.
QPixmap LoadJpegPicture(const QString& path);
