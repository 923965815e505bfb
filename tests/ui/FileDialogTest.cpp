// The real file dialog as a person would meet it: Qt's own dialog in
// Japanese, one "txt" filter, any name accepted, starting at the last name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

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

}  // namespace
