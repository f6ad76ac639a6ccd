/*
 * Implements the process-wide application object: a hidden window made when the object is
 * constructed, a message loop, and the error box for exceptions caught in handlers. FormCreated
 * records the first form created as the main form of the run. Run shows that form and calls
 * HandleMessage until TerminateRequested is set. Terminate, ProcessMessages on WM_QUIT, and a
 * GetMessage failure all set that flag. Run then frees the owned forms and clears the main form,
 * so the next form created becomes the main form of a later run. CloseMainForm, Minimize and
 * BringToFront act on the main form only when its window exists.
 */
#include "Application.h"
#include "UtilityWindow.h"

#include <commctrl.h>

#include "Dialogs.h"
#include "Forms.h"
#include "SysUtils.h"

namespace {
const wchar_t ApplicationWindowClass[] = L"TApplication.Updater";

// Every message gets the system's default processing; the window has no behaviour of its own.
LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// Created during static initialisation, like the rest of the class library's
// process-wide objects, so that Application is usable before wWinMain runs.
TApplication TheApplication;
}  // namespace

TApplication* Application = &TheApplication;

TApplication::TApplication() : TComponent(nullptr), ApplicationDefaultFont(std::make_unique<TFont>())
{
    // The destructor destroys this window only when the handle is non-null.
    Window = CreateUtilityWindow(ApplicationWindowClass, ApplicationWindowProc, nullptr);
}

TApplication::~TApplication()
{
    // Owned forms are freed first, while the application window that owns their windows still
    // exists.
    DestroyComponents();
    if (Window)
        DestroyWindow(Window);
}

UnicodeString TApplication::ExeName() const
{
    UnicodeString path;
    // Starts with a MAX_PATH buffer. A truncated path returns the full buffer size, so the buffer
    // doubles: a 300-character path returns 260, the buffer grows to 520, and the second call
    // returns 300, which is kept. A failure returns 0, giving an empty string.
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

// For example, C:\Apps\demo.exe gives demo.exe and then demo.
UnicodeString TApplication::Title() const { return ChangeFileExt(ExtractFileName(ExeName()), L""); }

void TApplication::Initialize()
{
    // ICC_BAR_CLASSES includes the status bar, and ICC_PROGRESS_CLASS the progress bar; ComCtrls
    // creates windows of both.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

void TApplication::FormCreated(TCustomForm* form)
{
    // Later forms leave the main form unchanged until Run clears it.
    if (!MainFormOfRun)
        MainFormOfRun = form;
    // The main form is recorded before DoCreate, so the first form's creation handler already sees
    // itself through MainForm().
    form->DoCreate();
}

void TApplication::Run()
{
    if (!MainFormOfRun)
        return;
    if (ShowMainForm)
        MainFormOfRun->Show();
    // The flag is tested before each wait. A Terminate made before Run, for example in a creation
    // handler, makes the loop end without handling any message.
    while (!TerminateRequested)
        HandleMessage();
    DestroyComponents();
    MainFormOfRun = nullptr;
    // Ready for another run: the quit request (if still queued) is spent.
    MSG quit;
    // When the loop ended through the flag set by Terminate, its WM_QUIT may still be queued.
    // Removing it keeps the next run's GetMessage from returning 0 at once.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    TerminateRequested = false;
}

void TApplication::HandleMessage()
{
    MSG message;
    const BOOL result = GetMessageW(&message, nullptr, 0, 0);
    // GetMessage returns 0 for WM_QUIT and -1 on failure; both end the loop instead of spinning on
    // -1.
    if (result == 0 || result == -1) {
        TerminateRequested = true;
        return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void TApplication::ProcessMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The quit message is consumed here and the remaining messages stay queued.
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
    // Only the first request posts a quit, so repeated calls leave at most one WM_QUIT for the
    // run.
    if (!TerminateRequested)
        PostQuitMessage(0);
    TerminateRequested = true;
}

void TApplication::CloseMainForm()
{
    if (MainFormOfRun && MainFormOfRun->HandleAllocated())
        PostMessageW(MainFormOfRun->Handle(), WM_CLOSE, 0, 0);
}

void TApplication::Minimize()
{
    // Sent, not posted: the form is minimised before this returns.
    if (MainFormOfRun && MainFormOfRun->HandleAllocated())
        SendMessageW(MainFormOfRun->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void TApplication::MainFormMinimized()
{
    if (OnMinimize)
        OnMinimize(this);
}

void TApplication::BringToFront()
{
    // This is the active window of this thread; the main form is used only when there is none. A
    // hidden window is left alone.
    HWND window = GetActiveWindow();
    if (!window && MainFormOfRun && MainFormOfRun->HandleAllocated())
        window = MainFormOfRun->Handle();
    if (window && IsWindowVisible(window)) {
        SetForegroundWindow(window);
        BringWindowToTop(window);
    }
}

void TApplication::HandleException(TObject*)
{
    try {
        // Rethrows the exception now being handled, so it must be called inside a catch block;
        // without an active exception, throw; calls std::terminate. The sender is not used.
        throw;
    } catch (const Exception& error) {
        ShowException(error.Message);
    } catch (const std::exception& error) {
        ShowException(FromUtf8(error.what()));
    } catch (...) {
        ShowException(L"An unknown error occurred.");
    }
}

void TApplication::ShowException(const UnicodeString& message)
{
    MessageDlg(message, mtError, mbOK, 0);
}
