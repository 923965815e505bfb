#include "ui/FormLook.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QList>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include "platform/Fonts.h"

namespace {

constexpr int kTabColumns = 8;

}  // namespace

void SetBackground(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    // The role the widget fills its background with: a check box, like every
    // button, paints Button, not Window.
    palette.setColor(widget.backgroundRole(), colour);
    widget.setPalette(palette);
}

void SetTabColumns(QPlainTextEdit& pane) {
    pane.setTabStopDistance(kTabColumns * QFontMetricsF(pane.font()).horizontalAdvance(u' '));
}

void ApplyPixelFontSizes(QWidget& form) {
    // The form first: its children inherit the size unless they set their own.
    QList<QWidget*> widgets{&form};
    widgets += form.findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const QVariant pixels = widget->property("fontPixelSize");
        if (!pixels.isValid()) continue;
        QFont font = widget->font();
        font.setPixelSize(pixels.toInt());
        widget->setFont(font);
    }
}

void FitLabelTexts(QWidget& form) {
    for (QLabel* label : form.findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty()) continue;
        QFont font = label->font();
        const int size = FittingPixelSize(font, text, label->contentsRect().size(),
                                          QStyle::visualAlignment(label->layoutDirection(), label->alignment()),
                                          label->devicePixelRatioF());
        if (size == font.pixelSize()) continue;
        font.setPixelSize(size);
        label->setFont(font);
    }
}
