// A fresh main window per test, shown as the program shows it, with the
// error box replaced by a recorder.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTest>

#include <memory>
#include <vector>

#include "Application.h"
#include "PrintQString.h"
#include "Unit1.h"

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
