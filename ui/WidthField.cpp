#include "WidthField.h"

std::optional<int> WidthIndexOfField(const QString& text) {
    // Full-width digits and blanks, as a Japanese input method types them,
    // become their ASCII forms.
    QString field = text.normalized(QString::NormalizationForm_KC).trimmed();
    if (field.isEmpty()) return -1;
    // One leading zero, as the list's entries have it ("05"), and no more.
    if (field.size() > 1 && field.startsWith(u'0')) field.remove(0, 1);
    if (field.startsWith(u'0') || field.size() > 2) return std::nullopt;
    int width = 0;
    for (const QChar c : field) {
        if (c < u'0' || c > u'9') return std::nullopt;
        width = width * 10 + (c.unicode() - u'0');
    }
    if (width < 1 || width > 20) return std::nullopt;
    return width - 1;
}

QString WidthRefusal(const QString& text) {
    return QStringLiteral("名前の幅「%1」は使えません\n1 から 20 までの数を入れてください (空にすると名前を出しません)")
        .arg(text);
}
