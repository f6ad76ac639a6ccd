// Windows that no one sees: the class library's own message targets (the
// application window, the main-thread call queue, the tray icon's window).
#pragma once

#include <windows.h>

// Registers the class (once; a second registration fails harmlessly) and
// creates a window of it that is never shown. parent is null for a hidden
// top-level window, HWND_MESSAGE for a message-only one.
HWND CreateUtilityWindow(const wchar_t* className, WNDPROC procedure, HWND parent);
