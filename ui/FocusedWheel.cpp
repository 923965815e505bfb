/*
 * Keeps the mouse wheel from changing a widget that lacks the focus, by an event filter installed
 * on it.
 */
#include "ui/FocusedWheel.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

class TWheelOnlyWhenFocused : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && !widget->hasFocus()) {
                // Returning true keeps the event from the widget, and ignoring it lets Qt offer it
                // to the parent, which can then scroll.
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

// The box owns its filter, which is deleted along with it.
void TakeWheelOnlyWhenFocused(QWidget& box) { box.installEventFilter(new TWheelOnlyWhenFocused(&box)); }
