// The real file dialog as a person would meet it: Qt's own dialog in
// Japanese, one "txt" filter, any name accepted, starting at the last name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/Application.h"
#include "platform/FileDialog.h"
#include "platform/FileNames.h"
#include "tests/support/Sjis.h"

namespace {

struct SeenDialog {
    QString title;
    QStringList filters;
    QFileDialog::FileMode fileMode{};
    QFileDialog::AcceptMode acceptMode{};
    bool native = true;
    bool sizeGrip = false;
    QString defaultSuffix;
    QStringList selected;
    QString folder;       // the folder the dialog shows
    QString acceptLabel;  // the text on its accepting button
};

// Meets the next modal file dialog inside the event loop that Execute runs
// and hands it to `look`, which answers it and returns what went wrong
// (empty when nothing did). Nothing is asserted inside the loop: a failed
// assertion there would only leave the callback, and the dialog would stay
// open for ever. A guard instead closes whatever modal is still up after a
// while, so a dialog that never comes up, or never goes, fails the test
// through Finish once Execute has returned.
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<std::string(QFileDialog&)> look) : look_(std::move(look)) {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Meet(); });
        guard_.setSingleShot(true);
        guard_.setInterval(kGuardMs);
        QObject::connect(&guard_, &QTimer::timeout, [this] { CloseWhatIsLeft(); });
        poll_.start();
        guard_.start();
    }

    // After Execute: empty when the dialog came up, was looked at as planned
    // and went away; else what happened.
    std::string Finish() {
        poll_.stop();
        guard_.stop();
        if (!met_ && problem_.empty()) return "no file dialog came up";
        return problem_;
    }

private:
    static constexpr int kGuardMs = 30000;

    void Meet() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        // Stopped first: looking may wait for the folder in an inner event loop.
        poll_.stop();
        met_ = true;
        problem_ = look_(*dialog);
        if (!problem_.empty() && dialog->isVisible()) dialog->reject();
    }

    void CloseWhatIsLeft() {
        poll_.stop();
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        if (problem_.empty()) problem_ = met_ ? "the file dialog did not close" : "no file dialog came up in time";
        if (auto* box = qobject_cast<QDialog*>(modal))
            box->reject();
        else
            modal->close();
    }

    std::function<std::string(QFileDialog&)> look_;
    QTimer poll_;
    QTimer guard_;
    bool met_ = false;
    std::string problem_;
};

// Looks at the dialog, then answers it: Open with the typed name, or Cancel
// when there is none.
std::function<std::string(QFileDialog&)> AnswerDialog(SeenDialog& seen, const QString& typedName) {
    return [&seen, typedName](QFileDialog& dialog) {
        seen.title = dialog.windowTitle();
        seen.filters = dialog.nameFilters();
        seen.fileMode = dialog.fileMode();
        seen.acceptMode = dialog.acceptMode();
        seen.native = !dialog.testOption(QFileDialog::DontUseNativeDialog);
        seen.sizeGrip = dialog.isSizeGripEnabled();
        seen.defaultSuffix = dialog.defaultSuffix();
        seen.selected = dialog.selectedFiles();
        seen.folder = dialog.directory().absolutePath();
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) seen.acceptLabel = button->text();
        if (typedName.isEmpty()) {
            dialog.reject();
        } else {
            dialog.selectFile(typedName);
            QMetaObject::invokeMethod(&dialog, "accept");  // as the Open button does
        }
        return std::string();
    };
}

const QStringList kFilters{QStringLiteral("txt (*.txt)"), QStringLiteral("すべてのファイル (*)")};

// Qt's texts in Japanese come from Qt's own translation where it is
// installed, and from the window's own table where it is not (a system
// without the recommended translations package): each test of the dialogs
// runs with both.
enum class TQtTexts { QtsOwn, WindowsOwn };

class JapaneseDialogs : public testing::TestWithParam<TQtTexts> {
protected:
    void SetUp() override {
        if (GetParam() == TQtTexts::QtsOwn) {
            ASSERT_TRUE(App().LoadJapaneseTranslations()) << "Qt's Japanese translation is not installed";
        } else {
            ASSERT_TRUE(noTranslations_.isValid());
            ASSERT_FALSE(App().LoadJapaneseTranslations(noTranslations_.path()));
        }
    }
    void TearDown() override { App().LoadJapaneseTranslations(); }

private:
    static TApplication& App() { return *static_cast<TApplication*>(QCoreApplication::instance()); }
    QTemporaryDir noTranslations_;
};

class OpenDialog : public JapaneseDialogs {};
class SaveDialog : public JapaneseDialogs {};

std::string NameOf(const testing::TestParamInfo<TQtTexts>& info) {
    return info.param == TQtTexts::QtsOwn ? "QtsTranslation" : "WindowsOwnTexts";
}

TEST_P(OpenDialog, IsQtsJapaneseOpenDialogThatTakesANewNameAndRemembersIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TOpenDialog dialog;
    SeenDialog seen;
    // The first dialog opens in the documents folder, where there is one.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));

    const QString newName = dir.filePath(QStringLiteral("新しいファイル"));  // does not exist yet
    {
        DialogAnswer answer(AnswerDialog(seen, newName));
        const std::optional<QString> chosen = dialog.Execute();
        ASSERT_EQ(answer.Finish(), "");
        EXPECT_EQ(chosen, std::optional<QString>(newName));
    }
    qputenv("HOME", oldHome);
    EXPECT_EQ(seen.folder, QDir(home.filePath(QStringLiteral("Documents"))).absolutePath());
    EXPECT_EQ(seen.title, QStringLiteral("開く"));
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("開く(&O)"));
    EXPECT_EQ(seen.filters, kFilters);
    EXPECT_EQ(seen.fileMode, QFileDialog::AnyFile);
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_FALSE(seen.native);
    EXPECT_TRUE(seen.sizeGrip);
    EXPECT_TRUE(seen.defaultSuffix.isEmpty());

    // Cancelled the next time: it started at the name chosen before, which stays.
    {
        DialogAnswer answer(AnswerDialog(seen, QString()));
        const std::optional<QString> chosen = dialog.Execute();
        ASSERT_EQ(answer.Finish(), "");
        EXPECT_EQ(chosen, std::nullopt);
    }
    EXPECT_EQ(seen.selected, QStringList{newName});
    EXPECT_EQ(seen.folder, dir.path());
    EXPECT_EQ(dialog.FileName(), newName);
}

// What the replace question showed, and the answer given to it.
struct SeenQuestion {
    QString text;
    QStringList buttons;
};

// Types an existing name into the save dialog and presses Save; answers the
// question that follows with No and then cancels the dialog, which must
// still be open.
std::function<std::string(QFileDialog&)> DeclineToReplace(SeenDialog& seen, SeenQuestion& question,
                                                          const QString& existing) {
    return [&seen, &question, existing](QFileDialog& dialog) -> std::string {
        seen.title = dialog.windowTitle();
        seen.filters = dialog.nameFilters();
        seen.acceptMode = dialog.acceptMode();
        seen.selected = dialog.selectedFiles();
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) seen.acceptLabel = button->text();
        dialog.selectFile(existing);
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            poll.stop();
            question.text = box->text();
            for (QAbstractButton* button : box->buttons()) question.buttons << button->text().remove(u'&');
            box->button(QMessageBox::No)->click();
        });
        poll.start();
        QMetaObject::invokeMethod(&dialog, "accept");  // as the Save button does
        poll.stop();
        if (!dialog.isVisible()) return "the dialog closed although replacing was declined";
        dialog.reject();
        return {};
    };
}

TEST_P(SaveDialog, SuggestsTheNameAndAsksBeforeReplacingAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("ログ.txt"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();

    TOpenDialog dialog;
    SeenDialog seen;
    SeenQuestion question;
    const QString suggested = dir.filePath(QStringLiteral("ログ_変換.txt"));
    DialogAnswer answer(DeclineToReplace(seen, question, existing));
    const std::optional<QString> chosen = dialog.ExecuteSave(suggested);
    ASSERT_EQ(answer.Finish(), "");
    EXPECT_EQ(chosen, std::nullopt);

    EXPECT_EQ(seen.title, QStringLiteral("保存"));
    EXPECT_EQ(seen.acceptLabel, QStringLiteral("保存(&S)"));
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.filters, kFilters);
    EXPECT_EQ(seen.selected, QStringList{suggested});
    EXPECT_TRUE(question.text.contains(QStringLiteral("ログ.txt"))) << question.text.toStdString();
    EXPECT_EQ(question.buttons, QStringList({QStringLiteral("はい(Y)"), QStringLiteral("いいえ(N)")}))
        << question.buttons.join(u',').toStdString();
    // Declined: the old file is untouched.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
}

// A folder with a log named on Windows (code page 932 bytes, not UTF-8)
// beside one named in UTF-8.
class Cp932Folder {
public:
    Cp932Folder() {
        const std::string folder = QFile::encodeName(dir_.path()).toStdString();
        for (const std::string& leaf : {Sjis("ログ 2024年") + ".txt", std::string("メモ.txt")}) {
            std::FILE* file = std::fopen((folder + "/" + leaf).c_str(), "wb");
            if (file) std::fclose(file);
        }
        log_ = FileNameFromBytes(folder + "/" + Sjis("ログ 2024年") + ".txt");
    }
    // Qt cannot see the code page 932 name, so cannot remove it with the folder.
    ~Cp932Folder() { std::filesystem::remove(FileNameBytes(log_)); }
    Cp932Folder(const Cp932Folder&) = delete;
    Cp932Folder& operator=(const Cp932Folder&) = delete;

    QString Path() const { return dir_.path(); }
    QString Log() const { return log_; }  // the log's own bytes

private:
    QTemporaryDir dir_;
    QString log_;
};

// The names below Qt's list, and the name box's text.
struct SeenBytesNames {
    QStringList names;
    bool shown = false;
    QString nameBox;
};

// Reads the list of names that are not UTF-8, then takes the row named
// `take` by a double click on it, or accepts the name box when it is empty.
std::function<std::string(QFileDialog&)> TakeFromBytesNames(SeenBytesNames& seen, const QString& take) {
    return [&seen, take](QFileDialog& dialog) -> std::string {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("bytesNames"));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (list == nullptr || edit == nullptr) return "the dialog has no list of other names";
        seen.shown = list->isVisible();
        for (int row = 0; row < list->count(); ++row) seen.names << list->item(row)->text();
        seen.nameBox = edit->text();
        if (take.isEmpty()) {
            QMetaObject::invokeMethod(&dialog, "accept");
            return {};
        }
        const QList<QListWidgetItem*> rows = list->findItems(take, Qt::MatchExactly);
        if (rows.size() != 1) return "no row to take";
        const QPoint middle = list->visualItemRect(rows.first()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middle);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, middle);
        return {};
    };
}

TEST_P(OpenDialog, ListsCp932NamesReadableAndOpensTheirBytes) {
    const Cp932Folder folder;
    TOpenDialog dialog;
    dialog.Remember(QDir(folder.Path()).filePath(QStringLiteral("メモ.txt")));
    SeenBytesNames seen;
    DialogAnswer answer(TakeFromBytesNames(seen, QStringLiteral("ログ 2024年.txt")));
    const std::optional<QString> chosen = dialog.Execute();
    ASSERT_EQ(answer.Finish(), "");
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.names, QStringList{QStringLiteral("ログ 2024年.txt")});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(FileNameBytes(*chosen), FileNameBytes(folder.Log()));
}

TEST_P(OpenDialog, ReadableNameTypedOpensTheCp932File) {
    const Cp932Folder folder;
    TOpenDialog dialog;
    SeenDialog seen;
    DialogAnswer answer(AnswerDialog(seen, QDir(folder.Path()).filePath(QStringLiteral("ログ 2024年.txt"))));
    const std::optional<QString> chosen = dialog.Execute();
    ASSERT_EQ(answer.Finish(), "");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(FileNameBytes(*chosen), FileNameBytes(folder.Log()));
}

// Beside a UTF-8 file that reads the same, the name typed is that file.
TEST_P(OpenDialog, ReadableNameTypedBesideItsUtf8TwinOpensTheTwin) {
    const Cp932Folder folder;
    const QString twin = QDir(folder.Path()).filePath(QStringLiteral("ログ 2024年.txt"));
    QFile file(twin);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TOpenDialog dialog;
    SeenDialog seen;
    DialogAnswer answer(AnswerDialog(seen, twin));
    const std::optional<QString> chosen = dialog.Execute();
    ASSERT_EQ(answer.Finish(), "");
    EXPECT_EQ(chosen, std::optional<QString>(twin));
}

TEST_P(SaveDialog, ShowsACp932SuggestionReadableAndSavesUnderItsBytes) {
    const Cp932Folder folder;
    const QString suggested =
        FileNameFromBytes(QFile::encodeName(folder.Path()).toStdString() + "/" + Sjis("ログ 2024年_変換") + ".txt");
    TOpenDialog dialog;
    SeenBytesNames seen;
    DialogAnswer answer(TakeFromBytesNames(seen, QString()));
    const std::optional<QString> chosen = dialog.ExecuteSave(suggested);
    ASSERT_EQ(answer.Finish(), "");
    EXPECT_EQ(seen.nameBox, QStringLiteral("ログ 2024年_変換.txt"));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(FileNameBytes(*chosen), FileNameBytes(suggested));
}

// What the dialog's file list shows for a folder: the column titles and the
// cells of each row, by the row's name.
struct SeenList {
    QStringList titles;
    QList<int> titleRoom;  // a title's width in the header minus what it needs
    QMap<QString, QStringList> rows;
    QMap<QString, QList<int>> cellRoom;  // a cell's column width minus its text's width
};

// Shows the folder in the dialog, reads its list, then cancels.
std::function<std::string(QFileDialog&)> LookAtTheList(SeenList& seen, const QString& folder, int rows) {
    return [&seen, folder, rows](QFileDialog& dialog) -> std::string {
        dialog.setDirectory(folder);
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (list == nullptr) return "the dialog has no file list";
        const QAbstractItemModel* model = list->model();
        // The folder is read in the background.
        if (!QTest::qWaitFor([&] { return model->rowCount(list->rootIndex()) == rows; }))
            return "the list never showed " + std::to_string(rows) + " rows";
        QHeaderView* header = list->header();
        const QFontMetrics metrics(list->font());
        for (int column = 0; column < header->count(); ++column) {
            seen.titles << model->headerData(column, Qt::Horizontal).toString();
            seen.titleRoom << header->sectionSize(column) - header->sectionSizeHint(column);
        }
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QString name = model->index(row, 0, list->rootIndex()).data().toString();
            for (int column = 1; column < header->count(); ++column) {
                const QString text = model->index(row, column, list->rootIndex()).data().toString();
                seen.rows[name] << text;
                seen.cellRoom[name] << header->sectionSize(column) - metrics.horizontalAdvance(text);
            }
        }
        dialog.reject();
        return {};
    };
}

TEST_P(OpenDialog, ListShowsJapaneseDatesSizesAndTypesUnderWholeTitles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile log(dir.filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // Three digits and the word for bytes: the widest size a small log gets.
    log.write(QByteArray(999, 'x'));
    ASSERT_TRUE(log.flush());  // or closing would write, and date, the file again
    ASSERT_TRUE(log.setFileTime(QDateTime(QDate(2026, 12, 5), QTime(9, 41)), QFileDevice::FileModificationTime));
    log.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    TOpenDialog dialog;
    SeenList seen;
    DialogAnswer answer(LookAtTheList(seen, dir.path(), 2));
    const std::optional<QString> chosen = dialog.Execute();
    ASSERT_EQ(answer.Finish(), "");
    EXPECT_EQ(chosen, std::nullopt);

    EXPECT_EQ(seen.titles, (QStringList{QStringLiteral("名前"), QStringLiteral("サイズ"), QStringLiteral("タイプ"),
                                        QStringLiteral("更新日")}));
    for (int room : seen.titleRoom) EXPECT_GE(room, 0) << "a column title is cut";
    ASSERT_EQ(seen.rows.size(), 2);
    // Size, type, time (local, in the Japanese short form).
    const QStringList file = seen.rows.value(QStringLiteral("log.txt"));
    ASSERT_EQ(file.size(), 3);
    EXPECT_EQ(file[0], QStringLiteral("999 バイト"));
    EXPECT_EQ(file[2], QStringLiteral("2026/12/05 9:41"));
    const QStringList folder = seen.rows.value(QStringLiteral("sub"));
    ASSERT_EQ(folder.size(), 3);
    EXPECT_EQ(folder[0], QString());
    EXPECT_EQ(folder[1], QStringLiteral("フォルダ"));
    EXPECT_TRUE(folder[2].contains(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d?\\d:\\d\\d$"))))
        << folder[2].toStdString();
    // No English word ("Dec", "bytes", "Folder", "document") and room for
    // every text in its column, with the item's margins.
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    for (const QString& name : seen.rows.keys()) {
        for (qsizetype i = 0; i < 3; ++i) {
            const QString& cell = seen.rows[name][i];
            SCOPED_TRACE(cell.toStdString());
            EXPECT_FALSE(cell.contains(latinWord));
            EXPECT_GE(seen.cellRoom[name][i], 8);
        }
    }
}

// Every text a person can meet in the dialogs and the panes' context menus:
// titles, labels, buttons and their tips, the actions of the menus, the
// list's column titles. None is English (a shortcut's keys after a TAB are
// the keyboard's own names).
QStringList ShownTexts(QWidget& top) {
    QStringList texts{top.windowTitle()};
    for (QLabel* label : top.findChildren<QLabel*>()) texts << label->text();
    for (QAbstractButton* button : top.findChildren<QAbstractButton*>()) texts << button->text() << button->toolTip();
    for (QAction* action : top.findChildren<QAction*>()) texts << action->text().section(u'\t', 0, 0);
    for (QHeaderView* header : top.findChildren<QHeaderView*>())
        for (int column = 0; column < header->count(); ++column)
            texts << header->model()->headerData(column, Qt::Horizontal).toString();
    return texts;
}

QStringList EnglishAmong(const QStringList& texts) {
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    QStringList english;
    for (const QString& text : texts)
        if (text.contains(latinWord) && text != QStringLiteral("OK")) english << text;
    return english;
}

std::function<std::string(QFileDialog&)> CollectTexts(QStringList& texts) {
    return [&texts](QFileDialog& dialog) -> std::string {
        texts << ShownTexts(dialog);
        dialog.reject();
        return {};
    };
}

TEST_P(JapaneseDialogs, NoTextOfTheDialogsOrContextMenusIsEnglish) {
    QStringList texts;
    TOpenDialog dialog;
    // Load's, Save's and the folder dialog of several logs.
    for (const int which : {0, 1, 2}) {
        DialogAnswer answer(CollectTexts(texts));
        const std::optional<QString> chosen = which == 0   ? dialog.Execute()
                                              : which == 1 ? dialog.ExecuteSave(QStringLiteral("a.txt"))
                                                           : dialog.ExecuteFolder(QStringLiteral("フォルダ"));
        ASSERT_EQ(answer.Finish(), "");
        EXPECT_EQ(chosen, std::nullopt);
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    texts << ShownTexts(box);
    QPlainTextEdit pane(QStringLiteral("text"));
    pane.selectAll();
    std::unique_ptr<QMenu> paneMenu(pane.createStandardContextMenu());
    texts << ShownTexts(*paneMenu);
    QLineEdit field(QStringLiteral("text"));
    field.selectAll();
    std::unique_ptr<QMenu> fieldMenu(field.createStandardContextMenu());
    texts << ShownTexts(*fieldMenu);
    texts.removeAll(QString());
    ASSERT_GT(texts.size(), 20);
    EXPECT_EQ(EnglishAmong(texts), QStringList());
    EXPECT_TRUE(texts.contains(QStringLiteral("はい(&Y)"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("コピー(&C)"))) << texts.join(u'|').toStdString();
}

const auto kBoth = testing::Values(TQtTexts::QtsOwn, TQtTexts::WindowsOwn);
INSTANTIATE_TEST_SUITE_P(BothTranslations, OpenDialog, kBoth, NameOf);
INSTANTIATE_TEST_SUITE_P(BothTranslations, SaveDialog, kBoth, NameOf);
INSTANTIATE_TEST_SUITE_P(BothTranslations, JapaneseDialogs, kBoth, NameOf);

}  // namespace
