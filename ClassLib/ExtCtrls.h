// Images and the notification-area (tray) icon.
#pragma once

#include "Controls.h"

#include <shellapi.h>

// A picture drawn on the parent, with its alpha.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    TPicture& Picture() { return ImagePicture; }
    // Loads the PNG of an RCDATA resource of the program.
    void LoadPicture(const UnicodeString& resourceName);
    // The control takes the picture's size.
    bool AutoSize() const { return SizeToPicture; }
    void SetAutoSize(bool autoSize);
    // The picture sits in the middle of the control instead of its top left corner.
    bool Center = false;

    void SetBounds(int left, int top, int width, int height) override;
    void Paint(HDC dc) override;
    bool ReadProperty(const UnicodeString& name, const UnicodeString& value) override;

private:
    TPicture ImagePicture;
    bool SizeToPicture = false;
};

// An icon in the notification area. Its notifications arrive at a hidden
// window of its own on the main thread: a left click runs OnClick, a mouse
// movement OnMouseMove (with the cursor's screen position).
class TTrayIcon : public TComponent {
public:
    // The message the shell sends to NotifyWindow() about the icon.
    static const UINT CallbackMessage = WM_APP + 0x3F01;

    explicit TTrayIcon(TComponent* owner);
    ~TTrayIcon() override;

    // Loads the icon group resource at the small-icon size.
    void LoadIconResource(const UnicodeString& resourceName);
    TIcon& Icon() { return TrayIconImage; }
    bool Visible() const { return Shown; }
    void SetVisible(bool visible);
    const UnicodeString& Hint() const { return HintText; }
    void SetHint(const UnicodeString& hint);

    TNotifyEvent OnClick;
    TMouseMoveEvent OnMouseMove;

    // The window the shell identifies the icon by (with identifier 1).
    HWND NotifyWindow() const { return Window; }

    bool ReadProperty(const UnicodeString& name, const UnicodeString& value) override;
    bool ReadEvent(const UnicodeString& name, const TEventHandler& handler) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Notify(UINT event);
    NOTIFYICONDATAW IconData(UINT flags) const;
    void Update();

    HWND Window = nullptr;
    TIcon TrayIconImage;
    UnicodeString HintText;
    bool Shown = false;
};
