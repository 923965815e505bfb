#include "platform/Fonts.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <cmath>

void InstallFontSubstitutions() {
    // IPAGothic lacks a few code page 932 characters (U+2211); Noto Sans Mono
    // CJK JP fills them at the same 1x / 2x widths.
    QFont::insertSubstitutions(kFixedPitchFontName,
                               {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")});
    QFont::insertSubstitutions(kProportionalFontName,
                               {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    // No free twin of the heavy heading face. IPAPGothic, made bold by Qt,
    // rather than Noto Sans CJK JP Bold: its line (ascent and descent) is a
    // quarter lower, so the title fits its 24-pixel label at 22 pixels where
    // Noto would have to shrink to 17.
    QFont::insertSubstitutions(kHeadingFontName, {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
}

namespace {

// Antialiasing leaves a faint fringe around the glyphs; losing less than a
// quarter of a pixel's cover at the box's edge shows nothing.
constexpr int kVisibleAlpha = 64;

constexpr int kSmallestPixelSize = 6;

bool InkStaysInside(const QFont& font, const QString& text, const QSize& box, Qt::Alignment alignment, qreal ratio) {
    const QFontMetricsF metrics(font);
    // Room on every side for whatever the text would draw beyond the box.
    const int margin = static_cast<int>(std::ceil(metrics.height()));
    const int width = std::max(box.width(), static_cast<int>(std::ceil(metrics.horizontalAdvance(text))));
    const QSize canvasSize(width + 2 * margin, std::max(box.height(), margin) + 2 * margin);
    QImage canvas((QSizeF(canvasSize) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The label's own call, without the clipping that would hide a cut.
        painter.drawText(QRect(QPoint(margin, margin), box), static_cast<int>(alignment) | Qt::TextDontClip, text);
    }
    const QRect inside(
        QPoint(static_cast<int>(std::lround(margin * ratio)), static_cast<int>(std::lround(margin * ratio))),
        (QSizeF(box) * ratio).toSize());
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        const bool rowInside = y >= inside.top() && y <= inside.bottom();
        for (int x = 0; x < canvas.width(); ++x) {
            if (rowInside && x == inside.left()) x = inside.right() + 1;
            if (x < canvas.width() && qAlpha(row[x]) >= kVisibleAlpha) return false;
        }
    }
    return true;
}

}  // namespace

int FittingPixelSize(const QFont& font, const QString& text, const QSize& box, Qt::Alignment alignment,
                     qreal screenRatio) {
    const int own = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    QList<qreal> ratios{1.0, 2.0};
    if (!ratios.contains(screenRatio)) ratios << screenRatio;
    QFont trial = font;
    for (int size = own; size > kSmallestPixelSize; --size) {
        trial.setPixelSize(size);
        bool fits = true;
        for (const qreal ratio : ratios) {
            if (!InkStaysInside(trial, text, box, alignment, ratio)) {
                fits = false;
                break;
            }
        }
        if (fits) return size;
    }
    return kSmallestPixelSize;
}
