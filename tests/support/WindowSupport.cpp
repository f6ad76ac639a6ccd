/*
 * Helpers for tests that show windows. TDialogWatcher runs a thread that repeatedly enumerates
 * top-level windows, picks the first visible TMessageForm window of the watched process, records
 * its caption and static text under a mutex, lets the callback look at it, and then clicks the
 * named button or posts WM_CLOSE. The test thread reads the records through Seen. CaptureWindow
 * copies a repainted window into a top-down 32-bit DIB section, which PixelAt, AnyPixelIs and
 * SaveScreenshot then read through temporary memory DCs.
 */
#include "WindowSupport.h"

#include "Graphics.h"
#include "SysUtils.h"

namespace testsupport {

namespace {
const wchar_t MessageFormClass[] = L"TMessageForm";

UnicodeString WindowText(HWND window)
{
    UnicodeString text;
    text.SetLength(GetWindowTextLengthW(window));
    // The length excludes the terminator, so one more is passed as buffer size.
    GetWindowTextW(window, text.data(), text.Length() + 1);
    return text;
}

struct TFound {
    DWORD ProcessId = 0;
    HWND Dialog = nullptr;
};

// Returning FALSE ends EnumWindows at the first match; windows of other processes, hidden ones and
// other classes are skipped.
BOOL CALLBACK FindMessageForm(HWND window, LPARAM param)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    auto* found = reinterpret_cast<TFound*>(param);
    if (process == found->ProcessId && IsWindowVisible(window) && lstrcmpW(className, MessageFormClass) == 0) {
        found->Dialog = window;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

// Thread is declared last, so it is started only after every other member is initialised and Watch
// never sees a half-built object; a processId of 0 means this process.
TDialogWatcher::TDialogWatcher(const UnicodeString& buttonCaption, std::function<void(HWND)> onFound,
                               DWORD processId)
    : Button(buttonCaption), OnFound(std::move(onFound)), ProcessId(processId ? processId : GetCurrentProcessId()),
      Thread([this] { Watch(); }) {}

TDialogWatcher::~TDialogWatcher()
{
    // The loop tests Stop once per pass, so join waits at most for one poll or one callback.
    Stop = true;
    Thread.join();
}

std::vector<TSeenDialog> TDialogWatcher::Seen() const
{
    std::lock_guard<std::mutex> guard(Lock);
    // Returns a copy because the watcher thread may still be appending.
    return Dialogs;
}

void TDialogWatcher::Watch()
{
    // The box most recently answered; a posted click is handled later, so the same box is seen
    // again on later passes and must not be recorded twice.
    HWND answered = nullptr;
    while (!Stop) {
        TFound found;
        found.ProcessId = ProcessId;
        EnumWindows(FindMessageForm, reinterpret_cast<LPARAM>(&found));
        if (!found.Dialog || found.Dialog == answered) {
            // Once no box is visible the memory is cleared, so a new box that reuses the same
            // handle is still answered.
            if (!found.Dialog)
                answered = nullptr;
            Sleep(20);
            continue;
        }
        TSeenDialog seen;
        seen.Caption = WindowText(found.Dialog);
        // Snapshot of the flag at the moment the box was found.
        seen.CallerWaiting = CallerWaiting;
        HWND target = nullptr;
        for (HWND child = GetWindow(found.Dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t className[32] = {};
            GetClassNameW(child, className, 32);
            // The last Static child wins as the text; buttons match only on the exact,
            // case-sensitive caption.
            if (lstrcmpiW(className, L"Static") == 0)
                seen.Text = WindowText(child);
            else if (!Button.IsEmpty() && lstrcmpiW(className, L"Button") == 0 && WindowText(child) == Button)
                target = child;
        }
        {
            std::lock_guard<std::mutex> guard(Lock);
            Dialogs.push_back(seen);
        }
        if (OnFound)
            OnFound(found.Dialog);
        if (target)
            PostMessageW(target, BM_CLICK, 0, 0);
        else
            PostMessageW(found.Dialog, WM_CLOSE, 0, 0);
        answered = found.Dialog;
    }
}

void PumpMessages(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    // Drains the queue and sleeps 10 ms per pass, so it can run slightly past the given time.
    while (GetTickCount() - start < milliseconds) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

TGdiObject CaptureWindow(HWND window)
{
    // RDW_UPDATENOW forces the paint to finish before the pixels are copied.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT bounds;
    GetWindowRect(window, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    TWindowDC source(window, true);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 is the window's top and bitmap
    // coordinates equal window coordinates.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TGdiObject bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    HDC memory = CreateCompatibleDC(source.Get());
    HGDIOBJ previous = SelectObject(memory, bitmap.Get());
    BitBlt(memory, 0, 0, width, height, source.Get(), 0, 0, SRCCOPY);
    // The bitmap is deselected before the DC is deleted so it can be selected elsewhere and
    // returned.
    SelectObject(memory, previous);
    DeleteDC(memory);
    return bitmap;
}

COLORREF PixelAt(HBITMAP bitmap, int x, int y)
{
    HDC memory = CreateCompatibleDC(nullptr);
    // A bitmap can be selected into one DC at a time; it is deselected again before returning.
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const COLORREF color = GetPixel(memory, x, y);
    SelectObject(memory, previous);
    DeleteDC(memory);
    return color;
}

bool AnyPixelIs(HBITMAP bitmap, const RECT& area, COLORREF color)
{
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    bool found = false;
    // Right and bottom are exclusive; an empty rectangle gives false, and the scan stops at the
    // first match.
    for (int y = area.top; y < area.bottom && !found; ++y)
        for (int x = area.left; x < area.right && !found; ++x)
            found = GetPixel(memory, x, y) == color;
    SelectObject(memory, previous);
    DeleteDC(memory);
    return found;
}

UnicodeString SaveScreenshot(HWND window, const UnicodeString& name)
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The tests live in <build folder>\tests.
    const UnicodeString folder = ExtractFilePath(ExcludeTrailingBackslash(ExtractFilePath(exe))) + L"screenshots";
    ForceDirectories(folder);
    const UnicodeString path = folder + L"\\" + name + L".png";
    TGdiObject bitmap = CaptureWindow(window);
    // An empty string means the PNG could not be written.
    return SaveBitmapAsPng(static_cast<HBITMAP>(bitmap.Get()), path) ? path : UnicodeString();
}

}  // namespace testsupport
