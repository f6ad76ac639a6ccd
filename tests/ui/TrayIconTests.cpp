// The tray icon: added to and removed from the notification area, and its
// click and mouse-move notifications reaching the program's handlers.
#include <gtest/gtest.h>

#include "TestForms.h"

namespace {

// Asks the shell about the icon directly: changing an icon it does not hold fails.
bool ShellHoldsIcon(const TTrayIcon& icon)
{
    NOTIFYICONDATAW data = {};
    data.cbSize = sizeof(data);
    data.hWnd = icon.NotifyWindow();
    data.uID = 1;
    data.uFlags = 0;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

TEST(TrayIcon, BecomesVisibleAndInvisibleInTheNotificationArea)
{
    TTrayIcon icon(nullptr);
    icon.LoadIconResource(L"TRAYICON");
    ASSERT_FALSE(icon.Icon().Empty());
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
    EXPECT_FALSE(ShellHoldsIcon(icon));
    icon.SetHint(L"Downloading");
    icon.SetVisible(true);
    EXPECT_TRUE(icon.Visible());
    EXPECT_TRUE(ShellHoldsIcon(icon));
    icon.SetVisible(false);
    EXPECT_FALSE(icon.Visible());
    EXPECT_FALSE(ShellHoldsIcon(icon));
}

TEST(TrayIcon, NotificationsRunTheWindowsHandlers)
{
    uitest::ResetFormLog();
    auto* form = new uitest::TUpdaterForm(nullptr);
    form->Label1->SetCaption(L"Downloading update for the Orvalis 7.2");
    form->StaticText1->SetCaption(L"Received: 12 KB");
    TTrayIcon* icon = form->TrayIcon1;
    icon->SetVisible(true);

    // A mouse movement refreshes the hint from the headline and the status line.
    SendMessageW(icon->NotifyWindow(), TTrayIcon::CallbackMessage, 1, WM_MOUSEMOVE);
    EXPECT_EQ(icon->Hint(), UnicodeString(L"Downloading update for the Orvalis 7.2\nReceived: 12 KB"));
    // A click brings the window back and takes the icon away.
    SendMessageW(icon->NotifyWindow(), TTrayIcon::CallbackMessage, 1, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_FALSE(icon->Visible());
    EXPECT_FALSE(ShellHoldsIcon(*icon));
    // Other mouse events do nothing.
    icon->SetVisible(true);
    SendMessageW(icon->NotifyWindow(), TTrayIcon::CallbackMessage, 1, WM_RBUTTONUP);
    EXPECT_TRUE(icon->Visible());
    form->Free();
}

}  // namespace
