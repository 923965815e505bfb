// The name width typed or chosen in the width box.
#pragma once

#include <QString>

#include <optional>

class QComboBox;

// The entry index (0 for "01" .. 19 for "20") the text of the width box
// means: a number 1 to 20, with or without a leading zero, in half- or
// full-width digits, blanks around it ignored; -1 for an empty field (no
// name column); nothing for any other text, which Convert refuses.
std::optional<int> WidthIndexOfField(const QString& text);

// The message refusing such a text.
QString WidthRefusal(const QString& text);

// The index of the entry whose text the combo box's field shows, -1 when the
// typed text matches no entry (the field, not the last list choice, is what
// the user sees as chosen).
int ShownEntryIndex(const QComboBox& box);
