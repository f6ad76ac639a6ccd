// TApplication: the process's application object and its message loop.
//
// One instance, reached through the global pointer Application, exists from
// static initialisation on. Its hidden window (Handle) is the owner window of
// the shell's dialogs and of the program's top-level windows. The forms made
// with CreateForm belong to it; the first of them is the main form.
// Main thread only.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>

#include "Classes.h"
#include "Graphics.h"
#include "UnicodeString.h"

class TCustomForm;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // The hidden application window.
    HWND Handle() const { return Window; }
    // Full path of the running program.
    UnicodeString ExeName() const;
    // The program's name: its file name without the extension.
    UnicodeString Title() const;

    // Registers the common controls the class library uses.
    void Initialize();
    // The main form gets its own taskbar button.
    bool MainFormOnTaskBar = false;
    // Whether Run shows the main form.
    bool ShowMainForm = true;

    // Creates a form owned by the application: the reference is set before
    // the form's constructor runs; the creation handler OnCreate runs after
    // construction, and an error it raises is shown in the error box while the
    // form goes on. The first form created becomes the main form. Defined in Forms.h.
    template <class T>
    void CreateForm(T*& reference);
    TCustomForm* MainForm() const { return MainFormOfRun; }

    // Shows the main form (unless ShowMainForm is false) and handles messages
    // until Terminate; then destroys the forms, whose OnDestroy handlers run
    // while the class library is whole. Without a main form it returns at once.
    void Run();
    // Waits for one message and handles it.
    void HandleMessage();
    // Dispatches every message waiting in this thread's queue, then returns.
    void ProcessMessages();
    // Ends the message loop once the current message is handled.
    void Terminate();
    bool Terminated() const { return TerminateRequested; }

    // Minimises the main form; OnMinimize runs once it is minimised.
    void Minimize();
    TNotifyEvent OnMinimize;
    // Brings the main form (or the active one) to the foreground.
    void BringToFront();

    // Shows the error being handled in the error box; call it in a catch block.
    void HandleException(TObject* sender);
    void ShowException(const UnicodeString& message);

    // The program's default font (set by the form font helpers).
    TFont* DefaultFont() const { return ApplicationDefaultFont.get(); }
    // Asks the main form to close through its normal close handling. The
    // request is posted, not sent: the caller may be a synchronised call of a
    // thread that the form's close waits for, and that call has to return first.
    void CloseMainForm();

private:
    friend class TCustomForm;
    void FormCreated(TCustomForm* form);
    void MainFormMinimized();

    HWND Window = nullptr;
    bool TerminateRequested = false;
    TCustomForm* MainFormOfRun = nullptr;
    std::unique_ptr<TFont> ApplicationDefaultFont;
};

extern TApplication* Application;
