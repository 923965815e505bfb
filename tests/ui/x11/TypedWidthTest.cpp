// A width typed into the width box through a real X server, as a person
// types it: the list's entries are offered, never put in place of what was
// typed, so 1 converts with width 1, not 10.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <string>

#include "tests/ui/WindowFixture.h"
#include "tests/ui/x11/XSession.h"

namespace {

struct TypedCase {
    const char* name;
    const char* typed;
    QString output;
};

class TypedWidthThroughX : public WindowTest, public testing::WithParamInterface<TypedCase> {};

TEST_P(TypedWidthThroughX, ConvertsWithTheWidthAsTyped) {
    form->Memo1->setPlainText(QStringLiteral("abc の発言:(12:34:56)\n はい\n"));
    QLineEdit& field = *form->ComboBox1->lineEdit();
    const QPoint at = field.mapToGlobal(field.rect().center());
    ASSERT_TRUE(XDoTool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.hasFocus(); }));
    ASSERT_TRUE(XDoTool({"key", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(XDoTool({"type", "--delay", "50", GetParam().typed}));
    ASSERT_TRUE(XDoTool({"key", "ctrl+Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Memo2->toPlainText().isEmpty(); }, 5000));
    EXPECT_EQ(form->ComboBox1->currentText(), QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(form->Memo2->toPlainText(), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Widths, TypedWidthThroughX,
                         testing::Values(TypedCase{"One", "1", QStringLiteral("a\t はい\n")},
                                         TypedCase{"Two", "2", QStringLiteral("ab\t はい\n")},
                                         TypedCase{"LeadingZero", "05", QStringLiteral("abc  \t はい\n")}),
                         [](const testing::TestParamInfo<TypedCase>& row) { return std::string(row.param.name); });

}  // namespace
