/*
 * Registers a window class for the given procedure in the executable's module, then creates one
 * invisible, zero-sized window of it, either a message-only window or a hidden popup.
 */
#include "UtilityWindow.h"

HWND CreateUtilityWindow(const wchar_t* className, WNDPROC procedure, HWND parent)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    // The result is ignored: on a later call with the same class name the registration fails and
    // the existing class, with its first procedure, stays in use.
    RegisterClassW(&windowClass);
    // Without WS_VISIBLE the window never appears; a message-only window gets style 0, because
    // popup styles have no meaning under HWND_MESSAGE.
    return CreateWindowExW(0,                                  // dwExStyle
                           className,                          // lpClassName
                           L"",                                // lpWindowName
                           parent == HWND_MESSAGE ? 0 : WS_POPUP,  // dwStyle: never shown
                           0, 0, 0, 0,                         // x, y, width, height
                           parent,                             // hWndParent
                           nullptr,                            // hMenu
                           instance,                           // hInstance
                           nullptr);                           // lpParam
}
