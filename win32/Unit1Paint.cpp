// What TForm1 draws itself: the picture, the transparent labels, the bevel
// and the save confirmation, off screen and copied at once.
#include "win32/Unit1.h"

#include <algorithm>

#include "win32/FormParts.h"
#include "win32/SelfPainting.h"

using namespace form_parts;

void TForm1::Paint(HDC dc, const RECT& client) {
    PaintOffScreen(dc, client, [&](HDC memory) { PaintForm(dc, memory, client); });
}

void TForm1::PaintForm(HDC dc, HDC memory, const RECT& client) {
    const int width = client.right - client.left;
    HBRUSH formBrush = ::CreateSolidBrush(ColourOf(kForm.Colour, RGB(192, 192, 192)));
    ::FillRect(memory, &client, formBrush);
    ::DeleteObject(formBrush);
    ::SetBkMode(memory, TRANSPARENT);
    int clientWidth = 0;
    const TRoom room = Room(&clientWidth);
    for (std::size_t i = 0; i < kControlCount; ++i) {
        const TControlSpec& stored = kControls[i];
        RECT r = Scaled(Placed(ControlAt(i), room, clientWidth));
        switch (stored.Kind) {
        case TControlKind::Picture:
            // Aligned to the top edge: it spans the client width.
            r.right = width;
            if (picture_ != nullptr) {
                HDC source = ::CreateCompatibleDC(dc);
                HGDIOBJ old = ::SelectObject(source, picture_);
                ::SetStretchBltMode(memory, HALFTONE);
                ::SetBrushOrgEx(memory, 0, 0, nullptr);
                ::StretchBlt(memory, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, pictureSize_.cx,
                             pictureSize_.cy, SRCCOPY);
                ::SelectObject(source, old);
                ::DeleteDC(source);
            }
            break;
        case TControlKind::Bevel:
            ::DrawEdge(memory, &r, EDGE_ETCHED, BF_RECT);
            break;
        case TControlKind::Label: {
            HGDIOBJ old = ::SelectObject(memory, fonts_.Get(ControlAt(i)));
            ::SetTextColor(memory, ColourOf(stored.TextColour, ::GetSysColor(COLOR_WINDOWTEXT)));
            ::DrawTextW(memory, stored.Text, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
            ::SelectObject(memory, old);
            break;
        }
        default:
            break;
        }
    }
    if (!saveNotice_.empty()) {
        // In the labels' font and colour, its middle left out when the name
        // is too long for the room.
        RECT area = NoticeArea();
        HGDIOBJ old = ::SelectObject(memory, fonts_.Get(TControl::Label1));
        ::SetTextColor(memory, ::GetSysColor(COLOR_WINDOWTEXT));
        ::DrawTextW(memory, saveNotice_.c_str(), -1, &area,
                    DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS);
        ::SelectObject(memory, old);
    }
    // The find bar's strip under its controls, as the Qt bar fills its own.
    if (findBar_ != nullptr && findBar_->Visible())
        ::FillRect(memory, &findBar_->Area(), ::GetSysColorBrush(COLOR_BTNFACE));
}
