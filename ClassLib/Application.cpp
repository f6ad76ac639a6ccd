#include "Application.h"

#include "SysUtils.h"

namespace {
const wchar_t ApplicationWindowClass[] = L"TApplication.Updater";

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// Created during static initialisation, like the rest of the class library's
// process-wide objects, so that Application is usable before wWinMain runs.
TApplication TheApplication;
}  // namespace

TApplication* Application = &TheApplication;

TApplication::TApplication()
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = ApplicationWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = ApplicationWindowClass;
    RegisterClassW(&windowClass);
    Window = CreateWindowExW(0,                        // dwExStyle
                             ApplicationWindowClass,   // lpClassName
                             L"",                      // lpWindowName
                             WS_POPUP,                 // dwStyle: never shown
                             0, 0, 0, 0,               // x, y, width, height
                             nullptr,                  // hWndParent
                             nullptr,                  // hMenu
                             GetModuleHandleW(nullptr),// hInstance
                             nullptr);                 // lpParam
}

TApplication::~TApplication()
{
    if (Window)
        DestroyWindow(Window);
}

UnicodeString TApplication::ExeName() const
{
    UnicodeString path;
    path.SetLength(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), path.Length());
        if (length < static_cast<DWORD>(path.Length())) {
            path.SetLength(static_cast<int>(length));
            return path;
        }
        path.SetLength(path.Length() * 2);
    }
}

void TApplication::ProcessMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            TerminateRequested = true;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TApplication::Terminate()
{
    if (!TerminateRequested)
        PostQuitMessage(0);
    TerminateRequested = true;
}

void TApplication::CloseMainForm()
{
    if (MainWindow)
        PostMessageW(MainWindow, WM_CLOSE, 0, 0);
}
