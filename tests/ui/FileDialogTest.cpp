// The real file dialog as a person would meet it: Qt's own dialog in
// Japanese, one "txt" filter, any name accepted, starting at the last name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "FileDialog.h"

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
};

// Looks at the dialog once it is up, then answers it.
void AnswerDialog(SeenDialog& seen, const QString& typedName) {
    QTimer::singleShot(0, [&seen, typedName] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen.title = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        seen.fileMode = dialog->fileMode();
        seen.acceptMode = dialog->acceptMode();
        seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        seen.sizeGrip = dialog->isSizeGripEnabled();
        seen.defaultSuffix = dialog->defaultSuffix();
        seen.selected = dialog->selectedFiles();
        if (typedName.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(typedName);
            QMetaObject::invokeMethod(dialog, "accept");  // as the Open button does
        }
    });
}

TEST(OpenDialog, IsQtsJapaneseOpenDialogThatTakesANewNameAndRemembersIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TOpenDialog dialog;
    SeenDialog seen;

    const QString newName = dir.filePath(QStringLiteral("新しいファイル"));  // does not exist yet
    AnswerDialog(seen, newName);
    EXPECT_EQ(dialog.Execute(), std::optional<QString>(newName));
    EXPECT_EQ(seen.title, QStringLiteral("開く"));
    EXPECT_EQ(seen.filters, QStringList{QStringLiteral("txt (*.txt)")});
    EXPECT_EQ(seen.fileMode, QFileDialog::AnyFile);
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_FALSE(seen.native);
    EXPECT_TRUE(seen.sizeGrip);
    EXPECT_TRUE(seen.defaultSuffix.isEmpty());

    // Cancelled the next time: it started at the name chosen before, which stays.
    AnswerDialog(seen, QString());
    EXPECT_EQ(dialog.Execute(), std::nullopt);
    EXPECT_EQ(seen.selected, QStringList{newName});
    EXPECT_EQ(dialog.FileName(), newName);
}

// What the dialog's file list shows for a folder: the column titles and the
// cells of each row, by the row's name.
struct SeenList {
    QStringList titles;
    QList<int> titleRoom;  // a title's width in the header minus what it needs
    QMap<QString, QStringList> rows;
    QMap<QString, QList<int>> cellRoom;  // a cell's column width minus its text's width
};

void LookAtTheList(SeenList& seen, const QString& folder, int rows) {
    QTimer::singleShot(0, [&seen, folder, rows] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(folder);
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        const QAbstractItemModel* model = list->model();
        // The folder is read in the background.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(list->rootIndex()) == rows; }));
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
        dialog->reject();
    });
}

TEST(OpenDialog, ListShowsJapaneseDatesSizesAndTypesUnderWholeTitles) {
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
    LookAtTheList(seen, dir.path(), 2);
    EXPECT_EQ(dialog.Execute(), std::nullopt);

    EXPECT_EQ(seen.titles, (QStringList{QStringLiteral("名前"), QStringLiteral("サイズ"),
                                        QStringLiteral("タイプ"), QStringLiteral("更新日")}));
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

}  // namespace
