/*
 * Places the form's controls by the shared room rule: stored rectangles are converted to the
 * rule's type, one rule object answers, and its answers are converted back. A room from RoomFor is
 * passed to the placing functions.
 */
#include "win32/PaneRoom.h"

namespace {

TLayoutRect RuleRect(const TSpecRect& r) { return {r.Left, r.Top, r.Width, r.Height}; }
TSpecRect ControlRect(const TLayoutRect& r) { return {r.Left, r.Top, r.Width, r.Height}; }

const TRoomRule& Rule() {
    // Built on the first call from the two panes' stored rectangles and the stored client size,
    // then reused.
    static const TRoomRule rule(RuleRect(Stored(TControl::Memo1).Rect), RuleRect(Stored(TControl::Memo2).Rect),
                                kForm.ClientWidth, kForm.ClientHeight);
    return rule;
}

}  // namespace

TSpecRect SmallestClient() { return ControlRect(Rule().SmallestClient()); }

TRoom RoomFor(int clientWidth, int clientHeight) { return Rule().RoomFor(clientWidth, clientHeight); }

TSpecRect PlacedRect(const TSpecRect& stored, const TRoom& room) {
    return ControlRect(Rule().Other(RuleRect(stored), room));
}

TSpecRect Placed(TControl control, const TRoom& room, int clientWidth) {
    switch (control) {
    case TControl::Memo1:
        return ControlRect(Rule().LeftPane(room));
    case TControl::Memo2:
        return ControlRect(Rule().RightPane(room));
    default:
        break;
    }
    const TSpecRect& stored = Stored(control).Rect;
    // The picture's rule also needs the client width; other controls move as any stored rectangle.
    if (Stored(control).Kind == TControlKind::Picture)
        return ControlRect(Rule().Picture(RuleRect(stored), room, clientWidth));
    return PlacedRect(stored, room);
}
