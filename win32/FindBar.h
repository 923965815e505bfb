// The window's find bar: find as you type, find next and previous, and go to
// a line, in the pane that had the focus last (the EDIT pane or the big pane
// over it). Not a dialog: child controls of the form in a strip under the
// right pane, where the Qt window has its bar, which leave the panes usable.
// The rules and the words (matching, wrapping, line numbers) are document/'s
// TextSearch; this view reads its fields, moves the pane's selection and says
// what happened, as ui/FindBar does.
//
// Keys (anywhere in the window, TForm1::TranslateWindowKey): Ctrl+F opens the
// bar at its find field, Ctrl+G at its line field; Enter in the find field or
// F3 finds the next, Shift+Enter or Shift+F3 the previous; Enter in the line
// field goes to that line; Esc in the bar closes it and gives the focus back
// to the pane.
#pragma once

#include <windows.h>

#include <string>

#include "document/TextSearch.h"
#include "win32/Layout.h"

class TForm1;

class TWinFindBar {
public:
    // Hidden child controls of the form, with ids from `firstId` on.
    TWinFindBar(TForm1& form, int firstId);

    // Where the bar goes, in layout pixels at the stored size (the Qt
    // window's place for it, free room under the right pane).
    static constexpr TSpecRect kRect{380, 450, 420, 60};
    // Places the controls in `area` (client pixels) at this scale.
    void Place(const RECT& area, UINT dpi);
    void SetFont(HFONT font);
    bool Visible() const { return visible_; }
    // The strip's place, drawn by the form under the controls.
    const RECT& Area() const { return area_; }

    void OpenFind();
    void OpenGoTo();
    void Close();
    // Finds the field's text from the selection on (F3, Shift+F3, Enter).
    void FindNext(TFindDirection direction);
    // Goes to the line the line field names (Enter there).
    void GoToLine();

    // The bar's keys; true when the message was one.
    bool TakeKey(const MSG& message);
    // WM_COMMAND from its controls; true when it was theirs.
    bool Command(int id, int code);
    // WM_TIMER; true when it was the bar's.
    bool Timer(UINT_PTR id);
    // The focus now: a pane that has it becomes the bar's pane.
    void NoteFocus(HWND focus);

    // The pane the bar works on (Memo1 or Memo2).
    TControl Pane() const { return pane_; }
    HWND FindField() const { return findField_; }
    HWND MatchCase() const { return matchCase_; }
    HWND LineField() const { return lineField_; }
    // What the last find or go-to said (wrapped, not found, refused).
    HWND Message() const { return message_; }

    // The timer of a typed search of a big pane, among the form's timers.
    static constexpr UINT_PTR kTypedTimer = 7;
    // A typed search of a big pane waits for the typing to pause: while it
    // runs the window is busy and keys typed meanwhile are dropped.
    static constexpr UINT kTypingPauseMs = 300;

private:
    void FindTyped();
    void Find(TFindDirection direction, bool typed);
    void Say(std::u16string_view words);
    void Open(HWND field);
    std::u16string FieldText(HWND field) const;

    TForm1& form_;
    int firstId_;
    HWND findField_ = nullptr;
    HWND matchCase_ = nullptr;
    HWND lineField_ = nullptr;
    HWND message_ = nullptr;
    HFONT font_ = nullptr;
    RECT area_{};
    bool visible_ = false;
    bool typedPending_ = false;
    TControl pane_ = TControl::Memo1;
};
