#include "FileDialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QStringList>

std::optional<QString> TOpenDialog::Execute() {
    std::optional<QString> chosen = chooser_ ? chooser_(fileName_) : AskPerson();
    if (chosen && !chosen->isEmpty()) fileName_ = *chosen;
    if (chosen && chosen->isEmpty()) chosen.reset();
    return chosen;
}

std::optional<QString> TOpenDialog::AskPerson() const {
    QFileDialog dialog(parent_);
    // Qt's own dialog, so that its Japanese translation applies on every
    // desktop (a native one would follow the desktop's language).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // An open dialog that still takes a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("txt (*.txt)"));
    dialog.setSizeGripEnabled(true);
    // The dialog has no caption of its own: the usual one for opening a file.
    dialog.setWindowTitle(QCoreApplication::translate("QFileDialog", "Open"));
    if (!fileName_.isEmpty()) dialog.selectFile(fileName_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}
