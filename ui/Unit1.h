// The main window of the log editor: a view over the document it works on.
//
// The window (TForm1, laid out in Unit1.ui) holds the input pane Memo1, the
// output pane Memo2 (both TMemo), the options and five command buttons. The
// state the commands work on lives in the toolkit-free document (document/:
// TDocument): the loaded file's bytes, its encoding and byte-order mark, the
// converted output's bytes and whether each pane was edited since, with the
// rules of Load, Convert and Save and the memory model that refuses a
// command the window could not hold. The panes hold only the text shown; a
// text too large to lay out is kept as bytes only and shown, read-only, by
// the big pane that covers its TMemo (BigPane.h).
// A handler opens a dialog, reads the options, calls the document once and
// shows the text it made; a file's path goes down through the document to
// files/, encoding/ and conversion/, and a status comes back, which the
// window turns into its message. The document's work runs off the GUI
// thread (BusyWork) while the window repaints under a busy cursor. Handlers
// catch nothing: an error they throw reaches the error box of TApplication
// (platform), and the program goes on.
#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

#include "document/Document.h"
#include "platform/FileDialog.h"
#include "ui/Memo.h"
#include "ui/PaneRoom.h"
#include "ui/ui_Unit1.h"

class TFindBar;
class QLabel;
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

    // Several logs chosen in Load's dialog or dropped at once: converted
    // with the window's options into a folder the person chooses
    // (Unit1Folder.cpp). The panes and the document stay as they are.
    void ConvertFilesIntoFolder(const QStringList& paths);

    // Loads a file given on the command line or dropped on the window as Load
    // does, from the event loop, so that an error reaches the error box as a
    // command's does and the window goes on.
    void LoadFileLater(const QString& path);
    // The same for several files dropped at once (ConvertFilesIntoFolder).
    void ConvertFilesLater(const QStringList& paths);

    // What the panes hold now, for the memory model of the commands.
    TPaneSizes PaneSizes() const;

    // The document the commands work on.
    const TDocument& Document() const { return document_; }

    // After a save: names the saved file for a few seconds.
    QLabel* SaveNotice = nullptr;

    // Find and go to line (Ctrl+F, Ctrl+G), in the pane focused last.
    TFindBar* FindBar1 = nullptr;
    // The caret's line and column under each pane.
    QLabel* CaretPlace1 = nullptr;
    QLabel* CaretPlace2 = nullptr;

protected:
    // A file dropped on the window or on a pane is loaded; dropped text is
    // left to the pane, which inserts it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TDocument document_;

    // The options as the controls set them; a width the box cannot mean
    // is refused (TError).
    TConvertOptions OptionsOfControls() const;

    void ShowSaveNotice(const QString& path);
    // A line in the notice's place for a while, the file's full name as its tip.
    void ShowNotice(const QString& notice, const QString& path);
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
