// TApplication: the process's application object and its message loop.
//
// One instance, reached through the global pointer Application, exists from
// static initialisation on. Its hidden window (Handle) is the owner window of
// the shell's dialogs and of the program's top-level windows.
#pragma once

#include <windows.h>

#include "UnicodeString.h"

class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The hidden application window.
    HWND Handle() const { return Window; }
    // Full path of the running program.
    UnicodeString ExeName() const;
    // Dispatches every message waiting in this thread's queue, then returns.
    void ProcessMessages();
    // Ends the message loop once the current message is handled.
    void Terminate();
    bool Terminated() const { return TerminateRequested; }

private:
    HWND Window = nullptr;
    bool TerminateRequested = false;
};

extern TApplication* Application;
