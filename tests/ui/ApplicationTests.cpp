// The application object with the program's window: form creation, the
// message loop, closing, minimising and the error box for failing handlers.
#include <gtest/gtest.h>

#include "TestForms.h"
#include "WindowSupport.h"

using testsupport::TDialogWatcher;
using uitest::FormEvents;
using uitest::TUpdaterForm;
using uitest::UpdaterForm;

namespace {

// Holds the single action OnceRunning schedules; a second call before the timer fires replaces it.
std::function<void()> PendingAction;

// Kills its own timer first so the action runs once, and empties PendingAction before running so
// the action may schedule another.
VOID CALLBACK RunPendingAction(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    auto run = std::move(PendingAction);
    PendingAction = nullptr;
    run();
}

// Runs the action once the message loop is running, from a timer.
void OnceRunning(std::function<void()> action)
{
    PendingAction = std::move(action);
    // A thread timer without a window; its callback is dispatched by the next running message
    // loop, here Application->Run, after about 10 ms.
    SetTimer(nullptr, 0, 10, RunPendingAction);
}

class ApplicationTest : public ::testing::Test {
protected:
    // Each test starts with an empty form log, a freshly initialised application that shows the
    // main form on Run and no OnMinimize handler.
    void SetUp() override
    {
        uitest::ResetFormLog();
        Application->Initialize();
        Application->ShowMainForm = true;
        Application->OnMinimize.clear();
    }
    void TearDown() override
    {
        // Destroys the forms the test created through CreateForm.
        Application->DestroyComponents();
        Application->OnMinimize.clear();
        Application->ShowMainForm = true;
    }
};

TEST_F(ApplicationTest, CreateFormSetsTheReferenceFirstAndRunsTheCreationHandlerLast)
{
    TUpdaterForm* seenInHandler = nullptr;
    // The handler reads the global UpdaterForm, so a match shows the reference was set before the
    // handler ran.
    uitest::CreateHook = [&](TUpdaterForm*) { seenInHandler = UpdaterForm; };
    Application->CreateForm(UpdaterForm);
    EXPECT_TRUE(uitest::ReferenceSetBeforeConstructor);
    EXPECT_TRUE(uitest::ConstructedBeforeCreate);
    EXPECT_EQ(seenInHandler, UpdaterForm);
    EXPECT_EQ(Application->MainForm(), UpdaterForm);
    // The form created this way is owned by the application.
    EXPECT_EQ(UpdaterForm->Owner(), Application);
    EXPECT_EQ(FormEvents, (std::vector<std::string>{"create", "create done"}));
}

TEST_F(ApplicationTest, AnErrorInTheCreationHandlerIsShownInTheErrorBoxAndTheFormGoesOn)
{
    // Answers the error box by pressing OK.
    TDialogWatcher watcher(L"OK");
    uitest::CreateHook = [](TUpdaterForm*) { UnicodeString(L"8O8O").ToInt(); };
    // Lets the watcher record whether CreateForm was still blocked while the box was up.
    watcher.CallerWaiting = true;
    Application->CreateForm(UpdaterForm);
    watcher.CallerWaiting = false;

    const auto seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Caption, UnicodeString(L"Error"));
    EXPECT_NE(seen[0].Text.Pos(L"8O8O"), 0) << seen[0].Text;
    EXPECT_TRUE(seen[0].CallerWaiting);
    // The rest of the handler was skipped; the form is there and runs.
    EXPECT_EQ(FormEvents, (std::vector<std::string>{"create"}));
    ASSERT_NE(UpdaterForm, nullptr);
    EXPECT_EQ(Application->MainForm(), UpdaterForm);
    bool shown = false;
    // Once Run is looping, checks the form is visible and then posts WM_CLOSE so that Run returns.
    OnceRunning([&] {
        shown = IsWindowVisible(UpdaterForm->Handle()) != FALSE;
        PostMessageW(UpdaterForm->Handle(), WM_CLOSE, 0, 0);
    });
    Application->Run();
    EXPECT_TRUE(shown);
}

TEST_F(ApplicationTest, ClosingTheMainFormEndsRunAndDestroysTheFormsInsideIt)
{
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"system close command", [] { PostMessageW(UpdaterForm->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"WM_CLOSE", [] { PostMessageW(UpdaterForm->Handle(), WM_CLOSE, 0, 0); }},
        {"Close()", [] { UpdaterForm->Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case because each case creates and destroys its own form.
        uitest::ResetFormLog();
        bool insideRun = false;
        bool destroyedInsideRun = false;
        // insideRun is true only while Run executes, so this shows the form is destroyed before
        // Run returns.
        uitest::DestroyHook = [&](TUpdaterForm*) { destroyedInsideRun = insideRun; };
        Application->CreateForm(UpdaterForm);
        HWND window = UpdaterForm->Handle();
        OnceRunning(c.close);
        insideRun = true;
        Application->Run();
        insideRun = false;
        EXPECT_EQ(FormEvents, (std::vector<std::string>{"create", "create done", "close",
                                                        "destroy:Downloading update for the Orvalis..."}));
        EXPECT_TRUE(destroyedInsideRun);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(Application->MainForm(), nullptr);
        // No component is left after the main form is destroyed.
        EXPECT_EQ(Application->ComponentCount(), 0);
    }
}

TEST_F(ApplicationTest, RunShowsTheMainFormCentredUnlessShowMainFormIsFalse)
{
    for (bool showMainForm : {true, false}) {
        SCOPED_TRACE(showMainForm);
        Application->CreateForm(UpdaterForm);
        // Set after CreateForm but before Run, which is where it takes effect.
        Application->ShowMainForm = showMainForm;
        bool visible = false;
        RECT bounds = {};
        // The monitor's work area, read before Run, against which centring is checked.
        RECT area = UpdaterForm->Monitor()->WorkareaRect;
        OnceRunning([&] {
            visible = IsWindowVisible(UpdaterForm->Handle()) != FALSE;
            GetWindowRect(UpdaterForm->Handle(), &bounds);
            UpdaterForm->Close();
        });
        Application->Run();
        EXPECT_EQ(visible, showMainForm);
        if (showMainForm) {
            // Compares doubled centres, left+right of window and work area, so one pixel of
            // rounding is allowed without any division.
            EXPECT_LE(std::abs((bounds.left + bounds.right) - (area.left + area.right)), 1);
            EXPECT_LE(std::abs((bounds.top + bounds.bottom) - (area.top + area.bottom)), 1);
        }
        Application->ShowMainForm = true;
    }
}

TEST_F(ApplicationTest, MinimisingRunsOnMinimizeAndTheTrayHandlersBringTheWindowBack)
{
    Application->CreateForm(UpdaterForm);
    int minimized = 0;
    bool iconicInHandler = false;
    Application->OnMinimize = [&](TObject*) {
        ++minimized;
        iconicInHandler = IsIconic(UpdaterForm->Handle()) != FALSE;
        // Hands over to the form, which hides the window and shows the tray icon, as checked next.
        UpdaterForm->ApplicationMinimize(nullptr);
    };
    bool hiddenWithIcon = false;
    bool restored = false;
    OnceRunning([&] {
        HWND window = UpdaterForm->Handle();
        SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        hiddenWithIcon = !IsWindowVisible(window) && UpdaterForm->TrayIcon1->Visible();
        // A click on the tray icon, as the shell reports it.
        SendMessageW(UpdaterForm->TrayIcon1->NotifyWindow(), TTrayIcon::CallbackMessage, 1, WM_LBUTTONUP);
        // The click restores the window, hides the tray icon and leaves the form in wsNormal.
        restored = IsWindowVisible(window) && !IsIconic(window) && !UpdaterForm->TrayIcon1->Visible() &&
                   UpdaterForm->WindowState() == wsNormal;
        UpdaterForm->Close();
    });
    Application->Run();
    EXPECT_EQ(minimized, 1);
    // The window was already iconic when OnMinimize ran.
    EXPECT_TRUE(iconicInHandler);
    EXPECT_TRUE(hiddenWithIcon);
    EXPECT_TRUE(restored);
}

TEST_F(ApplicationTest, AnErrorInAMessageHandlerIsShownAndTheLoopGoesOn)
{
    struct TThrowingForm : TForm {
        using TForm::TForm;
        // Throws for WM_APP + 7 only; every other message reaches TForm, so the form still works.
        void Dispatch(TMessage& message) override
        {
            if (message.Msg == WM_APP + 7)
                throw Exception(L"handler failed");
            TForm::Dispatch(message);
        }
    };
    TThrowingForm* form = nullptr;
    Application->CreateForm(form);
    TDialogWatcher watcher(L"OK");
    OnceRunning([&] {
        // SendMessageW returns after the error box has been answered, and Close then ends Run
        // normally.
        SendMessageW(form->Handle(), WM_APP + 7, 0, 0);
        form->Close();
    });
    Application->Run();
    const auto seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 1u);
    // The box shows the exception's message as its text.
    EXPECT_EQ(seen[0].Text, UnicodeString(L"handler failed"));
}

}  // namespace
