// The main window of the log editor.
//
// The window (TForm1, laid out in Unit1.ui) holds the input pane Memo1, the
// output pane Memo2, the options and five command buttons. Its handlers move
// text along one road: a file's code page 932 bytes become Memo1's text
// (platform: TextFile, PaneText), Memo1's text as code page 932 bytes and the
// options go through the conversion engine (conversion: the same rules as
// ConvertLog and the command line), the output becomes Memo2's text, and
// Memo2's text is written back as code page 932 bytes. Handlers catch nothing: an error they
// throw reaches the error box of TApplication (platform), and the program
// goes on.
#pragma once

#include <QWidget>

#include <optional>

#include "FileDialog.h"
#include "ui_Unit1.h"

class QComboBox;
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
    void FormShow();      // the start-up state of the options and panes
    void Button3Click();  // Convert: Memo1 and the options into Memo2
    void Button2Click();  // Save: Memo2 into a file
    void Button4Click();  // Select all of Memo2, for Ctrl+C
    void Button6Click();  // Clear input: Memo1

    // Load's work once a file is chosen: the file into Memo1, the focus to
    // Convert. Throws TError with the user's message, as Load does.
    void LoadFile(const QString& path);

    // Loads a file given on the command line or dropped on the window as Load
    // does, from the event loop, so that an error reaches the error box as a
    // command's does and the window goes on.
    void LoadFileLater(const QString& path);

protected:
    // A file dropped on the window or on a pane is loaded; dropped text is
    // left to the pane, which inserts it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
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

// The labels keep their stored sizes, which were made for the original fonts;
// where a stand-in font draws a text wider than its label, the label's font is
// condensed until the text fits instead of being cut off.
void FitLabelTexts(QWidget& form);

// A file's text for a pane. Throws TError with the user's message when the
// file cannot be read or is too large for a pane.
QString ReadPaneFile(const QString& path);

// Writes a pane's text to a file as code page 932 with CR LF breaks, replacing
// the old file only when every byte was written. Throws TError with the
// user's message on failure.
void SavePaneFile(const QString& path, const QString& text);

// Decodes a JPEG picture from a file or resource. Throws std::runtime_error
// when it cannot be read or decoded.
QPixmap LoadJpegPicture(const QString& path);
