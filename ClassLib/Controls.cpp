/*
 * Implements the control tree and its windows. TControl holds bounds, visibility, caption, font
 * and the parent link. Its changes invalidate the old and new rectangles on the parent's window
 * and call virtual hooks, which TWinControl turns into calls on its window. TWinControl creates
 * windows on demand: Handle creates the parent's window first, and CreateWnd then creates the
 * whole subtree top-down. Each window carries a property pointing to its object, which FindControl
 * reads. Windows of the library's own classes send every message through ClassLibWindowProc into
 * Dispatch. Dispatch paints them and hands the colour, command and draw notifications of
 * system-class children to those children's objects.
 */
#include "Controls.h"

#include <algorithm>

#include "Application.h"
#include "Styles.h"

namespace {
// The window property under which each window stores its control pointer.
const wchar_t ControlProperty[] = L"ClassLib.TWinControl";

void RegisterOwnClass(const UnicodeString& name)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof(existing);
    // A class name is registered once per process; later controls reuse the first registration's
    // settings.
    if (GetClassInfoExW(instance, name.c_str(), &existing))
        return;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    // Every own class shares this procedure, which routes messages to Dispatch.
    windowClass.lpfnWndProc = ClassLibWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The program's own icon when it carries one; the system's otherwise.
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.lpszClassName = name.c_str();
    RegisterClassExW(&windowClass);
}

// Ends BeginPaint's painting on every way out of a paint handler.
class TPaintInBlock {
public:
    // Relies on member order: Paint is zeroed before Dc's initialiser passes it to BeginPaint.
    // Declaring Dc first would let the zeroing overwrite what BeginPaint filled in.
    explicit TPaintInBlock(HWND window) : Window(window), Dc(BeginPaint(window, &Paint)) {}
    ~TPaintInBlock() { EndPaint(Window, &Paint); }
    TPaintInBlock(const TPaintInBlock&) = delete;
    TPaintInBlock& operator=(const TPaintInBlock&) = delete;
    HDC Get() const { return Dc; }

private:
    HWND Window;
    PAINTSTRUCT Paint = {};
    HDC Dc;
};
}  // namespace

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner), ControlFont(std::make_unique<TFont>())
{
    // Direct changes to the font reach FontChangeNotified; the destructor clears this hook before
    // the control is torn down.
    ControlFont->OnChange = [this] { FontChangeNotified(); };
}

TControl::~TControl()
{
    ControlFont->OnChange = nullptr;
    // By now ~TWinControl has already destroyed any window, and the dynamic type is TControl. This
    // only leaves the parent's list and invalidates the old rectangle there.
    SetParent(nullptr);
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == ParentControl)
        return;
    if (ParentControl) {
        // The old area is invalidated while the control is still in the old parent, so that parent
        // repaints where it was.
        Invalidate();
        auto& siblings = ParentControl->Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        // The window was a child of the old parent's window, so it goes. It is recreated at once
        // under a new parent that has a window, or later on demand.
        if (auto* windowed = dynamic_cast<TWinControl*>(this))
            windowed->DestroyHandle();
    }
    ParentControl = parent;
    if (!parent)
        return;
    parent->Children.push_back(this);
    if (FollowsParentFont)
        TakeParentFont();
    // A windowed control joins a parent whose window already exists at once.
    if (auto* windowed = dynamic_cast<TWinControl*>(this))
        if (parent->HandleAllocated())
            windowed->CreateWnd();
    Invalidate();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Unchanged bounds cause no repaint and no BoundsChanged.
    if (left == ControlLeft && top == ControlTop && width == ControlWidth && height == ControlHeight)
        return;
    // Invalidating before and after repaints both the old and the new rectangle on the parent.
    Invalidate();
    ControlLeft = left;
    ControlTop = top;
    ControlWidth = width;
    ControlHeight = height;
    BoundsChanged();
    Invalidate();
}

void TControl::SetVisible(bool visible)
{
    if (visible == ControlVisible)
        return;
    Invalidate();
    ControlVisible = visible;
    VisibleChanged();
    Invalidate();
}

void TControl::SetCaption(const UnicodeString& caption)
{
    if (caption == ControlCaption)
        return;
    ControlCaption = caption;
    CaptionChanged();
}

void TControl::SetParentFont(bool parentFont)
{
    // TakeParentFont's Assign fires the font's change hook. TakingParentFont keeps that hook from
    // clearing the flag just set.
    FollowsParentFont = parentFont;
    if (parentFont && ParentControl)
        TakeParentFont();
}

void TControl::TakeParentFont()
{
    TakingParentFont = true;
    ControlFont->Assign(*ParentControl->Font());
    TakingParentFont = false;
}

void TControl::FontChangeNotified()
{
    // Any direct change, for example Font.Height from a resource, makes the control keep its own
    // font from then on.
    if (!TakingParentFont)
        FollowsParentFont = false;
    FontChanged();
}

void TControl::Invalidate()
{
    // FALSE skips erasing; a parent of the library's own class fills the whole background in
    // WM_PAINT anyway.
    if (ParentControl && ParentControl->HandleAllocated()) {
        const RECT bounds = BoundsRect();
        InvalidateRect(ParentControl->Handle(), &bounds, FALSE);
    }
}

COLORREF TControl::FontColor() const { return StyleServices()->GetSystemColor(ControlFont->Color()); }

void TControl::ChangeScale(int multiplier, int divider)
{
    // MulDiv rounds. ScaleBy(144, 96) turns Left 10 into 15 and Width 75 into 113, since 112.5
    // rounds up.
    SetBounds(MulDiv(ControlLeft, multiplier, divider), MulDiv(ControlTop, multiplier, divider),
              MulDiv(ControlWidth, multiplier, divider), MulDiv(ControlHeight, multiplier, divider));
    // A control using its parent's font is not scaled here. It gets the parent's scaled font
    // through the parent's FontChanged, because TWinControl scales itself before its children.
    if (!FollowsParentFont)
        ControlFont->SetHeight(MulDiv(ControlFont->Height(), multiplier, divider));
}

bool TControl::ReadProperty(const UnicodeString& name, const UnicodeString& value)
{
    // The Font.* entries change the font directly and so clear ParentFont. A ParentFont=true read
    // later in the resource takes the parent's font again, so order matters.
    if (name == L"Left")
        SetLeft(value.ToInt());
    else if (name == L"Top")
        SetTop(value.ToInt());
    else if (name == L"Width")
        SetWidth(value.ToInt());
    else if (name == L"Height")
        SetHeight(value.ToInt());
    else if (name == L"Visible")
        SetVisible(ReadBoolValue(value));
    else if (name == L"Caption")
        SetCaption(value);
    else if (name == L"TabOrder")
        TabOrder = value.ToInt();
    else if (name == L"ParentFont")
        SetParentFont(ReadBoolValue(value));
    else if (name == L"Font.Name")
        ControlFont->SetName(value);
    else if (name == L"Font.Height")
        ControlFont->SetHeight(value.ToInt());
    else if (name == L"Font.Color")
        ControlFont->SetColor(StringToColor(value));
    else if (name == L"Font.Charset")
        ControlFont->SetCharset(value == L"DEFAULT_CHARSET" ? DEFAULT_CHARSET : value.ToInt());
    else
        return TComponent::ReadProperty(name, value);
    return true;
}

// ------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl()
{
    // The window is destroyed while Children is still filled, so ForgetHandles clears the
    // children's handles too. The children are then only unlinked, not freed.
    DestroyHandle();
    // The children stay with their owner, which destroys them; they only lose their parent.
    for (TControl* child : Children)
        child->ParentControl = nullptr;
    Children.clear();
}

TWinControl* TWinControl::FindControl(HWND window)
{
    // Windows not bound through CreateWnd or WM_NCCREATE have no property and give null.
    return window ? static_cast<TWinControl*>(GetPropW(window, ControlProperty)) : nullptr;
}

HWND TWinControl::Handle()
{
    if (!WindowHandle) {
        // Creating the parent's window also creates this one among its children. The direct
        // CreateWnd below runs only when that did not happen, for example with no parent.
        if (Parent())
            Parent()->HandleNeeded();  // creates this window with the parent's children
        if (!WindowHandle)
            CreateWnd();
    }
    return WindowHandle;
}

void TWinControl::CreateParams(TCreateParams& params)
{
    // Visibility comes from Visible; WS_CLIPSIBLINGS keeps overlapping child windows from drawing
    // over each other.
    params.Style = WS_CHILD | WS_CLIPSIBLINGS | (Visible() ? WS_VISIBLE : 0);
    params.X = Left();
    params.Y = Top();
    params.Width = Width();
    params.Height = Height();
    // Asking for the parent's handle creates the parent's window first, if needed.
    params.WndParent = Parent() ? Parent()->Handle() : nullptr;
}

void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    if (params.OwnClass)
        RegisterOwnClass(params.WindowClass);
    HWND window = CreateWindowExW(params.ExStyle,                                   // dwExStyle
                                  params.WindowClass.c_str(),                       // lpClassName
                                  Caption().c_str(),                                // lpWindowName
                                  params.Style,                                     // dwStyle
                                  params.X, params.Y, params.Width, params.Height,  // position and size
                                  params.WndParent,                                 // hWndParent (owner)
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(params.Id)),  // hMenu: child id
                                  GetModuleHandleW(nullptr),                        // hInstance
                                  params.OwnClass ? this : nullptr);                // lpParam
    if (!window)
        throw EOSError(L"Cannot create the window of " + ClassName() + L": " + SysErrorMessage(GetLastError()),
                       GetLastError());
    WindowHandle = window;
    // For system-class windows this binds the object for the first time; own classes were bound at
    // WM_NCCREATE.
    SetPropW(window, ControlProperty, this);
    // FALSE: the font is set without a redraw, since the new window has not been painted yet.
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), FALSE);
    HandleCreated();
    // Windowed children are created after HandleCreated, in the order they joined this parent.
    for (TControl* child : Children)
        if (auto* windowed = dynamic_cast<TWinControl*>(child))
            if (!windowed->HandleAllocated())
                windowed->CreateWnd();
}

void TWinControl::DestroyHandle()
{
    if (!WindowHandle)
        return;
    HWND window = WindowHandle;
    // DestroyWindow destroys the child windows as well. Only own-class windows clear their handles
    // at WM_NCDESTROY, so ForgetHandles walks the whole subtree.
    DestroyWindow(window);  // takes the children's windows with it
    ForgetHandles();
}

void TWinControl::ForgetHandles()
{
    if (WindowHandle)
        RemovePropW(WindowHandle, ControlProperty);
    WindowHandle = nullptr;
    // Clearing every descendant's handle lets a later Handle() recreate them.
    for (TControl* child : Children)
        if (auto* windowed = dynamic_cast<TWinControl*>(child))
            windowed->ForgetHandles();
}

void TWinControl::SetColor(TColor color)
{
    BackColor = color;
    Invalidate();
}

COLORREF TWinControl::BackgroundColor() const
{
    // The chain walks up through every ancestor that also has ParentColor.
    if (ParentColor && Parent())
        return Parent()->BackgroundColor();
    return StyleServices()->GetSystemColor(BackColor);
}

HBRUSH TWinControl::BackgroundBrush()
{
    const COLORREF color = BackgroundColor();
    // The brush is replaced only when the colour changed, for example after SetColor or a style
    // change.
    if (!Brush || BrushColor != color) {
        Brush.Reset(CreateSolidBrush(color));
        BrushColor = color;
    }
    return static_cast<HBRUSH>(Brush.Get());
}

HBRUSH TWinControl::CtlColor(HDC dc)
{
    // Runs on the child's object: the text gets its own font colour on the parent's background, so
    // the child blends with its parent. Without a parent, the child's own background is used.
    TWinControl* parent = Parent() ? Parent() : this;
    SetTextColor(dc, FontColor());
    SetBkColor(dc, parent->BackgroundColor());
    return parent->BackgroundBrush();
}

void TWinControl::Invalidate()
{
    if (WindowHandle)
        InvalidateRect(WindowHandle, nullptr, TRUE);
}

void TWinControl::StyleChanged()
{
    // Children are recoloured first. RDW_ALLCHILDREN then repaints the whole subtree, including
    // the graphic controls drawn by this window.
    for (TControl* child : Children)
        if (auto* windowed = dynamic_cast<TWinControl*>(child))
            windowed->StyleChanged();
    if (WindowHandle)
        RedrawWindow(WindowHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TWinControl::ChangeScale(int multiplier, int divider)
{
    TControl::ChangeScale(multiplier, divider);
    for (TControl* child : Children)
        child->ChangeScale(multiplier, divider);
}

void TWinControl::BoundsChanged()
{
    // The window moves without changing its stacking order or activation.
    if (WindowHandle)
        SetWindowPos(WindowHandle, nullptr, Left(), Top(), Width(), Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::CaptionChanged()
{
    if (WindowHandle)
        SetWindowTextW(WindowHandle, Caption().c_str());
}

void TWinControl::VisibleChanged()
{
    // SW_SHOWNA shows the window without activating it.
    if (WindowHandle)
        ShowWindow(WindowHandle, Visible() ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::FontChanged()
{
    if (WindowHandle) {
        SendMessageW(WindowHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), TRUE);
        Invalidate();
    }
    // A child's TakeParentFont fires that child's FontChanged, so the font cascades down every
    // level that has ParentFont.
    for (TControl* child : Children)
        if (child->ParentFont())
            child->TakeParentFont();
}

void TWinControl::PaintAll(HDC dc)
{
    RECT client;
    GetClientRect(WindowHandle, &client);
    // The painting order is: background over the whole client area, then PaintWindow, then graphic
    // children in list order. A later child paints over an earlier one where they overlap.
    FillRect(dc, &client, BackgroundBrush());
    PaintWindow(dc);
    for (TControl* child : Children) {
        auto* graphic = dynamic_cast<TGraphicControl*>(child);
        // Windowed children paint their own windows; invisible graphic children are skipped.
        if (!graphic || !graphic->Visible())
            continue;
        // SaveDC and RestoreDC undo the clip and any other change a child's Paint makes to the
        // shared DC.
        const int saved = SaveDC(dc);
        const RECT bounds = graphic->BoundsRect();
        IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        graphic->Paint(dc);
        RestoreDC(dc, saved);
    }
}

void TWinControl::DefaultHandler(TMessage& message)
{
    message.Result = DefWindowProcW(WindowHandle, message.Msg, message.WParam, message.LParam);
}

void TWinControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Nonzero reports the background as erased; WM_PAINT fills it, which avoids a separate
        // erase pass.
        message.Result = 1;  // WM_PAINT paints everything
        return;
    case WM_PAINT: {
        // EndPaint runs even when PaintAll throws, because the exception unwinds through the
        // block's destructor.
        TPaintInBlock paint(WindowHandle);
        PaintAll(paint.Get());
        message.Result = 0;
        return;
    }
    case WM_PRINTCLIENT:
        // The caller's DC arrives in wParam; this path does not use BeginPaint.
        PaintAll(reinterpret_cast<HDC>(message.WParam));
        message.Result = 0;
        return;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        // The notification names the child window in lParam. Children with no bound object fall
        // through to the default processing.
        if (TWinControl* control = FindControl(reinterpret_cast<HWND>(message.LParam))) {
            message.Result = reinterpret_cast<LRESULT>(control->CtlColor(reinterpret_cast<HDC>(message.WParam)));
            return;
        }
        break;
    case WM_COMMAND:
        if (TWinControl* control = FindControl(reinterpret_cast<HWND>(message.LParam))) {
            // The high word of wParam is the notification code, such as BN_CLICKED.
            control->Command(HIWORD(message.WParam));
            message.Result = 0;
            return;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam);
        if (TWinControl* control = FindControl(item->hwndItem))
            if (control->DrawItem(*item)) {
                message.Result = TRUE;
                return;
            }
        break;
    }
    }
    DefaultHandler(message);
}

LRESULT CALLBACK ClassLibWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TWinControl* control = nullptr;
    // WM_NCCREATE is where lpCreateParams first arrives. Messages before it, such as
    // WM_GETMINMAXINFO, find no property and go to DefWindowProcW.
    if (msg == WM_NCCREATE) {
        control = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        control->WindowHandle = window;
        SetPropW(window, ControlProperty, control);
    } else {
        control = TWinControl::FindControl(window);
    }
    if (!control)
        return DefWindowProcW(window, msg, wParam, lParam);
    TMessage message = {msg, wParam, lParam, 0};
    // No C++ exception may unwind through the system's code: errors of
    // handlers end here, in the class library's error box.
    try {
        control->Dispatch(message);
    } catch (...) {
        // The error is shown in the error box, and the message result stays as Dispatch left it, 0
        // unless set earlier.
        Application->HandleException(control);
    }
    // WM_NCDESTROY is a window's last message. Clearing the handles here covers a window destroyed
    // with its parent's window rather than through DestroyHandle, but only while the window is
    // still bound to this control.
    if (msg == WM_NCDESTROY && TWinControl::FindControl(window) == control)
        control->ForgetHandles();
    return message.Result;
}
