/*
 * Holds a picture control and a notification-area icon. TImage routes every size change through
 * its SetBounds override, which imposes the picture's size while AutoSize is on, so LoadPicture
 * and SetAutoSize reapply the current bounds to take effect. TTrayIcon owns a hidden window whose
 * static procedure finds the object through the window's user data. That procedure forwards the
 * shell's callback messages to Notify and adds the icon again after the taskbar is recreated.
 * Every shell call builds its data through IconData, and Shown records whether the icon was added.
 */
#include "ExtCtrls.h"
#include "UtilityWindow.h"

#include "Application.h"

namespace {
const wchar_t TrayWindowClass[] = L"TTrayIconWindow";
const UINT TrayIconId = 1;

UINT TaskbarCreatedMessage()
{
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}
}  // namespace

// ------------------------------------------------------------------ TImage

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {}

void TImage::LoadPicture(const UnicodeString& resourceName)
{
    ImagePicture.LoadFromResourceName(GetModuleHandleW(nullptr), resourceName);
    SetBounds(Left(), Top(), Width(), Height());
    Invalidate();
}

void TImage::SetAutoSize(bool autoSize)
{
    SizeToPicture = autoSize;
    SetBounds(Left(), Top(), Width(), Height());
}

// With AutoSize on and a picture loaded, the requested size is replaced by the picture's:
// SetBounds(8, 8, 200, 200) with a 48x32 picture gives 48x32.
void TImage::SetBounds(int left, int top, int width, int height)
{
    if (SizeToPicture && !ImagePicture.Empty()) {
        width = ImagePicture.Width();
        height = ImagePicture.Height();
    }
    TGraphicControl::SetBounds(left, top, width, height);
}

void TImage::Paint(HDC dc)
{
    // Drawing uses the parent's coordinates, so the control's own position is the origin. Centring
    // a 60-pixel-wide picture in a 100-pixel control adds 20, and a picture larger than the
    // control gets a negative offset.
    int x = Left();
    int y = Top();
    if (Center) {
        x += (Width() - ImagePicture.Width()) / 2;
        y += (Height() - ImagePicture.Height()) / 2;
    }
    ImagePicture.Draw(dc, x, y);
}

bool TImage::ReadProperty(const UnicodeString& name, const UnicodeString& value)
{
    if (name == L"Picture")
        LoadPicture(value);
    else if (name == L"AutoSize")
        SetAutoSize(ReadBoolValue(value));
    else if (name == L"Center")
        Center = ReadBoolValue(value);
    else
        return TGraphicControl::ReadProperty(name, value);
    return true;
}

// --------------------------------------------------------------- TTrayIcon

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner)
{
    // A hidden top-level window, not a message-only one: the shell's
    // "TaskbarCreated" broadcast reaches only top-level windows.
    Window = CreateUtilityWindow(TrayWindowClass, &TTrayIcon::WindowProc, nullptr);
    // The static WindowProc finds the object through this pointer; messages arriving before it is
    // set find null and go to DefWindowProc.
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TTrayIcon::~TTrayIcon()
{
    // The icon is removed while its window, by which the shell identifies it, still exists.
    SetVisible(false);
    DestroyWindow(Window);
}

NOTIFYICONDATAW TTrayIcon::IconData(UINT flags) const
{
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);
    data.hWnd = Window;
    data.uID = TrayIconId;
    data.uFlags = flags;
    data.uCallbackMessage = CallbackMessage;
    data.hIcon = TrayIconImage.Handle();
    // lstrcpynW copies at most the buffer's size including the terminator, so a long hint is cut
    // to one character less than szTip holds.
    lstrcpynW(data.szTip, HintText.c_str(), ARRAYSIZE(data.szTip));
    return data;
}

void TTrayIcon::SetVisible(bool visible)
{
    // Skipping an unchanged state spares the shell a duplicate add, or a delete of an icon it
    // doesn't have.
    if (visible == Shown)
        return;
    Shown = visible;
    NOTIFYICONDATAW data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    Shell_NotifyIconW(visible ? NIM_ADD : NIM_DELETE, &data);
}

void TTrayIcon::Update()
{
    // While hidden, a new icon or hint only stays in the members; the next NIM_ADD carries it.
    if (!Shown)
        return;
    NOTIFYICONDATAW data = IconData(NIF_ICON | NIF_TIP);
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TTrayIcon::LoadIconResource(const UnicodeString& resourceName)
{
    TrayIconImage.LoadFromResourceName(GetModuleHandleW(nullptr), resourceName, GetSystemMetrics(SM_CXSMICON));
    Update();
}

void TTrayIcon::SetHint(const UnicodeString& hint)
{
    if (hint == HintText)
        return;
    HintText = hint;
    Update();
}

void TTrayIcon::Notify(UINT event)
{
    if (event == WM_LBUTTONUP && OnClick) {
        OnClick(this);
    } else if (event == WM_MOUSEMOVE && OnMouseMove) {
        POINT cursor = {};
        GetCursorPos(&cursor);
        TShiftState shift = 0;
        // GetKeyState's result is negative while the key is down.
        if (GetKeyState(VK_SHIFT) < 0)
            shift |= ssShift;
        if (GetKeyState(VK_CONTROL) < 0)
            shift |= ssCtrl;
        if (GetKeyState(VK_MENU) < 0)
            shift |= ssAlt;
        OnMouseMove(this, shift, cursor.x, cursor.y);
    }
}

LRESULT CALLBACK TTrayIcon::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* icon = reinterpret_cast<TTrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (icon && message == CallbackMessage) {
        // Exceptions from the handlers are passed to the application instead of leaving through
        // the window procedure.
        try {
            icon->Notify(static_cast<UINT>(lParam));
        } catch (...) {
            Application->HandleException(icon);
        }
        return 0;
    }
    if (icon && message == TaskbarCreatedMessage() && icon->Shown) {
        // The shell restarted and forgot the icon: add it again.
        NOTIFYICONDATAW data = icon->IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        Shell_NotifyIconW(NIM_ADD, &data);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool TTrayIcon::ReadProperty(const UnicodeString& name, const UnicodeString& value)
{
    if (name == L"Icon")
        LoadIconResource(value);
    else if (name == L"Visible")
        SetVisible(ReadBoolValue(value));
    else if (name == L"Hint")
        SetHint(value);
    else
        return TComponent::ReadProperty(name, value);
    return true;
}

bool TTrayIcon::ReadEvent(const UnicodeString& name, const TEventHandler& handler)
{
    if (name == L"OnClick")
        OnClick = EventFromHandler<TNotifyEvent>(name, handler);
    else if (name == L"OnMouseMove")
        OnMouseMove = EventFromHandler<TMouseMoveEvent>(name, handler);
    else
        return TComponent::ReadEvent(name, handler);
    return true;
}
