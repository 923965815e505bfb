#include "Questions.h"

#include <QMessageBox>
#include <QPushButton>

#include "Application.h"

bool AskKeepAsUtf8(QWidget* parent, std::size_t count) {
    QMessageBox box(QMessageBox::Warning, TApplication::Title(),
                    QStringLiteral("%1 文字がシフト JIS (コードページ 932) では表せず、「?」になります。\n"
                                   "UTF-8 にすれば、すべての文字がそのまま残ります。")
                        .arg(count),
                    QMessageBox::NoButton, parent);
    QPushButton* keep = box.addButton(QStringLiteral("UTF-8 で続ける"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("やめる"), QMessageBox::RejectRole);
    // Enter takes the choice that loses nothing.
    box.setDefaultButton(keep);
    box.exec();
    return box.clickedButton() == keep;
}
