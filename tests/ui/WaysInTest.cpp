// The window's ways in besides the Load button: a file named on the command
// line, a file dropped on the window or on a pane, and the questions --help
// and --version, which the program answers without opening a window.
#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "MireloVersion.h"
#include "platform/FileNames.h"
#include "tests/support/CaseName.h"
#include "tests/support/PaneBytes.h"
#include "tests/support/Sjis.h"
#include "tests/ui/WindowFixture.h"
#include "ui/EditorArguments.h"

namespace {

// One row of the table below: the arguments in, and the action and file the parser must give back.
// The views in args point at string literals, so they stay valid for as long as the rows do.
struct ArgumentsCase {
    std::string name;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure,
    // instead of dumping the bytes of the struct.
    friend void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string_view> args;
    TEditorCommandLine::TAction action;
    std::string file;
};

class EditorArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(EditorArguments, GiveTheFileOrTheQuestionOrTheProblem) {
    const ArgumentsCase& c = GetParam();
    const TEditorCommandLine line = ParseEditorArguments(c.args);
    EXPECT_EQ(line.Action, c.action);
    // Compared in every row, not just for Open: "log.txt --help" must come back with an empty
    // file, so a name seen before the question is not left behind.
    EXPECT_EQ(line.File, c.file);
    // Holds both ways: bad usage must bring a problem text, and any other action must bring none.
    EXPECT_EQ(line.Problem.empty(), c.action != TEditorCommandLine::TAction::BadUsage);
}

using Action = TEditorCommandLine::TAction;
// The rows also fix the precedence: --help wins after a file and after an unknown option, while
// after "--" the same word is a file name. An empty argument is bad usage, unlike no argument at
// all, which opens the window.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorArguments,
    testing::Values(ArgumentsCase{"Nothing", {}, Action::Open, ""},
                    ArgumentsCase{"OneFile", {"log.txt"}, Action::Open, "log.txt"},
                    ArgumentsCase{"JapaneseName", {"ログ 1.txt"}, Action::Open, "ログ 1.txt"},
                    ArgumentsCase{"FileThatLooksLikeAnOptionAfterDashDash", {"--", "--help"}, Action::Open, "--help"},
                    ArgumentsCase{"Help", {"--help"}, Action::Help, ""},
                    ArgumentsCase{"ShortHelp", {"-h"}, Action::Help, ""},
                    ArgumentsCase{"HelpAfterAFile", {"log.txt", "--help"}, Action::Help, ""},
                    ArgumentsCase{"HelpWinsOverAnUnknownOption", {"--frobnicate", "--help"}, Action::Help, ""},
                    ArgumentsCase{"Version", {"--version"}, Action::Version, ""},
                    ArgumentsCase{"UnknownLongOption", {"--frobnicate"}, Action::BadUsage, ""},
                    ArgumentsCase{"UnknownShortOption", {"-x", "log.txt"}, Action::BadUsage, ""},
                    ArgumentsCase{"DashAlone", {"-"}, Action::BadUsage, ""},
                    ArgumentsCase{"TwoFiles", {"a.txt", "b.txt"}, Action::BadUsage, ""},
                    ArgumentsCase{"EmptyName", {""}, Action::BadUsage, ""}),
    CaseName());

// Kept in UTF-8 and passed through Sjis both where the file is written and where the expected pane
// text is made, so the two cannot drift apart.
const char* const kLogUtf8 = "太郎の発言:(12:34:56)\n こんにちは\n";

class WaysIn : public WindowTest {
protected:
    // The base class goes first, because the tests use its form. A failed ASSERT in SetUp makes
    // GoogleTest skip the test body, so no test runs against a log that is absent or cut short.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        log = dir.filePath(QStringLiteral("ログ.txt"));
        // Closed, and so flushed, by its destructor when SetUp ends, before a test body opens the
        // same path.
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = Sjis(kLogUtf8);
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
    }

    // What Load shows for the log: its text with CR LF breaks.
    static QString LoadedText() { return FileBytesToPaneText(Sjis(kLogUtf8)); }

    QString Missing() const { return dir.filePath(QStringLiteral("missing.txt")); }

    // Lets the queued load run, as the event loop would.
    static void Settle() {
        // Repeated, so that an event queued by a handler in one pass still gets its turn before
        // the test looks at the window.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // A drag from outside the program, moved onto `at` (in the window's
    // coordinates) and dropped, delivered the way Qt delivers it: to the
    // widget under the point, or the nearest parent of it that takes drops.
    // Returns the drop's action, Qt::IgnoreAction when nobody took it.
    Qt::DropAction Drag(const QMimeData& data, QPoint at, Qt::DropActions offered) {
        // childAt gives the deepest child under the point, which may be an inner part of a
        // control; the loop below climbs from there to a widget that takes drops. It is null where
        // the window has no child, and then the window itself is the start.
        QWidget* target = form->childAt(at);
        if (target == nullptr) target = form.get();
        while (target != nullptr && !target->acceptDrops()) target = target->parentWidget();
        if (target == nullptr) return Qt::IgnoreAction;
        // Drag events carry positions in the receiving widget's own coordinates, not the window's.
        const QPoint local = target->mapFrom(form.get(), at);
        QDragEnterEvent enter(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // sendEvent returns after the handler has run, so the answer can be read from the event at
        // once. A refused enter or move ends the drag here, and no drop is sent.
        if (!enter.isAccepted()) return Qt::IgnoreAction;
        QDragMoveEvent move(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted()) return Qt::IgnoreAction;
        QDropEvent drop(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Runs a load the drop may have queued, so callers can check panes and errors straight
        // after Drag. The event is a local object, so its answer is still there to read
        // afterwards.
        Settle();
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    // What a file manager offers for a file: its URL, and the URL as text.
    static void CarryFile(QMimeData& data, const QString& path) {
        // Both forms are needed: with the text present, a pane that treated the drag as plain text
        // would insert the URL, and the test on the pane's contents would show it.
        data.setUrls({QUrl::fromLocalFile(path)});
        data.setText(QUrl::fromLocalFile(path).toString());
    }

    QPoint Middle(QWidget* widget) const { return widget->mapTo(form.get(), widget->rect().center()); }

    // A new folder for each test, since GoogleTest builds a new fixture each time; it is deleted
    // with its contents when the fixture goes.
    QTemporaryDir dir;
    QString log;
};

TEST_F(WaysIn, FileGivenAtStartLoadsAsLoadDoes) {
    // This only queues the load. Without Settle the pane would still be empty at the checks.
    form->LoadFileLater(log);
    Settle();
    EXPECT_EQ(form->Memo1->toPlainText(), LoadedText());
    EXPECT_EQ(QApplication::focusWidget(), form->Button3);
    EXPECT_TRUE(errors.empty());
}

TEST_F(WaysIn, UnreadableFileAtStartShowsLoadsErrorThenTheEmptyWindowWorks) {
    form->LoadFileLater(Missing());
    Settle();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Text, QStringLiteral("ファイル %1 は開けません: そのようなファイルやディレクトリはありません.")
                                  .arg(QDir::toNativeSeparators(Missing())));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(form->Button2->isEnabled());
    // The window goes on: Convert of the empty pane gives the notice.
    Click(form->Button3);
    EXPECT_EQ(form->Memo2->toPlainText(), QStringLiteral("変換するデータ無し\n"));
}

// A log whose name is in code page 932 bytes ("ログ.txt" as Windows writes
// it in an archive), which is not UTF-8, reached by each way in.
enum class TWayIn { CommandLine, Drop, RawDrop, Dialog };

// A drop's data as Qt's X connection hands it in: the source's bytes, asked
// for when read. (QMimeData::setData would parse a text/uri-list as UTF-8
// at once and keep only that.)
class RawUriList : public QMimeData {
public:
    explicit RawUriList(QByteArray list) : list_(std::move(list)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& type) const override { return type == QStringLiteral("text/uri-list"); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        return hasFormat(type) ? QVariant(list_) : QVariant();
    }

private:
    QByteArray list_;
};

// WithParamInterface rather than TestWithParam, because WaysIn already derives from testing::Test
// and a second copy of that base would be ambiguous.
class CodePage932Names : public WaysIn, public testing::WithParamInterface<TWayIn> {};

TEST_P(CodePage932Names, ReachTheFileByItsOwnBytes) {
    const std::string nameBytes = QFile::encodeName(dir.path()).toStdString() + "/" + Sjis("ログ") + ".txt";
    {
        std::FILE* raw = std::fopen(nameBytes.c_str(), "wb");
        ASSERT_NE(raw, nullptr);
        const std::string bytes = Sjis(kLogUtf8);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), raw), bytes.size());
        ASSERT_EQ(std::fclose(raw), 0);
    }
    switch (GetParam()) {
    case TWayIn::CommandLine:
        // As the program passes its argument on: the bytes of argv.
        form->LoadFileLater(FileNameFromBytes(nameBytes));
        Settle();
        break;
    case TWayIn::Drop: {
        // A file manager's URL carries the bytes percent-encoded.
        QMimeData data;
        data.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(nameBytes).toPercentEncoding("/"))});
        ASSERT_EQ(Drag(data, Middle(form->Memo1), Qt::CopyAction), Qt::CopyAction);
        break;
    }
    case TWayIn::RawDrop: {
        // A source that writes the path's bytes into the list unencoded.
        RawUriList data(QByteArray::fromStdString("file://" + nameBytes + "\r\n"));
        ASSERT_EQ(Drag(data, Middle(form->Memo1), Qt::CopyAction), Qt::CopyAction);
        break;
    }
    case TWayIn::Dialog: {
        const QString chosen = FileNameFromBytes(nameBytes);
        form->OpenDialog1.SetChooser([chosen](const QString&) { return std::optional<QString>(chosen); });
        Click(form->Button1);
        break;
    }
    }
    EXPECT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    EXPECT_EQ(form->Memo1->toPlainText(), LoadedText());
    // Saved beside it under a name made from the same bytes.
    form->OpenDialog1.SetChooser([](const QString& suggested) { return std::optional<QString>(suggested); });
    Click(form->Button3);
    Click(form->Button2);
    EXPECT_TRUE(errors.empty());
    // The folder's names as ls gives them: the log's and the saved file's,
    // "_変換" added in code page 932 like the rest of the name.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(dir.path()).toStdString()))
        names.insert(entry.path().filename().native());
    names.erase("ログ.txt");  // the fixture's own log, in UTF-8
    EXPECT_EQ(names, (std::set<std::string>{Sjis("ログ") + ".txt", Sjis("ログ_変換") + ".txt"}));
    EXPECT_EQ(form->SaveNotice->text(), QStringLiteral("「ログ_変換.txt」に保存しました"));
    EXPECT_EQ(form->SaveNotice->toolTip(), dir.filePath(QStringLiteral("ログ_変換.txt")));
    // Qt cannot see these names, so cannot remove them with the folder.
    for (const std::string& name : names)
        std::filesystem::remove(QFile::encodeName(dir.path()).toStdString() + "/" + name);
}

// The error names a code page 932 file as it reads, not in boxes.
TEST_F(WaysIn, AMissingCp932FileIsNamedReadableInTheError) {
    form->LoadFileLater(FileNameFromBytes(QFile::encodeName(dir.path()).toStdString() + "/" + Sjis("無い") + ".txt"));
    Settle();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Text, QStringLiteral("ファイル %1 は開けません: そのようなファイルやディレクトリはありません.")
                                  .arg(dir.filePath(QStringLiteral("無い.txt"))));
}

INSTANTIATE_TEST_SUITE_P(Ways, CodePage932Names,
                         testing::Values(TWayIn::CommandLine, TWayIn::Drop, TWayIn::RawDrop, TWayIn::Dialog),
                         [](const testing::TestParamInfo<TWayIn>& way) {
                             switch (way.param) {
                             case TWayIn::CommandLine:
                                 return std::string("CommandLine");
                             case TWayIn::Drop:
                                 return std::string("Drop");
                             case TWayIn::RawDrop:
                                 return std::string("RawDrop");
                             case TWayIn::Dialog:
                                 return std::string("Dialog");
                             }
                             return std::string();
                         });

struct DropPlace {
    std::string name;
    friend void PrintTo(const DropPlace& c, std::ostream* os) { *os << c.name; }
    enum { InputPane, OutputPane, Picture, Label } place;
};

class FileDrops : public WaysIn, public testing::WithParamInterface<DropPlace> {
protected:
    // Points are in the window's coordinates, as Drag expects. The picture's point relies on the
    // stored layout, where the input pane starts at x = 30 and y = 90: x = 10 misses it by 20
    // pixels.
    QPoint Place() const {
        switch (GetParam().place) {
        case DropPlace::InputPane:
            return Middle(form->Memo1);
        case DropPlace::OutputPane:
            return Middle(form->Memo2);
        case DropPlace::Picture:
            return {10, 300};  // left of the input pane: only the picture
        case DropPlace::Label:
            return Middle(form->Label6);
        }
        return {};
    }
};

TEST_P(FileDrops, LoadTheFileIntoTheInputPaneAsACopy) {
    // Both panes are filled first, so the checks can tell an input that was replaced from an
    // output that was left alone.
    form->Memo1->setPlainText(QStringLiteral("前の入力"));
    form->Memo2->setPlainText(QStringLiteral("前の出力"));
    QMimeData data;
    CarryFile(data, log);
    // A file manager proposes a move; a drop taken as a move would delete the file.
    EXPECT_EQ(Drag(data, Place(), Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
    EXPECT_EQ(form->Memo1->toPlainText(), LoadedText()) << "not the URL as text";
    EXPECT_EQ(form->Memo2->toPlainText(), QStringLiteral("前の出力"));
    EXPECT_EQ(QApplication::focusWidget(), form->Button3);
    EXPECT_TRUE(QFile::exists(log));
    EXPECT_TRUE(errors.empty());
}

TEST_P(FileDrops, UnreadableFileGivesLoadsError) {
    form->Memo1->setPlainText(QStringLiteral("前の入力"));
    QMimeData data;
    CarryFile(data, Missing());
    // The drop counts as taken even though the file cannot be read; the failure reaches the user
    // through the error box, not through a refused drag.
    EXPECT_EQ(Drag(data, Place(), Qt::CopyAction), Qt::CopyAction);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Text, QStringLiteral("ファイル %1 は開けません: そのようなファイルやディレクトリはありません.")
                                  .arg(QDir::toNativeSeparators(Missing())));
    // As a failed Load: the input pane keeps what it held.
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("前の入力"));
}

INSTANTIATE_TEST_SUITE_P(Places, FileDrops,
                         testing::Values(DropPlace{"InputPane", DropPlace::InputPane},
                                         DropPlace{"OutputPane", DropPlace::OutputPane},
                                         DropPlace{"Picture", DropPlace::Picture},
                                         DropPlace{"Label", DropPlace::Label}),
                         CaseName());

TEST_F(WaysIn, DroppedTextIsInsertedIntoThePane) {
    form->Memo1->setPlainText(QStringLiteral("前の入力"));
    QMimeData data;
    data.setText(QStringLiteral("貼り付け"));
    EXPECT_NE(Drag(data, Middle(form->Memo1), Qt::CopyAction), Qt::IgnoreAction);
    // Checked with contains, because the place of insertion is left open; the earlier text must
    // still be there in one piece.
    EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("貼り付け")));
    EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("前の入力")));
    EXPECT_TRUE(errors.empty());
}

TEST_F(WaysIn, DroppedTextOutsideThePanesIsRefused) {
    QMimeData data;
    data.setText(QStringLiteral("貼り付け"));
    // The same picture-only point as in FileDrops, but with no URL in the data: outside the panes,
    // text alone is not taken.
    EXPECT_EQ(Drag(data, {10, 300}, Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
}

struct EditorRun {
    // Stays -1 when the program does not start, hangs or crashes, so it can never pass for the 0
    // or 2 the tests expect.
    int exitCode = -1;
    QByteArray out, err;
};

// The built program with no display of any kind.
EditorRun RunEditor(const QStringList& args, bool offscreen = false) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed before the offscreen platform is set below; in the other order the setting would be
    // lost.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    if (offscreen) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MIRELO_LOG_EDITOR), args);
    // The program sees end of file on standard input, so it cannot sit waiting for it.
    process.closeWriteChannel();
    // False after 30 seconds, or if the program never started. The second wait collects the killed
    // process before its QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // exitCode means something only after a normal exit, so a crash is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

TEST(EditorProgram, AnswersHelpAndVersionWithoutADisplay) {
    const EditorRun help = RunEditor({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.toStdString(), std::string(kEditorUsage));
    EXPECT_TRUE(help.out.startsWith("使い方: mirelo-log-editor"));
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    const EditorRun version = RunEditor({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.toStdString(), "mirelo-log-editor " + std::string(kMireloVersion) + "\n");
    EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();
}

TEST(EditorProgram, BadUsageGivesTheUsageOnStandardErrorAndStatusTwo) {
    for (const QStringList& args :
         {QStringList{QStringLiteral("--frobnicate")}, QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        // Run on the offscreen platform, so that Qt can start with no display.
        const EditorRun run = RunEditor(args, true);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        // Qt may warn before it (no XDG_RUNTIME_DIR here).
        EXPECT_TRUE(run.err.contains("\nmirelo-log-editor: ") || run.err.startsWith("mirelo-log-editor: "))
            << run.err.toStdString();
        // The usage must be the last thing written, after the problem line. Built from pointer and
        // size, so it does not depend on a terminating NUL.
        EXPECT_TRUE(run.err.endsWith(QByteArray(kEditorUsage.data(), static_cast<qsizetype>(kEditorUsage.size()))));
    }
}

}  // namespace
