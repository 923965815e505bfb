// The window's layout at sizes other than the stored one, by the rule both
// windows share (document/RoomRule.h), over the form's widgets.
#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "document/RoomRule.h"

class TPaneRoom {
public:
    // Records the stored places of form's children: call once, after the
    // stored layout has been applied and before the form is resized.
    TPaneRoom(QWidget& form, QWidget& leftPane, QWidget& rightPane, QWidget& picture);

    // Places every recorded control for a client area of `client`.
    void Apply(QSize client) const;

    // The stored client size, and the smallest one at which the panes keep
    // a usable size (below it nothing shrinks further).
    QSize StoredSize() const { return stored_; }
    QSize SmallestSize() const;

    // The client size to open at on a screen whose free area is `available`,
    // with `frame` the room the window's frame takes: the stored size where it
    // fits, else as much as fits (never below SmallestSize).
    QSize OpeningSize(QRect available, QSize frame) const;

private:
    struct TPlace {
        QPointer<QWidget> Widget;
        QRect Stored;
    };
    QSize stored_;
    TRoomRule rule_;
    QPointer<QWidget> leftPane_;
    QPointer<QWidget> rightPane_;
    QPointer<QWidget> picture_;
    QRect pictureStored_;
    QList<TPlace> others_;
};
