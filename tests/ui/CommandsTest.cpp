// The five commands, driven through the real buttons with a chooser in place
// of the person at the file dialog and a recorder in place of the error box.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>

#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <string>

#include "conversion/ConvertLog.h"
#include "conversion/LineSplit.h"
#include "tests/support/CaseName.h"
#include "tests/support/PaneBytes.h"
#include "tests/support/Sjis.h"
#include "tests/support/TestFilesQt.h"
#include "tests/ui/WindowFixture.h"

namespace {

// A test that changes the working folder gets the old one back when it ends,
// however it ends, so the tests after it resolve names as before.
class WorkingFolderKept {
public:
    // The folder is read when the object is built, so it must exist before a test calls
    // QDir::setCurrent; built later, it would put back the changed folder instead.
    WorkingFolderKept() : before_(QDir::currentPath()) {}
    ~WorkingFolderKept() { QDir::setCurrent(before_); }
    // A copy would carry the same path and restore it at the end of its own life, perhaps while a
    // test still relies on the folder it had set.
    WorkingFolderKept(const WorkingFolderKept&) = delete;
    WorkingFolderKept& operator=(const WorkingFolderKept&) = delete;

private:
    QString before_;
};

// What saving the conversion of a file must give: every output line of
// ConvertLog over the file's lines followed by CR LF, as the command-line
// converter writes it.
std::string ExpectedSave(std::string_view fileBytes, const TConvertOptions& options = {}) {
    // The expectation comes from ConvertLog itself, so tests using it check what the window does
    // around the conversion (reading, options, line breaks, encoding) and not the conversion
    // rules. The last line gets its CR LF too, and a conversion without lines gives an empty
    // string.
    std::string out;
    for (const std::string& line : ConvertLog(SplitLines(fileBytes), options).Lines) out += line + "\r\n";
    return out;
}

// The length is passed along with the pointer, so a NUL inside the text does not end it early.
QString PaneText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Two speakers with three remark lines between them; a remark line starts with a space. Tests put
// it through PaneText() for a pane and through Sjis() where they need the bytes of a log file.
const char* const kLogUtf8 =
    "太郎の発言:(12:34:56)\n こんにちは\n 元気？\nながいなまえのひとの発言:(12:35:01)\n はい\n";

// A test sets the dialog's answer with Choose(), then clicks a button; during that click the
// chooser notes the name it was offered and returns the answer. Results are then read from the
// panes, the files in the temporary folder, and errors.
class Commands : public WindowTest {
protected:
    // The chooser captures this and reads next when the dialog is asked for, not when it is
    // installed, so a test can change the answer between clicks.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        form->OpenDialog1.SetChooser([this](const QString& lastName) {
            offered.push_back(lastName);
            return next;
        });
    }

    // Takes UTF-8 because some tests use Japanese file names. It builds the path and creates
    // nothing, so it serves for files that must not exist as well.
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The next choice the "person" makes in the dialog; nothing = cancel.
    void Choose(std::optional<QString> name) { next = std::move(name); }

    // The answer must be in place before the click, because the chooser runs during it. It also
    // stays in place afterwards: a later click that opens the dialog gets this same path unless
    // Choose() is called again.
    void Load(const QString& path) {
        Choose(path);
        Click(form->Button1);
    }
    void Save(const QString& path) {
        Choose(path);
        Click(form->Button2);
    }

    // Save and Select All are meant to share one state. The check on their agreement is made here,
    // so callers can compare a single value; when the two differ the test fails but goes on with
    // Button2's state.
    bool SaveAndSelectAllEnabled() const {
        EXPECT_EQ(form->Button2->isEnabled(), form->Button4->isEnabled());
        return form->Button2->isEnabled();
    }

    QTemporaryDir dir;
    // Declared after the folder: the working folder is back before the
    // folder goes.
    WorkingFolderKept workingFolder;
    // Not cleared by the chooser, so one answer serves each dialog until the next Choose().
    std::optional<QString> next;
    // Gets one entry per dialog, cancelled ones included, so its size tells how many dialogs were
    // opened and its order tells which click opened which.
    QStringList offered;
};

// The log has five lines and no break after the last one. The NUL is written as std::string("\0x",
// 2) because without the explicit length the string would end before it.
TEST_F(Commands, WholeSessionSavesWhatTheConversionGives) {
    // CR-only breaks, a NUL inside a remark and bytes that are not code page
    // 932 text (0x80, 0xFF, a lead byte 0x81 before a space) must all survive.
    const std::string log = Sjis("太郎の発言:(12:34:56)") + "\r" + " " + Sjis("こんにちは") + std::string("\0x", 2) +
                            "\r" + " bad\x80\xFF\x81 byte\r" + Sjis("花子の発言:(12:35:00)") + "\r" + " " +
                            Sjis("はい");
    WriteFile(Path("log.txt"), log);

    Load(Path("log.txt"));
    EXPECT_EQ(QApplication::focusWidget(), form->Button3);
    // The CR-only breaks come back as CR LF, while the last line, which had no break in the file,
    // gets none here.
    EXPECT_EQ(PaneTextToFileBytes(form->Memo1->toPlainText()),
              Sjis("太郎の発言:(12:34:56)") + "\r\n " + Sjis("こんにちは") + std::string("\0x", 2) +
                  "\r\n bad\x80\xFF\x81 byte\r\n" + Sjis("花子の発言:(12:35:00)") + "\r\n " + Sjis("はい"));

    // The input was checked as unchanged above, so a difference in the output from here on comes
    // from the conversion step or from how Memo2 holds its text.
    Click(form->Button3);
    EXPECT_TRUE(SaveAndSelectAllEnabled());
    // In the pane every output line is followed by a line break.
    EXPECT_EQ(PaneTextToFileBytes(form->Memo2->toPlainText()), ExpectedSave(log));

    const QString memo1 = form->Memo1->toPlainText();
    const QString memo2 = form->Memo2->toPlainText();
    // Grabbed from the form over the notice's place, not from the notice itself, so the later
    // comparison fails if the label has its text but is hidden or covered.
    const QImage before = form->grab(form->SaveNotice->geometry()).toImage();
    Save(Path("out"));  // no extension: saved under exactly that name
    EXPECT_EQ(ReadFile(Path("out")), ExpectedSave(log));
    // The command-line converter writes the very same bytes.
    QProcess converter;
    // The converter reads the same log.txt that was loaded into the window, and writes to a
    // different name so the two results can be compared byte for byte.
    converter.start(QStringLiteral(MIRELO_LOG_CONVERT), {QStringLiteral("-o"), Path("cli-out"), Path("log.txt")});
    // Fatal, because the exit code and the output file mean nothing if the process did not start
    // or is still running after ten seconds.
    ASSERT_TRUE(converter.waitForFinished(10000));
    EXPECT_EQ(converter.exitCode(), 0);
    EXPECT_EQ(ReadFile(Path("cli-out")), ReadFile(Path("out")));
    EXPECT_FALSE(QFileInfo::exists(Path("out.txt")));
    // The work stays in view, and a line beside Save names the file.
    EXPECT_EQ(form->Memo1->toPlainText(), memo1);
    EXPECT_EQ(form->Memo2->toPlainText(), memo2);
    EXPECT_TRUE(SaveAndSelectAllEnabled());
    EXPECT_TRUE(form->SaveNotice->isVisible());
    EXPECT_EQ(form->SaveNotice->text(), QStringLiteral("「out」に保存しました"));
    EXPECT_NE(form->grab(form->SaveNotice->geometry()).toImage(), before) << "the confirmation is not drawn";
    EXPECT_TRUE(errors.empty());
}

// A UTF-8 log cut inside its last character keeps its names, and the line
// beside Save says how many bytes were kept as they are; a whole one says
// nothing.
TEST_F(Commands, DamagedUtf8IsSaidInTheNoticeLine) {
    std::string log;
    for (int i = 0; i < 4; ++i) log += "太郎の発言:(12:34:56)\r\n こんにちは\r\n";
    WriteFile(Path("whole.txt"), log);
    Load(Path("whole.txt"));
    EXPECT_FALSE(form->SaveNotice->isVisible());

    WriteFile(Path("cut.txt"), log + " \xE3\x81");
    Load(Path("cut.txt"));
    EXPECT_TRUE(form->SaveNotice->isVisible());
    EXPECT_EQ(form->SaveNotice->text(), QStringLiteral("UTF-8 でない 2 バイトをそのまま読み込みました"));
    Click(form->Button3);
    EXPECT_TRUE(form->Memo2->toPlainText().startsWith(QStringLiteral("太郎")));
    EXPECT_TRUE(errors.empty());
}

// The first half converts with the controls untouched and expects the default TConvertOptions, so
// it also ties the window's starting settings to those defaults. The second click must replace the
// output, not add to it.
TEST_F(Commands, ConvertReadsTheOptionsAtTheClickAndGivesTheSameOutputTwice) {
    form->Memo1->setPlainText(PaneText(kLogUtf8));
    Click(form->Button3);
    const QString first = form->Memo2->toPlainText();
    Click(form->Button3);
    EXPECT_EQ(form->Memo2->toPlainText(), first);
    EXPECT_EQ(PaneTextToFileBytes(first), ExpectedSave(Sjis(kLogUtf8)));

    form->CheckBox1->setChecked(false);  // keep the time
    form->CheckBox3->setChecked(false);  // space separator
    // Typed into the edit field instead of picked from the list. "05" means 5, and WidthIndex
    // counts from zero, hence the 4 below.
    form->ComboBox1->lineEdit()->setText(QStringLiteral("05"));
    Click(form->Button3);
    TConvertOptions options;
    options.DropTime = false;
    options.WidthIndex = 4;
    options.TabSeparator = false;
    EXPECT_EQ(PaneTextToFileBytes(form->Memo2->toPlainText()), ExpectedSave(Sjis(kLogUtf8), options));
}

// Both starting states are tried, since with one alone a command that forced the buttons on or off
// could pass by chance. The old output put in Memo2 shows that the notice replaces it.
TEST_F(Commands, EmptyInputGivesOnlyTheNoticeAndKeepsTheButtons) {
    for (const bool enabledBefore : {false, true}) {
        SCOPED_TRACE(enabledBefore ? "enabled before" : "disabled before");
        form->Button2->setEnabled(enabledBefore);
        form->Button4->setEnabled(enabledBefore);
        form->Memo1->clear();
        form->Memo2->setPlainText(QStringLiteral("前の出力"));
        Click(form->Button3);
        EXPECT_EQ(form->Memo2->toPlainText(), QStringLiteral("変換するデータ無し\n"));
        EXPECT_EQ(SaveAndSelectAllEnabled(), enabledBefore);
    }
}

enum class Command { Load, Convert, Save, SelectAll, ClearInput };

struct StateCase {
    std::string name;
    // GoogleTest finds this friend through the argument's type and prints the case's name in
    // failure messages instead of the raw bytes of the struct.
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
    bool enabledBefore;
    const char* input;  // Memo1's text before the command (UTF-8)
    Command command;
    bool enabledAfter;
};

class ButtonStates : public Commands, public testing::WithParamInterface<StateCase> {};

// Each row starts from a state set by hand: the input, some output and both buttons. One command
// then runs, so any change of the buttons is that command's doing.
TEST_P(ButtonStates, SaveAndSelectAllFollowTheCommands) {
    const StateCase& c = GetParam();
    WriteFile(Path("in.txt"), Sjis(kLogUtf8));
    form->Memo1->setPlainText(PaneText(c.input));
    // Set directly and not by a conversion, because a click on Button3 here could change the
    // button state the row is about.
    form->Memo2->setPlainText(QStringLiteral("出力\n"));
    form->Button2->setEnabled(c.enabledBefore);
    form->Button4->setEnabled(c.enabledBefore);
    switch (c.command) {
    case Command::Load:
        Load(Path("in.txt"));
        break;
    case Command::Convert:
        Click(form->Button3);
        break;
    case Command::Save:
        Save(Path("out.txt"));
        break;
    case Command::SelectAll:
        Click(form->Button4);
        break;
    case Command::ClearInput:
        Click(form->Button6);
        break;
    }
    // Without this, a command that failed and so left the buttons alone would pass the rows that
    // expect no change.
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(SaveAndSelectAllEnabled(), c.enabledAfter);
}

// Speakers without a single remark. The input is not empty, yet the rows using it expect a
// conversion that enables nothing, which is a different case from the rows with "".
const char* const kSpeakerLinesOnly = "太郎の発言:(12:34:56)\n花子の発言:(12:35:00)\n";

// The state changes in the first row alone, from disabled to enabled by a conversion with output.
// The other rows pin down that nothing turns the buttons off again, not even a conversion that
// gives no output.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonStates,
    testing::Values(StateCase{"ConvertWithOutputEnables", false, kLogUtf8, Command::Convert, true},
                    StateCase{"ConvertWithoutOutputLeavesDisabled", false, kSpeakerLinesOnly, Command::Convert, false},
                    StateCase{"ConvertWithoutOutputNeverDisables", true, kSpeakerLinesOnly, Command::Convert, true},
                    StateCase{"ConvertEmptyInputLeavesDisabled", false, "", Command::Convert, false},
                    StateCase{"ConvertEmptyInputNeverDisables", true, "", Command::Convert, true},
                    StateCase{"SaveKeepsEnabled", true, kLogUtf8, Command::Save, true},
                    StateCase{"LoadKeepsEnabled", true, "", Command::Load, true},
                    StateCase{"LoadKeepsDisabled", false, "", Command::Load, false},
                    StateCase{"SelectAllKeepsEnabled", true, kLogUtf8, Command::SelectAll, true},
                    StateCase{"ClearInputKeepsEnabled", true, kLogUtf8, Command::ClearInput, true},
                    StateCase{"ClearInputKeepsDisabled", false, kLogUtf8, Command::ClearInput, false}),
    CaseName());

// Clearing the input must leave the output and its use intact, so the selection is made after
// Memo1 has been emptied.
TEST_F(Commands, SelectAllAfterClearInputSelectsTheWholeOutput) {
    form->Memo1->setPlainText(PaneText(kLogUtf8));
    Click(form->Button3);
    const QString output = form->Memo2->toPlainText();
    Click(form->Button6);
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(form->Memo2->toPlainText(), output);

    // Puts the caret at the start with nothing selected, so the selection checked below can only
    // come from Button4.
    form->Memo2->moveCursor(QTextCursor::Start);
    Click(form->Button4);
    EXPECT_EQ(QApplication::focusWidget(), form->Memo2);
    const QTextCursor cursor = form->Memo2->textCursor();
    EXPECT_EQ(cursor.anchor(), 0);
    EXPECT_EQ(cursor.position(), output.size());  // the caret at the end
    // Sizes are compared, not texts: QTextCursor::selectedText() gives U+2029 where toPlainText()
    // gives a line feed. Each break is one character in both, so the lengths agree.
    EXPECT_EQ(cursor.selectedText().size(), output.size());
}

TEST_F(Commands, SaveSuggestsANameBesideTheLogThatIsNeverTheLogItself) {
    // Pasted text: a new name in the folder the dialog would open in.
    form->Memo1->setPlainText(PaneText(kLogUtf8));
    Click(form->Button3);
    Choose(std::nullopt);
    Click(form->Button2);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0], QDir(form->OpenDialog1.StartFolder()).filePath(QStringLiteral("変換結果.txt")));

    // A loaded log: the name beside it, never its own, even when the log
    // has the very name Save suggests (the names it makes of others:
    // document/WindowRules).
    offered.clear();
    WriteFile(Path("in_変換.txt"), Sjis(kLogUtf8));
    Load(Path("in_変換.txt"));
    Click(form->Button3);
    Choose(std::nullopt);
    Click(form->Button2);
    ASSERT_EQ(offered.size(), 2);
    EXPECT_NE(offered[1], Path("in_変換.txt"));
    EXPECT_EQ(QFileInfo(offered[1]).absolutePath(), dir.path());
    EXPECT_EQ(offered[1], Path("in_変換_変換.txt"));
    EXPECT_EQ(ReadFile(Path("in_変換.txt")), Sjis(kLogUtf8)) << "a log was written over";
}

TEST_F(Commands, OpenDialogStartsAtTheFileUsedLast) {
    WriteFile(Path("in.txt"), Sjis(kLogUtf8));
    Load(Path("in.txt"));
    Click(form->Button3);
    Save(Path("out.txt"));
    Choose(std::nullopt);
    Click(form->Button1);
    // Three dialogs in order: the first Load has no earlier file and is offered an empty name,
    // Save is offered the name made from in.txt, and the second Load is offered out.txt, the file
    // just saved.
    EXPECT_EQ(offered, QStringList({QString(), Path("in_変換.txt"), Path("out.txt")}));
}

// A width the box does not take is refused in words that quote it, and
// nothing is converted (the widths it takes and refuses: document/WindowRules).
TEST_F(Commands, ATypedWidthOutOfRangeIsRefusedWithNothingConverted) {
    form->Memo1->setPlainText(PaneText(kLogUtf8));
    form->Memo2->setPlainText(QStringLiteral("前の出力"));
    form->ComboBox1->lineEdit()->setText(QStringLiteral("25"));
    Click(form->Button3);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].Text.contains(QStringLiteral("25"))) << errors[0].Text.toStdString();
    EXPECT_TRUE(errors[0].Text.contains(QStringLiteral("1 から 20"))) << errors[0].Text.toStdString();
    EXPECT_EQ(form->Memo2->toPlainText(), QStringLiteral("前の出力"));
}

// A remark with emoji, Hangul and a combining accent: 5 characters code page
// 932 lacks.
QString BeyondCp932() { return QStringLiteral("太郎の発言:(12:34:56)\n \U0001F600 한국어 e\u0301\n"); }

struct LossCase {
    std::string name;
    friend void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }
    bool keep;         // the answer: keep as UTF-8, or stop
    // When false, the characters are in the pasted input and Convert meets them.
    bool typedOutput;  // the characters typed into the output pane, met by Save
};

class PastedCharacters : public Commands, public testing::WithParamInterface<LossCase> {};

// The four rows cross the place where the characters turn up with the answer given. Each must
// bring up one question, and stopping must leave the output and the disk as they were.
TEST_P(PastedCharacters, AreNeverLostUnasked) {
    const LossCase& c = GetParam();
    const QString text = BeyondCp932();
    // For the typed rows the pasted log fits code page 932, so the conversion below raises no
    // question and the one met later belongs to Save.
    QApplication::clipboard()->setText(c.typedOutput ? QStringLiteral("太郎の発言:(12:34:56)\n はい\n") : text);
    form->Memo1->setFocus();
    form->Memo1->paste();
    form->Memo2->setPlainText(QStringLiteral("前の出力"));
    const QString keepButton = QStringLiteral("UTF-8 で続ける");
    const QString stopButton = QStringLiteral("やめる");
    if (c.typedOutput) {
        Click(form->Button3);
        form->Memo2->moveCursor(QTextCursor::End);
        form->Memo2->insertPlainText(text);
    }
    // Taken after the typing and before the question. In the Convert rows it is the old output set
    // above, so an unchanged pane proves that nothing was converted.
    const QString outputBefore = form->Memo2->toPlainText();
    // Must stand ready before the click, because the question comes up and is answered while the
    // click is still being handled.
    MessageBoxAnswer answer(c.keep ? keepButton : stopButton);
    if (c.typedOutput)
        Save(Path("out.txt"));
    else
        Click(form->Button3);
    // Fatal, since the title, text and buttons checked next are meaningful only once a question
    // was met.
    ASSERT_TRUE(answer.Met) << "no question came up";
    EXPECT_EQ(answer.Title, TApplication::Title());
    // The count is of code points: one emoji, three Hangul syllables and one combining accent. The
    // emoji takes two UTF-16 units, so counting QChars would give 6; the plain e before the accent
    // is not counted.
    EXPECT_TRUE(answer.Text.contains(QStringLiteral("5 文字"))) << answer.Text.toStdString();
    EXPECT_EQ(answer.Buttons, QStringList({keepButton, stopButton}));
    EXPECT_TRUE(errors.empty());
    if (!c.keep) {
        EXPECT_EQ(form->Memo2->toPlainText(), outputBefore);
        EXPECT_FALSE(QFileInfo::exists(Path("out.txt")));
        return;
    }
    if (c.typedOutput) {
        EXPECT_EQ(ReadFile(Path("out.txt")), PaneTextToFileBytes(outputBefore, TEncoding::Utf8));
    } else {
        // The combining accent is compared as its own character after the e, so text that had been
        // composed into a single letter would not match.
        EXPECT_TRUE(form->Memo2->toPlainText().contains(QStringLiteral("\U0001F600 한국어 e\u0301")))
            << form->Memo2->toPlainText().toStdString();
        // Saved as UTF-8 too, without a second question.
        MessageBoxAnswer none(QString{});
        Save(Path("out.txt"));
        EXPECT_FALSE(none.Met);
        EXPECT_EQ(ReadFile(Path("out.txt")), PaneTextToFileBytes(form->Memo2->toPlainText(), TEncoding::Utf8));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PastedCharacters,
                         testing::Values(LossCase{"ConvertKeepsThemAsUtf8", true, false},
                                         LossCase{"ConvertStopsWhenAsked", false, false},
                                         LossCase{"SaveKeepsTypedOnesAsUtf8", true, true},
                                         LossCase{"SaveStopsWhenAsked", false, true}),
                         CaseName());

// A successful load moves the focus to Button3, so the focus staying elsewhere shows that a cancel
// does not run on into that step. It is not reported as an error either.
TEST_F(Commands, CancelledLoadLeavesTheInputAlone) {
    form->Memo1->setPlainText(QStringLiteral("手で貼り付けたログ"));
    Choose(std::nullopt);
    Click(form->Button1);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("手で貼り付けたログ"));
    EXPECT_NE(QApplication::focusWidget(), form->Button3);
    EXPECT_TRUE(errors.empty());
}

// The window's message for each way Load fails; the reasons it gives for
// other files (a folder, a FIFO) are the document's words
// (tests/document/DocumentFilesTest).
enum class BadInput { Missing, MissingRelative, TooLarge };

struct LoadFailureCase {
    std::string name;
    friend void PrintTo(const LoadFailureCase& c, std::ostream* os) { *os << c.name; }
    BadInput input;
};

class LoadFailures : public Commands, public testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailures, ShowTheMessageAndLeaveTheInputAsItWas) {
    QString chosen = Path("bad.txt");
    // The message names the file and gives the system's reason in Japanese.
    const QString cannotOpen = QStringLiteral("ファイル %1 は開けません: %2.").arg(QDir::toNativeSeparators(chosen));
    QString message = cannotOpen.arg(QStringLiteral("そのようなファイルやディレクトリはありません"));
    switch (GetParam().input) {
    case BadInput::Missing:
        break;
    case BadInput::MissingRelative:
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        chosen = QStringLiteral("bad.txt");
        break;
    case BadInput::TooLarge: {
        QFile file(chosen);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(static_cast<qint64>(kMaxKeptLoadBytes) + 1));  // sparse
        message = QStringLiteral(
            "ファイルが大きすぎて、この画面には読み込めません\n"
            "大きさの制限がないコマンドラインの変換プログラムで変換してください:\n"
            "mirelo-log-convert -o 変換後.txt 変換前.txt.");
        break;
    }
    }
    form->Memo1->setPlainText(QStringLiteral("前の入力"));
    Load(chosen);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Caption, TApplication::Title());
    EXPECT_EQ(errors[0].Text, message);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("前の入力"));
    EXPECT_EQ(QApplication::focusWidget(), form->Button1) << "focus must not move to Convert";
}

INSTANTIATE_TEST_SUITE_P(Inputs, LoadFailures,
                         testing::Values(LoadFailureCase{"MissingFile", BadInput::Missing},
                                         LoadFailureCase{"RelativeNameShownInFull", BadInput::MissingRelative},
                                         LoadFailureCase{"LargerThanLoadReads", BadInput::TooLarge}),
                         CaseName());

// A Save that fails shows the file's name and the reason, and keeps the old
// file and the panes (the words for other failures and the files they leave:
// tests/document/DocumentFilesTest).
TEST_F(Commands, AFailedSaveShowsTheMessageKeepsTheOldFileAndThePanes) {
    const std::string oldBytes = "old file\r\n";
    WriteFile(Path("old.txt"), oldBytes);
    const QString chosen = Path("no-such-folder/out.txt");
    form->Memo1->setPlainText(PaneText(kLogUtf8));
    Click(form->Button3);
    const QString output = form->Memo2->toPlainText();
    Save(chosen);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Text,
              QStringLiteral("ファイル %1 を作成できません: そのようなファイルやディレクトリはありません.")
                  .arg(QDir::toNativeSeparators(chosen)));
    EXPECT_EQ(ReadFile(Path("old.txt")), oldBytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.txt"}) << "no stray temporary file";
    EXPECT_EQ(form->Memo1->toPlainText(), PaneText(kLogUtf8));
    EXPECT_EQ(form->Memo2->toPlainText(), output);
    EXPECT_TRUE(SaveAndSelectAllEnabled());
}

}  // namespace
