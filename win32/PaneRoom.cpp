#include "PaneRoom.h"

namespace {

TLayoutRect Layout(const TSpecRect& r) { return {r.Left, r.Top, r.Width, r.Height}; }
TSpecRect Spec(const TLayoutRect& r) { return {r.Left, r.Top, r.Width, r.Height}; }

const TRoomRule& Rule() {
    static const TRoomRule rule(Layout(Stored(TControl::Memo1).Rect), Layout(Stored(TControl::Memo2).Rect),
                                kForm.ClientWidth, kForm.ClientHeight);
    return rule;
}

}  // namespace

TSpecRect SmallestClient() { return Spec(Rule().SmallestClient()); }

TRoom RoomFor(int clientWidth, int clientHeight) { return Rule().RoomFor(clientWidth, clientHeight); }

TSpecRect PlacedRect(const TSpecRect& stored, const TRoom& room) { return Spec(Rule().Other(Layout(stored), room)); }

TSpecRect Placed(TControl control, const TRoom& room, int clientWidth) {
    switch (control) {
    case TControl::Memo1:
        return Spec(Rule().LeftPane(room));
    case TControl::Memo2:
        return Spec(Rule().RightPane(room));
    default:
        break;
    }
    const TSpecRect& stored = Stored(control).Rect;
    if (Stored(control).Kind == TControlKind::Picture) return Spec(Rule().Picture(Layout(stored), room, clientWidth));
    return PlacedRect(stored, room);
}
