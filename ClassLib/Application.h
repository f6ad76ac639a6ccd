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

    // The main form's window, registered by the form when it is created;
    // closing it ends the program.
    void SetMainWindow(HWND window) { MainWindow = window; }
    // Asks the main form to close through its normal close handling. The
    // request is posted, not sent: the caller may be a synchronised call of a
    // thread that the form's close waits for, and that call has to return first.
    void CloseMainForm();

private:
    HWND Window = nullptr;
    HWND MainWindow = nullptr;
    bool TerminateRequested = false;
};

extern TApplication* Application;
