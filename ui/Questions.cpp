/*
 * Puts each question in a modal warning box with two buttons and turns the answer into a bool,
 * true only when the accepting button was clicked.
 */
#include "ui/Questions.h"

#include <QMessageBox>
#include <QPushButton>

#include "document/FolderCommand.h"
#include "document/WindowRules.h"
#include "platform/Application.h"
#include "platform/Utf16Text.h"

bool AskKeepAsUtf8(QWidget* parent, std::size_t count) {
    QMessageBox box(QMessageBox::Warning, TApplication::Title(), QStringOf(KeepAsUtf8Question(count)),
                    QMessageBox::NoButton, parent);
    QPushButton* keep = box.addButton(QStringOf(kKeepAsUtf8Button), QMessageBox::AcceptRole);
    // As the only button with RejectRole, this is also what Esc presses, so dismissing the box
    // counts as stopping.
    box.addButton(QStringOf(kStopButton), QMessageBox::RejectRole);
    // Enter takes the choice that loses nothing.
    box.setDefaultButton(keep);
    box.exec();
    return box.clickedButton() == keep;
}

bool AskReplaceInFolder(QWidget* parent, std::size_t count, const QString& folder) {
    QMessageBox box(QMessageBox::Warning, TApplication::Title(),
                    QStringOf(ReplaceInFolderQuestion(count, Utf16View(folder))), QMessageBox::NoButton, parent);
    QPushButton* stop = box.addButton(QStringOf(kReplaceStopButton), QMessageBox::RejectRole);
    QPushButton* replace = box.addButton(QStringOf(kReplaceButton), QMessageBox::AcceptRole);
    // Enter, like Esc, leaves the files as they are.
    box.setDefaultButton(stop);
    box.exec();
    // Compared by button, not by exec()'s result, which for custom buttons is no standard button
    // code.
    return box.clickedButton() == replace;
}
