/*
 * Message pumping and a message recorder for the thread tests. PumpUntil keeps the main thread's
 * queue moving so queued synchronisation calls can run while a test waits for a condition.
 * TRecordingWindow creates a hidden popup window whose procedure finds its owner through the
 * window's user data and appends WM_CLOSE and every WM_APP or later message to Messages.
 */
#include "ThreadTestSupport.h"

#include "Application.h"

namespace threadtests {

bool PumpUntil(const std::function<bool ()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // Gives up after 10 seconds and returns false.
        if (GetTickCount() - start > 10000)
            return false;
        // Sleeps at most 10 ms but wakes early when input arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Application->ProcessMessages();
    }
    return true;
}

namespace {
const wchar_t RecordingWindowClass[] = L"ThreadTests.RecordingWindow";
}

TRecordingWindow::TRecordingWindow()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = RecordingWindowClass;
    RegisterClassW(&windowClass);
    Window = CreateWindowExW(0, RecordingWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    // Messages sent while the window is being created find no owner yet and go to DefWindowProcW.
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TRecordingWindow::~TRecordingWindow()
{
    DestroyWindow(Window);
}

LRESULT CALLBACK TRecordingWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<TRecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Recorded messages are swallowed, so WM_CLOSE never destroys the window.
    if (self && (message == WM_CLOSE || message >= WM_APP)) {
        self->Messages.push_back(message);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace threadtests
