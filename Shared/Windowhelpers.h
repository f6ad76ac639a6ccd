// Chrome for windows without a system frame: a band or a control to drag the
// window by (TDragAndDropArea), resize zones and a caption band
// (TSizeableWindow), and the window's own caption buttons (TSystemButtons).
//
// Nothing here draws the move or resize itself: the windows are hooked through
// the common controls' subclassing (SetWindowSubclass) and answer WM_NCHITTEST
// with the codes that make the system run its own move and size loops.
//
// Threads: everything here runs on the thread that owns the windows (the UI
// thread), and the system calls the subclass procedures on that thread. No
// locking.
//
// The handle classes share their implementation between copies; the hooks
// stay installed until the last copy goes. The controls and forms they are
// made for are borrowed and must outlive every copy. A hook is bound to the
// window that exists at construction: a window recreated later has none.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <boost/noncopyable.hpp>
#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>

#include "Graphics.h"

class TWinControl;
class TCustomForm;

// The one owner of one common-controls subclass of a window: installs it on
// construction and removes it on destruction, when it was installed.
class SubclassHolder : private boost::noncopyable {
public:
    // Installs procedure on window (identifier 0) with referenceData as the
    // procedure's reference data.
    SubclassHolder(HWND window, SUBCLASSPROC procedure, void* referenceData);
    virtual ~SubclassHolder();

    // Whether SetWindowSubclass succeeded.
    BOOL Installed() const { return InstallResult; }

private:
    BOOL InstallResult;
    HWND Window;
    SUBCLASSPROC Procedure;
    UINT_PTR Identifier;
};

// Lets a form be dragged by a band along its top edge, or by a chosen control.
class TDragAndDropArea {
public:
    // Empty: hooks nothing.
    TDragAndDropArea();
    // control must not be null. The form dragged is GetParentForm(control).
    // When control is that form, a press in the band of captionHeight pixels
    // (empty: the height of a system caption and frame) along the top of the
    // form's uncovered area drags it. When control lies on the form, dragging
    // the control with the left button drags the form. A control on no form
    // gets no hook.
    TDragAndDropArea(TWinControl* control, boost::optional<unsigned long> const& captionHeight);
    // Dragging control with the left button drags form; neither may be null.
    TDragAndDropArea(TWinControl* control, TCustomForm* form);
    virtual ~TDragAndDropArea();

    // Whether the hook was installed (false for an empty handle).
    explicit operator bool() const;
    // The band's height; 0 for an empty handle and for a drag control.
    int GetCaptionHeight() const;

private:
    class TImpl;
    boost::shared_ptr<TImpl> Impl;
};

// Lets a window without a frame be resized by its edges and corners and
// dragged by a caption band. Child windows that reach into those zones when
// it is made let the hit test through to the window.
class TSizeableWindow {
public:
    // Empty: hooks nothing.
    TSizeableWindow();
    // control must not be null. Empty optionals take the system's values:
    // caption height SM_CYFRAME + SM_CYCAPTION + SM_CXPADDEDBORDER, border
    // size (SM_CXFRAME, SM_CYFRAME).
    TSizeableWindow(TWinControl* control, boost::optional<unsigned long> const& captionHeight,
                    boost::optional<tagSIZE> const& borderSize);
    virtual ~TSizeableWindow();

    // Whether the window's own hook was installed.
    explicit operator bool() const;
    int GetCaptionHeight() const;
    SIZE GetBorderSize() const;
    // The caption band starts this many pixels right of the window's left
    // edge, from the next hit test on.
    void SetLeftHeaderOffset(int offset);

private:
    class TImpl;
    boost::shared_ptr<TImpl> Impl;
};

// Which caption buttons a window gets.
enum TSystemButtonsSet : int { sbsMinMaxClose = 0, sbsMinClose = 1, sbsClose = 2 };
// Whose look they take: the running Windows version's, or the active style's.
enum TSystemButtonsKind : int { sbkSystem = 0, sbkVCLStyle = 1 };

// The frame drawn around a window with caption buttons.
struct TSystemButtonsBorder {
    // Drawn, with the colour 0x333333 when a style of the program's own is
    // active, else as a raised flat edge.
    TSystemButtonsBorder();
    TSystemButtonsBorder(bool draw, boost::optional<TColor> const& color);

    // Draw a frame and give the window a 2-pixel non-client border.
    bool Draw;
    // The frame's outer colour; empty: a raised flat edge.
    boost::optional<TColor> Color;
};

// The window's own caption buttons.
//
// For now this only keeps what it was made with: it hooks nothing, draws
// nothing and answers no hit test, so operator bool is false. A window that
// uses it for its close button still closes through the system close command
// (Alt+F4, the taskbar's menu), which needs no caption button.
class TSystemButtons {
public:
    // Empty.
    TSystemButtons();
    // control must outlive every copy; a null control gives an inert object.
    TSystemButtons(TWinControl* control, TSystemButtonsSet const& set, TSystemButtonsKind const& kind,
                   TSystemButtonsBorder const& border);
    virtual ~TSystemButtons();

    explicit operator bool() const;

private:
    class TImpl;
    boost::shared_ptr<TImpl> Impl;
};
