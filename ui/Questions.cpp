#include "ui/Questions.h"

#include <QMessageBox>
#include <QPushButton>

#include "document/WindowRules.h"
#include "platform/Application.h"

namespace {

QString Text(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

bool AskKeepAsUtf8(QWidget* parent, std::size_t count) {
    QMessageBox box(QMessageBox::Warning, TApplication::Title(), Text(KeepAsUtf8Question(count)), QMessageBox::NoButton,
                    parent);
    QPushButton* keep = box.addButton(Text(kKeepAsUtf8Button), QMessageBox::AcceptRole);
    box.addButton(Text(kStopButton), QMessageBox::RejectRole);
    // Enter takes the choice that loses nothing.
    box.setDefaultButton(keep);
    box.exec();
    return box.clickedButton() == keep;
}
