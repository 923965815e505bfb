#include "ui/WidthField.h"

#include <QComboBox>

#include "document/WindowRules.h"
#include "platform/Utf16Text.h"

std::optional<int> WidthIndexOfField(const QString& text) {
    // Compatibility forms ("①", "５") fold to the digits they stand for
    // before the rule both windows share.
    return WidthIndexOfText(Utf16View(text.normalized(QString::NormalizationForm_KC)));
}

QString WidthRefusal(const QString& text) { return QStringOf(WidthRefusalText(Utf16View(text))); }

int ShownEntryIndex(const QComboBox& box) { return box.findText(box.currentText(), Qt::MatchExactly); }
