#include "ChromeTestSupport.h"

#include <atomic>
#include <map>
#include <thread>

#include "WindowSupport.h"

namespace chrometest {

TShownForm::TShownForm(const RECT& bounds) : Form(new TForm(nullptr))
{
    Form->BorderStyle = bsNone;
    // A form's size follows its client size; without a frame the two are one.
    Form->SetLeft(bounds.left);
    Form->SetTop(bounds.top);
    Form->SetClientWidth(bounds.right - bounds.left);
    Form->SetClientHeight(bounds.bottom - bounds.top);
    Form->Show();
}

TShownForm::~TShownForm() { Form->Free(); }

POINT At(HWND window, int dx, int dy)
{
    RECT frame = {};
    GetWindowRect(window, &frame);
    return {frame.left + dx, frame.top + dy};
}

LRESULT HitTest(HWND window, POINT point)
{
    return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
}

THit SystemHitTest(POINT point)
{
    // WindowFromPoint asks this thread's windows for their hit test and
    // passes over those that answer HTTRANSPARENT, as mouse input does.
    HWND window = WindowFromPoint(point);
    return {window, window ? HitTest(window, point) : LRESULT(HTNOWHERE)};
}

std::string HitName(LRESULT code)
{
    static const std::map<LRESULT, std::string> names = {
        {HTTRANSPARENT, "HTTRANSPARENT"}, {HTNOWHERE, "HTNOWHERE"},     {HTCLIENT, "HTCLIENT"},
        {HTCAPTION, "HTCAPTION"},         {HTLEFT, "HTLEFT"},           {HTRIGHT, "HTRIGHT"},
        {HTTOP, "HTTOP"},                 {HTTOPLEFT, "HTTOPLEFT"},     {HTTOPRIGHT, "HTTOPRIGHT"},
        {HTBOTTOM, "HTBOTTOM"},           {HTBOTTOMLEFT, "HTBOTTOMLEFT"}, {HTBOTTOMRIGHT, "HTBOTTOMRIGHT"},
    };
    const auto found = names.find(code);
    return found != names.end() ? found->second : "hit test " + std::to_string(code);
}

TMessageWatcher::TMessageWatcher(HWND window, UINT message, bool swallow)
    : Window(window), Message(message), Swallow(swallow)
{
    SetWindowSubclass(Window, &Procedure, reinterpret_cast<UINT_PTR>(this), reinterpret_cast<DWORD_PTR>(this));
}

TMessageWatcher::~TMessageWatcher() { RemoveWindowSubclass(Window, &Procedure, reinterpret_cast<UINT_PTR>(this)); }

LRESULT CALLBACK TMessageWatcher::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR referenceData)
{
    auto* watcher = reinterpret_cast<TMessageWatcher*>(referenceData);
    if (message == watcher->Message) {
        watcher->Seen.push_back({wParam, lParam});
        if (watcher->Swallow)
            return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

namespace {

void SendMouse(DWORD flags, POINT point = {})
{
    // Absolute positions are in 1/65536ths of the primary screen; rounded up
    // so that the system's conversion back lands on the pixel itself.
    const LONGLONG width = GetSystemMetrics(SM_CXSCREEN);
    const LONGLONG height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((point.x * 65536LL + width - 1) / width);
    input.mi.dy = static_cast<LONG>((point.y * 65536LL + height - 1) / height);
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
    Sleep(40);
}

}  // namespace

namespace {

// Notes on the moved window's own thread that the system's move loop began.
LRESULT CALLBACK NoteMoveLoop(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR referenceData)
{
    if (message == WM_ENTERSIZEMOVE)
        *reinterpret_cast<std::atomic<bool>*>(referenceData) = true;
    return DefSubclassProc(window, message, wParam, lParam);
}

// Waits up to 5 s for the flag.
bool WaitFor(const std::atomic<bool>& flag)
{
    for (int wait = 0; wait < 100 && !flag; ++wait)
        Sleep(50);
    return flag;
}

}  // namespace

void DragWithMouse(HWND moved, POINT from, std::initializer_list<POINT> moves)
{
    std::atomic<bool> loopBegan{false};
    std::atomic<bool> released{false};
    std::atomic<bool> handled{false};
    SetWindowSubclass(moved, &NoteMoveLoop, 0, reinterpret_cast<DWORD_PTR>(&loopBegan));
    std::thread mouse([&] {
        SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, from);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        // The rest only once the move loop runs: moves that wait in the queue
        // are merged into one, and a drag control must see a move that is
        // not yet the last one.
        bool first = true;
        for (POINT point : moves) {
            SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, point);
            if (first)
                WaitFor(loopBegan);
            first = false;
        }
        SendMouse(MOUSEEVENTF_LEFTUP);
        released = true;
        // A move loop that missed the release would hold the test forever:
        // Escape ends it (and the test then fails on the position).
        if (!WaitFor(handled)) {
            INPUT escape[2] = {};
            escape[0].type = escape[1].type = INPUT_KEYBOARD;
            escape[0].ki.wVk = escape[1].ki.wVk = VK_ESCAPE;
            escape[1].ki.dwFlags = KEYEVENTF_KEYUP;
            SendInput(2, escape, sizeof(INPUT));
        }
    });
    // The system's move loop runs inside a message handled here and returns
    // on the release.
    while (!released)
        testsupport::PumpMessages(10);
    testsupport::PumpMessages(100);
    handled = true;
    mouse.join();
    RemoveWindowSubclass(moved, &NoteMoveLoop, 0);
}

}  // namespace chrometest
