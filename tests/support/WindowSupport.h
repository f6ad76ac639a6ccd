// Fixtures for tests that show windows: answering the class library's modal
// boxes from a second thread, capturing windows and saving screenshots.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "HandleOwner.h"
#include "UnicodeString.h"

namespace testsupport {

// A message box (MessageDlg, the error box) as the watcher found it.
struct TSeenDialog {
    UnicodeString Caption;
    UnicodeString Text;
    // Whether the watched code was still inside its call when the box was up.
    bool CallerWaiting = false;
};

// Watches a process (this one unless another id is given) for the class
// library's message boxes and presses the button with the given caption on
// each (WM_CLOSE when the caption is empty). onFound, when given, sees each
// box first (on the watcher's thread). Runs on a thread of its own until destroyed.
class TDialogWatcher {
public:
    explicit TDialogWatcher(const UnicodeString& buttonCaption = L"OK",
                            std::function<void(HWND)> onFound = nullptr, DWORD processId = 0);
    ~TDialogWatcher();
    TDialogWatcher(const TDialogWatcher&) = delete;
    TDialogWatcher& operator=(const TDialogWatcher&) = delete;

    std::vector<TSeenDialog> Seen() const;
    // Set by the test around the call that should wait for the box.
    std::atomic<bool> CallerWaiting{false};

private:
    void Watch();
    UnicodeString Button;
    std::function<void(HWND)> OnFound;
    DWORD ProcessId;
    std::atomic<bool> Stop{false};
    mutable std::mutex Lock;
    std::vector<TSeenDialog> Dialogs;
    std::thread Thread;
};

// Handles this thread's waiting messages for about the given time, so that
// windows shown have painted.
void PumpMessages(DWORD milliseconds);

// The window as it is on the screen (frame included), as a 32-bit bitmap;
// it is repainted first (by its own thread when that is another).
TGdiObject CaptureWindow(HWND window);
// A pixel of a captured bitmap, in window coordinates.
COLORREF PixelAt(HBITMAP bitmap, int x, int y);
// Whether any pixel of the rectangle has this colour.
bool AnyPixelIs(HBITMAP bitmap, const RECT& area, COLORREF color);
// Saves the window as <build folder>\screenshots\<name>.png; returns the path.
UnicodeString SaveScreenshot(HWND window, const UnicodeString& name);

}  // namespace testsupport
