// Controls: TControl (a rectangle on a parent with a font and a caption),
// TGraphicControl (drawn by its parent, no window of its own) and
// TWinControl (a control with a window, created on demand).
//
// Windows of the class library's own classes (forms, frames) run every
// message through the virtual Dispatch; the default processing of the
// system's window procedure is DefaultHandler. Child windows of the system's
// classes (progress bar, static text, button) keep their own procedures; their
// parent serves the notifications they send (colours, clicks, drawing) by
// handing them to the control object. Main thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "HandleOwner.h"

struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

class TWinControl;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return ParentControl; }
    void SetParent(TWinControl* parent);

    int Left() const { return ControlLeft; }
    int Top() const { return ControlTop; }
    int Width() const { return ControlWidth; }
    int Height() const { return ControlHeight; }
    void SetLeft(int left) { SetBounds(left, ControlTop, ControlWidth, ControlHeight); }
    void SetTop(int top) { SetBounds(ControlLeft, top, ControlWidth, ControlHeight); }
    void SetWidth(int width) { SetBounds(ControlLeft, ControlTop, width, ControlHeight); }
    void SetHeight(int height) { SetBounds(ControlLeft, ControlTop, ControlWidth, height); }
    virtual void SetBounds(int left, int top, int width, int height);
    // The bounds in the parent's client coordinates.
    RECT BoundsRect() const { return {ControlLeft, ControlTop, ControlLeft + ControlWidth, ControlTop + ControlHeight}; }

    bool Visible() const { return ControlVisible; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    const UnicodeString& Caption() const { return ControlCaption; }
    void SetCaption(const UnicodeString& caption);

    // The control's font. Changing it makes the control keep its own font
    // (ParentFont false); with ParentFont true it follows the parent's font.
    TFont* Font() const { return ControlFont.get(); }
    bool ParentFont() const { return FollowsParentFont; }
    void SetParentFont(bool parentFont);

    // Kept from the form resource; windowed controls take the focus in the
    // order they were created.
    int TabOrder = -1;

    // Rescales position, size and font (when not the parent's) by
    // multiplier/divider, and the children of a windowed control with it.
    void ScaleBy(int multiplier, int divider) { ChangeScale(multiplier, divider); }

    virtual void Invalidate();

    bool ReadProperty(const UnicodeString& name, const UnicodeString& value) override;

protected:
    virtual void ChangeScale(int multiplier, int divider);
    virtual void BoundsChanged() {}
    virtual void CaptionChanged() { Invalidate(); }
    virtual void VisibleChanged() {}
    virtual void FontChanged() { Invalidate(); }
    // The font's colour as the active style draws it.
    COLORREF FontColor() const;

    int ControlLeft = 0;
    int ControlTop = 0;
    int ControlWidth = 0;
    int ControlHeight = 0;
    bool ControlVisible = true;

private:
    friend class TWinControl;
    void FontChangeNotified();
    void TakeParentFont();

    TWinControl* ParentControl = nullptr;
    UnicodeString ControlCaption;
    std::unique_ptr<TFont> ControlFont;
    bool FollowsParentFont = true;
    bool TakingParentFont = false;
};

// A control drawn on its parent's window (labels, images): transparent by nature.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
    // Draws the control; dc is the parent's, in the parent's client coordinates.
    virtual void Paint(HDC dc) = 0;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    // The window, created (with the parent's and all children's) when first asked for.
    HWND Handle();
    bool HandleAllocated() const { return WindowHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    void DestroyHandle();

    int ControlCount() const { return static_cast<int>(Children.size()); }
    TControl* Controls(int index) const { return Children.at(index); }

    TColor Color() const { return BackColor; }
    void SetColor(TColor color);
    // The background as the active style draws it (the parent's when ParentColor).
    COLORREF BackgroundColor() const;
    bool ParentColor = false;

    // Every message of a window of the class library's own classes passes here.
    virtual void Dispatch(TMessage& message);
    // The system's default processing of a message.
    void DefaultHandler(TMessage& message);

    void Invalidate() override;
    // Re-reads the active style's colours for this control and its children.
    virtual void StyleChanged();

    // The control whose window this is, or null.
    static TWinControl* FindControl(HWND window);

protected:
    struct TCreateParams {
        UnicodeString WindowClass;
        bool OwnClass = false;  // our window procedure, registered under WindowClass
        DWORD Style = 0;
        DWORD ExStyle = 0;
        int X = 0, Y = 0, Width = 0, Height = 0;
        HWND WndParent = nullptr;
        int Id = 0;
    };
    virtual void CreateParams(TCreateParams& params);
    // Runs once the window exists and has its font, before the children's windows.
    virtual void HandleCreated() {}
    // Draws on the window's own background, below the graphic controls.
    virtual void PaintWindow(HDC) {}
    // Colours for a child window of the system's classes (WM_CTLCOLOR...):
    // the text in the control's font colour on the parent's background.
    virtual HBRUSH CtlColor(HDC dc);
    // A notification (WM_COMMAND) this control's window sent to its parent.
    virtual void Command(WORD) {}
    // An owner-drawn control's drawing request; false leaves it to the system.
    virtual bool DrawItem(const DRAWITEMSTRUCT&) { return false; }
    // A brush of BackgroundColor(), owned by the control.
    HBRUSH BackgroundBrush();

    void ChangeScale(int multiplier, int divider) override;
    void BoundsChanged() override;
    void CaptionChanged() override;
    void VisibleChanged() override;
    void FontChanged() override;

private:
    friend class TControl;
    friend LRESULT CALLBACK ClassLibWindowProc(HWND, UINT, WPARAM, LPARAM);
    void CreateWnd();
    void PaintAll(HDC dc);
    void ForgetHandles();

    HWND WindowHandle = nullptr;
    std::vector<TControl*> Children;
    TColor BackColor = clBtnFace;
    TGdiObject Brush;
    COLORREF BrushColor = 0;
};

// The window procedure of the class library's own window classes.
LRESULT CALLBACK ClassLibWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
