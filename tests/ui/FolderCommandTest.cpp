// Several logs chosen in Load's dialog or dropped at once go into a folder,
// converted with the window's options: what ends up on disk, the question
// before files are replaced, the refusals that change nothing, a failing
// log named with its reason, and Esc leaving only whole files.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/DocumentText.h"
#include "files/FileAccessTesting.h"
#include "platform/FileNames.h"
#include "tests/document/LogsInEncodings.h"
#include "tests/support/ReferenceConversion.h"
#include "tests/support/TestFilesQt.h"
#include "tests/ui/WindowFixture.h"

namespace {

namespace fs = std::filesystem;

// Every file of a folder and its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : FilesIn(folder)) contents[name] = ReadFile(folder / name);
    return contents;
}

class FolderCommand : public FileWindowTest {
protected:
    void SetUp() override {
        FileWindowTest::SetUp();
        for (const fs::path& folder : {in_, out_, alone_}) fs::create_directory(folder);
        form->OpenDialog1.SetFolderChooser([this](const QString& title) {
            folderTitles_ << title;
            return folder_;
        });
        form->OpenDialog1.SetManyChooser([this](const QString&) { return chosen_; });
    }

    // `count` random logs in every encoding, in in/.
    QStringList Logs(std::size_t count) {
        RandomLog random(5);
        QStringList paths;
        for (std::size_t i = 0; i < count; ++i) {
            const fs::path path = in_ / ("log" + std::to_string(i) + ".txt");
            WriteFile(path, LogInEncoding(random.Make(12), i));
            paths << QString::fromStdString(path.string());
        }
        return paths;
    }
    // What each log's output holds: that log converted alone.
    std::string Expected(const QString& input) const {
        const fs::path path = input.toStdString();
        return SavedAlone(path, alone_ / path.filename(), options_);
    }
    void Choose(const QStringList& paths) {
        chosen_ = paths;
        Click(form->Button1);
    }
    void Drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // Onto the input pane, as Qt delivers a drag from outside.
        QWidget* pane = form->Memo1->viewport();
        const QPoint at = pane->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pane, &drop);
        ASSERT_TRUE(drop.isAccepted());
        // The conversion runs from the event loop, after the drop.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    QString Out() const { return QString::fromStdString(out_.string()); }

    TTempDir temp_;
    const fs::path in_ = temp_.Path() / "in";
    const fs::path out_ = temp_.Path() / "out";
    const fs::path alone_ = temp_.Path() / "alone";
    TConvertOptions options_{.DropTime = false, .WidthIndex = 5};
    std::optional<QStringList> chosen_;
    std::optional<QString> folder_ = QString::fromStdString(out_.string());
    QStringList folderTitles_;
};

TEST_F(FolderCommand, ChosenLogsGoIntoTheFolderEachWithItsOwnBytesAfterOneQuestion) {
    SetOptions(options_);
    form->Memo1->setPlainText(QStringLiteral("前の入力"));
    const QStringList logs = Logs(200);
    // Two outputs stand already: they are replaced once the person agrees.
    WriteFile(out_ / "log3.txt", "old");
    WriteFile(out_ / "log150.txt", "old");
    MessageBoxAnswer answer(QStringLiteral("置き換える"));
    Choose(logs);

    ASSERT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    EXPECT_EQ(folderTitles_, QStringList{QStringLiteral("変換したログを保存するフォルダ")});
    ASSERT_TRUE(answer.Met);
    EXPECT_EQ(answer.Title, TApplication::Title());
    EXPECT_EQ(answer.Text, QStringLiteral("フォルダ 「%1」 には同じ名前のファイルがすでに 2 個あります。\n"
                                          "変換結果で置き換えますか?")
                               .arg(ReadableFullName(Out())));
    EXPECT_EQ(answer.Buttons, (QStringList{QStringLiteral("置き換える"), QStringLiteral("やめる")}));
    EXPECT_EQ(answer.Default, QStringLiteral("やめる")) << "Enter replaces nothing";
    ASSERT_EQ(FilesIn(out_).size(), logs.size());
    for (const QString& log : logs) {
        SCOPED_TRACE(log.toStdString());
        ASSERT_EQ(ReadFile(out_ / fs::path(log.toStdString()).filename()), Expected(log));
    }
    EXPECT_TRUE(form->SaveNotice->isVisible());
    EXPECT_EQ(form->SaveNotice->toolTip(), ReadableFullName(Out()));
    EXPECT_TRUE(form->SaveNotice->text().startsWith(QStringLiteral("200 個のログを 「")))
        << form->SaveNotice->text().toStdString();
    // The panes and the document are as they were.
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("前の入力"));
    EXPECT_EQ(form->Document().InputBytes(), nullptr);
    EXPECT_FALSE(form->Button2->isEnabled());
}

// Refused plans and a declined question write nothing, and a single file
// chosen still loads as Load loads it.
TEST_F(FolderCommand, RefusalsAndADeclinedQuestionLeaveTheDiskAsItWas) {
    const QStringList logs = Logs(3);
    fs::create_directory(in_ / "other");
    WriteFile(in_ / "other" / "log1.txt", "another log1");
    WriteFile(out_ / "log2.txt", "old");
    const QString inFolder = QString::fromStdString(in_.string());
    const QString other = QString::fromStdString((in_ / "other" / "log1.txt").string());
    struct Case {
        const char* name;
        QStringList chosen;
        QString folder;
        QString error;  // empty: the question is declined instead
    };
    const std::vector<Case> cases = {
        {"an output over an input", logs, inFolder,
         QStringLiteral("ファイル 「%1」 の変換結果がフォルダ 「%2」 で変換するファイルの一つを置き換えてしまうため、"
                        "変換しません\n別のフォルダを選んでください.")
             .arg(ReadableFullName(logs[0]), ReadableFullName(inFolder))},
        {"two inputs of one name", logs + QStringList{other}, Out(),
         QStringLiteral("ファイル 「%1」 と同じ名前のファイルがほかにも選ばれていて、フォルダ 「%2」 "
                        "では変換結果が一つのファイルになるため、変換しません.")
             .arg(ReadableFullName(other), ReadableFullName(Out()))},
        {"replacing declined", logs, Out(), QString()},
    };
    const auto before = Contents(in_);
    const auto outBefore = Contents(out_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        folder_ = c.folder;
        MessageBoxAnswer answer(QStringLiteral("やめる"));
        Choose(c.chosen);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(answer.Met);
            EXPECT_TRUE(errors.empty());
        } else {
            EXPECT_FALSE(answer.Met) << "asked before the plan was refused";
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].Caption, TApplication::Title());
            EXPECT_EQ(errors[0].Text, c.error);
        }
        EXPECT_EQ(Contents(in_), before);
        EXPECT_EQ(Contents(out_), outBefore);
        EXPECT_FALSE(form->SaveNotice->isVisible());
    }
    // One file: loaded, with no folder asked for.
    folderTitles_.clear();
    Choose({logs[0]});
    EXPECT_TRUE(errors.size() <= 1 && folderTitles_.isEmpty());
    EXPECT_NE(form->Document().InputBytes(), nullptr);
}

// Dropped logs, twelve of which are folders, and one whose output's name is
// a folder: the error box names the first ten failures with Load's and
// Save's words for them and counts the rest; the other logs are whole in
// the folder.
TEST_F(FolderCommand, DroppedLogsWithFailingOnesNameThemAndLeaveTheOthersWhole) {
    SetOptions(options_);
    const QStringList logs = Logs(4);
    QStringList folders;
    for (int i = 0; i < 12; ++i) {
        const fs::path folder = in_ / ("bad" + std::to_string(i) + ".txt");
        fs::create_directory(folder);
        folders << QString::fromStdString(folder.string());
    }
    fs::create_directory(out_ / "log1.txt");
    MessageBoxAnswer answer(QStringLiteral("置き換える"));
    Drop(logs.mid(0, 2) + folders + logs.mid(2));

    EXPECT_TRUE(answer.Met);
    ASSERT_EQ(errors.size(), 1u);
    const QString text = errors[0].Text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("16 個のうち 13 個のログを変換できませんでした (3 個は保存しました)\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nファイル %1 を作成できません")
                                  .arg(ReadableFullName(QString::fromStdString((out_ / "log1.txt").string())))))
        << text.toStdString();
    // Load's own words for each folder named, in the order dropped.
    errors.clear();
    Choose({folders[0]});
    ASSERT_EQ(errors.size(), 1u);
    QString loadWords = errors[0].Text;
    loadWords.chop(1);  // the box's full stop
    EXPECT_TRUE(text.contains(u'\n' + loadWords + u'\n')) << text.toStdString() << "\n" << loadWords.toStdString();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(text.contains(ReadableFullName(folders[i]) + u' '), i < 9) << i;
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nほか 3 個のログも変換できませんでした."))) << text.toStdString();
    EXPECT_EQ(FilesIn(out_).size(), 4u);  // three logs and the folder
    for (const QString& log : {logs[0], logs[2], logs[3]})
        EXPECT_EQ(ReadFile(out_ / fs::path(log.toStdString()).filename()), Expected(log)) << log.toStdString();
}

// Esc once the progress line counts some logs: the run stops with the logs
// in hand saved whole, and the notice counts what is in the folder.
TEST_F(FolderCommand, EscLeavesOnlyWholeFilesAndTheNoticeCountsThem) {
    SetOptions(options_);
    const QStringList logs = Logs(200);
    // Every log's reads take a while: the run lasts past the progress
    // line's delay on any machine.
    SetReadPauseForTesting(40);
    std::shared_ptr<void> fastReadsAgain(nullptr, [](void*) { SetReadPauseForTesting(0); });
    QString lineSeen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* progress = form->findChild<QFrame*>(QStringLiteral("BusyProgress"));
        if (progress == nullptr || !progress->isVisible()) return;
        const QString line = progress->findChild<QLabel*>()->text();
        static const QRegularExpression counted(QStringLiteral("^変換しています ([0-9]+)/200… \\(Esc で中止\\)$"));
        const QRegularExpressionMatch match = counted.match(line);
        if (!match.hasMatch() || match.captured(1).toInt() < 3) return;
        poll.stop();
        lineSeen = line;
        QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    });
    poll.start();
    Choose(logs);
    fastReadsAgain.reset();

    ASSERT_FALSE(lineSeen.isEmpty()) << "the run ended before Esc";
    EXPECT_TRUE(errors.empty());
    const std::set<std::string> saved = FilesIn(out_);
    EXPECT_GE(saved.size(), 3u);
    EXPECT_LT(saved.size(), logs.size());
    for (const std::string& name : saved)
        EXPECT_EQ(ReadFile(out_ / name), Expected(QString::fromStdString((in_ / name).string()))) << name;
    EXPECT_EQ(form->SaveNotice->toolTip(), ReadableFullName(Out()));
    EXPECT_EQ(form->SaveNotice->text(),
              QStringLiteral("中止しました: 200 個のうち %1 個のログを 「out」 に保存しました").arg(saved.size()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The dialogs a person meets: Load's list takes several files, and the
// folder dialog is Qt's own, titled in Japanese, choosing folders only.
TEST_F(FolderCommand, LoadsDialogTakesSeveralFilesAndTheFolderDialogChoosesAFolder) {
    const QStringList logs = Logs(2);
    form->OpenDialog1.SetChooser({});
    form->OpenDialog1.SetManyChooser({});
    form->OpenDialog1.SetFolderChooser({});
    form->OpenDialog1.Remember(logs[0]);
    struct Seen {
        bool Met = false;
        QAbstractItemView::SelectionMode Selection = QAbstractItemView::SingleSelection;
        QString Title;
        QFileDialog::FileMode Mode = QFileDialog::AnyFile;
        bool DirsOnly = false;
    };
    Seen open, folder;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        Seen& seen = open.Met ? folder : open;
        if (seen.Met) return;
        seen.Met = true;
        seen.Title = dialog->windowTitle();
        seen.Mode = dialog->fileMode();
        seen.DirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
        if (auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")))
            seen.Selection = list->selectionMode();
        if (&seen == &open) {
            // Both logs selected in the list, as Ctrl+click selects them,
            // once the list has them.
            auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            QAbstractItemModel* model = list->model();
            QModelIndexList rows;
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, list->rootIndex());
                if (index.data().toString().startsWith(QStringLiteral("log"))) rows << index;
            }
            if (rows.size() < 2) {
                seen.Met = false;  // looked at again next time
                return;
            }
            for (const QModelIndex& index : rows)
                list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            dialog->setDirectory(Out());
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    poll.start();
    Click(form->Button1);
    poll.stop();

    EXPECT_TRUE(errors.empty()) << errors.front().Text.toStdString();
    ASSERT_TRUE(open.Met);
    EXPECT_EQ(open.Selection, QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(open.Mode, QFileDialog::AnyFile) << "a typed name need not exist";
    ASSERT_TRUE(folder.Met) << (form->Document().InputBytes() ? "one file loaded" : "nothing loaded");
    EXPECT_EQ(folder.Title, QStringLiteral("変換したログを保存するフォルダ"));
    EXPECT_EQ(folder.Mode, QFileDialog::Directory);
    EXPECT_TRUE(folder.DirsOnly);
    EXPECT_EQ(FilesIn(out_), (std::set<std::string>{"log0.txt", "log1.txt"}));
}

}  // namespace
