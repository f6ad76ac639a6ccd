// Fixtures for the window chrome tests: a shown borderless form at a known
// place, hit tests as the system makes them, and a watcher of one message.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Forms.h"

namespace chrometest {

// A borderless form shown at a screen rectangle; freed with the object.
class TShownForm {
public:
    explicit TShownForm(const RECT& bounds);
    ~TShownForm();
    TShownForm(const TShownForm&) = delete;
    TShownForm& operator=(const TShownForm&) = delete;

    TForm* operator->() const { return Form; }
    TForm* Get() const { return Form; }
    HWND Window() const { return Form->Handle(); }

    // A new control of class T on parent (the form when null), at bounds in
    // the parent's client coordinates; owned by the form.
    template <class T>
    T* Add(const RECT& bounds, TWinControl* parent = nullptr)
    {
        auto* control = new T(Form);
        control->SetParent(parent ? parent : Form);
        control->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
        control->HandleNeeded();
        return control;
    }

private:
    TForm* Form;
};

// The screen point dx, dy from the window's top-left corner.
POINT At(HWND window, int dx, int dy);
// What the window answers to WM_NCHITTEST at a screen point.
LRESULT HitTest(HWND window, POINT point);

// The window the system hands a hit test at a point to (the topmost window
// there that does not answer HTTRANSPARENT) and its answer.
struct THit {
    HWND Window;
    LRESULT Code;
};
THit SystemHitTest(POINT point);

// "HTCAPTION", "HTLEFT", ... for readable failures.
std::string HitName(LRESULT code);

// Sees one message of a window before everything else that hooks it
// (installed last, it is called first), and optionally keeps it from them.
class TMessageWatcher {
public:
    TMessageWatcher(HWND window, UINT message, bool swallow);
    ~TMessageWatcher();
    TMessageWatcher(const TMessageWatcher&) = delete;
    TMessageWatcher& operator=(const TMessageWatcher&) = delete;

    struct TSeen {
        WPARAM WParam;
        LPARAM LParam;
    };
    std::vector<TSeen> Seen;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR identifier,
                                      DWORD_PTR referenceData);
    HWND Window;
    UINT Message;
    bool Swallow;
};

// Presses the left mouse button at from, moves the mouse through moves and
// releases it, from a thread of its own, while this thread handles its
// messages (the system's move loop for the window moved runs in them). The
// moves after the first wait until that loop has begun. Returns when the
// button is up and the messages have been handled.
void DragWithMouse(HWND moved, POINT from, std::initializer_list<POINT> moves);

}  // namespace chrometest
