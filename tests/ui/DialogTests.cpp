// MessageDlg: a modal box of our own that holds its caller until answered.
#include <gtest/gtest.h>

#include "Dialogs.h"
#include "Forms.h"
#include "WindowSupport.h"

using testsupport::TDialogWatcher;

namespace {

TEST(MessageDlg, WaitsUntilAnsweredAndReturnsThePressedButtonsResult)
{
    struct Case {
        const char* name;
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        const wchar_t* press;  // empty: the box is closed
        int expected;
        const wchar_t* caption;
    };
    // A box closed without a button gives mrCancel when Cancel is present and mrOk when OK is the
    // only button.
    const Case cases[] = {
        {"OK", mtInformation, mbOK, L"OK", mrOk, L"Information"},
        {"no buttons given means OK", mtWarning, TMsgDlgButtons(), L"OK", mrOk, L"Warning"},
        {"No of Yes/No", mtConfirmation, TMsgDlgButtons() << mbYes << mbNo, L"&No", mrNo, L"Confirm"},
        {"closed with Cancel present", mtError, TMsgDlgButtons() << mbOK << mbCancel, L"", mrCancel, L"Error"},
        {"closed with OK alone", mtInformation, mbOK, L"", mrOk, L"Information"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnicodeString text = L"This program cannot be launched separately.";
        int result = -1;
        std::vector<testsupport::TSeenDialog> seen;
        {
            // The watcher presses the named button, or closes the box when press is empty.
            TDialogWatcher watcher(c.press);
            watcher.CallerWaiting = true;
            result = MessageDlg(text, c.type, c.buttons, 0);
            watcher.CallerWaiting = false;
            // Read inside the block, while the watcher still exists.
            seen = watcher.Seen();
        }
        EXPECT_EQ(result, c.expected);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].CallerWaiting);
        EXPECT_EQ(seen[0].Caption, UnicodeString(c.caption));
        EXPECT_EQ(seen[0].Text, text);
    }
}

TEST(MessageDlg, TheOtherWindowsWaitWhileTheBoxIsUp)
{
    TForm* form = new TForm(nullptr);
    form->Show();
    bool formEnabledDuringBox = true;
    {
        TDialogWatcher watcher(L"OK");
        // The box is modal: the watcher's answer arrives through its own loop.
        SetPropW(form->Handle(), L"probe", nullptr);
        struct TProbe {
            // Runs while the box is up and stores, through the pointer in the "result" property,
            // whether the form was enabled then.
            static VOID CALLBACK Check(HWND window, UINT, UINT_PTR id, DWORD)
            {
                KillTimer(window, id);
                *static_cast<bool*>(GetPropW(window, L"result")) = IsWindowEnabled(window) != FALSE;
            }
        };
        SetPropW(form->Handle(), L"result", &formEnabledDuringBox);
        // Set on the form's window, so the box's own message loop dispatches it.
        SetTimer(form->Handle(), 1, 10, TProbe::Check);
        MessageDlg(L"Waiting", mtInformation, mbOK, 0);
        RemovePropW(form->Handle(), L"result");
    }
    // The form was disabled while the box was up and is enabled again once it closed.
    EXPECT_FALSE(formEnabledDuringBox);
    EXPECT_TRUE(IsWindowEnabled(form->Handle()));
    form->Free();
}

}  // namespace
