#include "ui/FocusMark.h"

#include <QPainter>
#include <QPen>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>

namespace {

class TFocusMarkStyle : public QProxyStyle {
public:
    // No base style given: the application's style, whatever it is, draws
    // the button; only the mark is added.
    TFocusMarkStyle() = default;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_PushButton || !(option->state & State_HasFocus)) return;
        painter->save();
        QPen pen(option->palette.color(QPalette::ButtonText));
        // One pixel on, one off: the dotted frame Windows draws.
        pen.setDashPattern({1.0, 1.0});
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(3, 3, -4, -4));
        painter->restore();
    }
};

}  // namespace

void ShowFocusMarks(QWidget& window) {
    auto* style = new TFocusMarkStyle;
    style->setParent(&window);
    for (QPushButton* button : window.findChildren<QPushButton*>()) button->setStyle(style);
}
