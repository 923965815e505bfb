// A fresh main window per test, shown as the program shows it, with the
// error box replaced by a recorder.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCheckBox>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include "conversion/ConvertLog.h"
#include "platform/Application.h"
#include "tests/support/PrintQString.h"
#include "ui/Unit1.h"

// Answers the next message box that comes up while the window works (from
// inside the box's own event loop): keeps what it showed, then presses the
// button whose text is `press`, or closes the box when it has none.
class MessageBoxAnswer {
public:
    explicit MessageBoxAnswer(QString press) : press_(std::move(press)) {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Meet(); });
        poll_.start();
    }

    bool Met = false;
    QString Title;
    QString Text;
    QStringList Buttons;
    QString Default;  // the button Enter presses

private:
    void Meet() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        poll_.stop();
        Met = true;
        Title = box->windowTitle();
        Text = box->text();
        if (box->defaultButton() != nullptr) Default = box->defaultButton()->text();
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            Buttons << button->text();
            if (button->text() == press_) chosen = button;
        }
        if (chosen)
            chosen->click();
        else
            box->reject();
    }

    QString press_;
    QTimer poll_;
};

struct ShownError {
    QString Caption;
    QString Text;
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        TApplication::SetErrorPresenter([this](const QString& caption, const QString& text) {
            errors.push_back({caption, text});
        });
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void TearDown() override {
        Form1 = nullptr;
        form.reset();
        TApplication::SetErrorPresenter({});
    }

    static void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::unique_ptr<TForm1> form;
    std::vector<ShownError> errors;
};

// A window whose file dialog answers with `next`, over files in a temporary
// folder, and whose options are set as a person would set them.
class FileWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        form->OpenDialog1.SetChooser([this](const QString&) { return next; });
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    void Load(const QString& path) {
        next = path;
        Click(form->Button1);
    }
    void Save(const QString& path) {
        next = path;
        Click(form->Button2);
    }
    void SetOptions(const TConvertOptions& options) {
        form->CheckBox1->setChecked(options.DropTime);
        form->CheckBox2->setChecked(options.ShortenNames);
        form->CheckBox3->setChecked(options.TabSeparator);
        form->ComboBox1->lineEdit()->setText(
            options.WidthIndex < 0 ? QString() : QStringLiteral("%1").arg(options.WidthIndex + 1, 2, 10, QChar(u'0')));
    }

    QTemporaryDir dir;
    std::optional<QString> next;
};
