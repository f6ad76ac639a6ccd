// The style manager and the dark style "Charcoal Dark Slate": selection by
// name, the error box for unknown names, and real dark painting of the
// program's window and the message box (with screenshots for people to see).
#include <gtest/gtest.h>

#include <algorithm>

#include "Dialogs.h"
#include "Styles.h"
#include "SystemQueries.h"
#include "TestForms.h"
#include "WindowSupport.h"

using testsupport::TDialogWatcher;

namespace {

// The name the dark style is registered under. It is also used to confirm the active style after a
// failed switch.
const wchar_t DarkStyle[] = L"Charcoal Dark Slate";

// Puts the system style back whatever the test did.
class StyleTest : public ::testing::Test {
protected:
    // Runs after every test, even after a failed ASSERT, so no test can leave the dark style
    // active for the next. The false argument suppresses the error box.
    void TearDown() override { TStyleManager::TrySetStyle(TStyleManager::SystemStyleName, false); }
};

// Brightness on a 0 to 255 scale, weighting red, green and blue 3:6:1 in tenths. For example,
// white gives (765 + 1530 + 255) / 10 = 255, and RGB(100, 50, 0) gives (300 + 300 + 0) / 10 = 60.
int Luminance(COLORREF color) { return (GetRValue(color) * 3 + GetGValue(color) * 6 + GetBValue(color)) / 10; }

// The brightest pixel of a rectangle of a captured window.
int BrightestIn(HBITMAP bitmap, const RECT& area)
{
    // Right and bottom edges are exclusive, and an empty rectangle yields 0.
    int brightest = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            brightest = std::max(brightest, Luminance(testsupport::PixelAt(bitmap, x, y)));
    return brightest;
}

TEST_F(StyleTest, TheDarkStyleIsRegisteredAndSelectableByName)
{
    // Both the dark style and the system style named Windows must be registered.
    const auto names = TStyleManager::StyleNames();
    EXPECT_NE(std::find(names.begin(), names.end(), UnicodeString(DarkStyle)), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), UnicodeString(L"Windows")), names.end());
    // Before any switch, the system style is active and dark theming is off.
    EXPECT_TRUE(StyleServices()->IsSystemStyle());
    EXPECT_FALSE(IsDarkThemeEnabled());

    // Any dialog that appears is recorded, and a successful switch must show none.
    TDialogWatcher watcher;
    EXPECT_TRUE(TStyleManager::TrySetStyle(DarkStyle));
    EXPECT_EQ(TStyleManager::ActiveStyle()->Name(), UnicodeString(DarkStyle));
    EXPECT_FALSE(StyleServices()->IsSystemStyle());
    EXPECT_TRUE(IsDarkThemeEnabled());
    EXPECT_TRUE(AreThemesEnabled());
    // A dark palette: dark surfaces, light text.
    EXPECT_LT(Luminance(StyleServices()->GetStyleColor(scWindow)), 64);
    EXPECT_GT(Luminance(StyleServices()->GetStyleFontColor(sfWindowTextNormal)), 192);
    // System colour constants map to the style's colours, while a plain RGB value passes through
    // unchanged.
    EXPECT_EQ(StyleServices()->GetSystemColor(clWindow), StyleServices()->GetStyleColor(scWindow));
    EXPECT_EQ(StyleServices()->GetSystemColor(RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_TRUE(watcher.Seen().empty());
}

TEST_F(StyleTest, AnUnknownNameShowsTheStyleManagersErrorBoxAndKeepsTheStyle)
{
    // Starting from the dark style makes keeping it after a failed switch distinguishable from
    // falling back to the system style.
    ASSERT_TRUE(TStyleManager::TrySetStyle(DarkStyle));
    struct Case {
        const char* name;
        bool showErrorDialog;
        size_t boxes;
    };
    const Case cases[] = {{"with the box", true, 1}, {"silently", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CallerWaiting is raised only around the call, so a box recorded during it must carry
        // CallerWaiting true.
        TDialogWatcher watcher(L"OK");
        watcher.CallerWaiting = true;
        // The name lacks its last letter, so no registered style matches and the switch fails.
        EXPECT_FALSE(TStyleManager::TrySetStyle(L"Charcoal Dark Slat", c.showErrorDialog));
        watcher.CallerWaiting = false;
        const auto seen = watcher.Seen();
        ASSERT_EQ(seen.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(seen[0].Caption, UnicodeString(L"Error"));
            // The message quotes the name exactly as it was given.
            EXPECT_EQ(seen[0].Text, UnicodeString(L"Style \"Charcoal Dark Slat\" not found."));
            EXPECT_TRUE(seen[0].CallerWaiting);
        }
        // Whether or not a box appeared, the dark style stays active.
        EXPECT_EQ(TStyleManager::ActiveStyle()->Name(), UnicodeString(DarkStyle));
    }
}

TEST_F(StyleTest, MalformedStyleTextsAreRefused)
{
    struct Case {
        const char* name;
        const wchar_t* text;
    };
    // Each text breaks one rule: no Name line, a name with too few colours, the system style's
    // name, or a colour containing a non-hex digit.
    const Case cases[] = {
        {"no name", L"Window = #000000"},
        {"missing colours", L"Name = Half\nWindow = #000000"},
        {"system style's name", L"Name = Windows"},
        {"bad colour", L"Name = Bad\nWindow = #00000G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case parses into a fresh style object.
        TCustomStyleServices style;
        EXPECT_FALSE(TStyleManager::ParseStyle(c.text, style));
    }
}

// Shows the program's window (the test stand-in on the same resource) with
// progress at 60 % and returns it once painted.
uitest::TUpdaterForm* ShowUpdaterWindow()
{
    // The caller owns the returned form and must Free it.
    auto* form = new uitest::TUpdaterForm(nullptr);
    form->Label1->SetCaption(L"Downloading update for the Orvalis 7.2");
    form->StaticText1->SetCaption(L"Received: 1,544 KB");
    form->ProgressBar1->SetPosition(60);
    form->Show();
    // Lets the window process its paint messages before the caller captures it.
    testsupport::PumpMessages(300);
    return form;
}

TEST_F(StyleTest, TheDarkStylePaintsTheWindowItsTextsAndTheProgressBarDark)
{
    struct Case {
        const char* name;
        const wchar_t* style;
        const wchar_t* screenshot;
    };
    // Both styles run the same checks, except the branch on IsSystemStyle, and each saves its own
    // screenshot.
    const Case cases[] = {{"light", L"Windows", L"updater-window-light"},
                          {"dark", DarkStyle, L"updater-window-dark"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing false keeps an error box from blocking the test if the switch fails.
        ASSERT_TRUE(TStyleManager::TrySetStyle(c.style, false));
        uitest::TUpdaterForm* form = ShowUpdaterWindow();
        // Read after the switch, so it reflects the style under test.
        const TCustomStyleServices* style = StyleServices();
        TGdiObject captured = testsupport::CaptureWindow(form->Handle());
        auto bitmap = static_cast<HBITMAP>(captured.Get());

        const COLORREF background = style->GetSystemColor(clWindow);
        EXPECT_EQ(testsupport::PixelAt(bitmap, 4, 4), background);
        // Texts: drawn in the style's text colour on the window's background.
        const RECT label = form->Label1->BoundsRect();
        const RECT status = form->StaticText1->BoundsRect();
        // The bottom-right inside corner of the status line must show the window background.
        EXPECT_EQ(testsupport::PixelAt(bitmap, status.right - 2, status.bottom - 2), background);
        const int textLuminance = Luminance(style->GetSystemColor(clWindowText));
        const int backgroundLuminance = Luminance(background);
        // For each text rectangle, farthest is the largest luminance distance of any pixel from
        // the background, and it must exceed two thirds of the text-to-background distance. For
        // example, text at 230 on a background at 30 gives 200, so some pixel must differ by more
        // than 133.
        for (const RECT& text : {label, status}) {
            int farthest = 0;
            for (int y = text.top; y < text.bottom; ++y)
                for (int x = text.left; x < text.right; ++x)
                    farthest = std::max(farthest, std::abs(Luminance(testsupport::PixelAt(bitmap, x, y)) - backgroundLuminance));
            // Some pixels of the glyphs come close to the text colour.
            EXPECT_GT(farthest, std::abs(textLuminance - backgroundLuminance) * 2 / 3);
        }
        // The light run checks only that the background is light. The dark run also checks bright
        // text and both colours of the progress bar.
        if (style->IsSystemStyle()) {
            EXPECT_GT(Luminance(background), 192);
        } else {
            EXPECT_LT(Luminance(background), 64);
            EXPECT_GT(BrightestIn(bitmap, label), 160);
            // The bar: filled in the style's colour up to 60 %, its background beyond.
            const RECT bar = form->ProgressBar1->BoundsRect();
            // Sampling at a quarter of the width falls inside the 60 % fill, and at nine tenths
            // falls beyond it. For example, a 200-pixel bar is sampled at offsets 50 and 180,
            // while its fill ends near 120.
            const int middle = (bar.top + bar.bottom) / 2;
            const int width = bar.right - bar.left;
            EXPECT_EQ(testsupport::PixelAt(bitmap, bar.left + width / 4, middle), style->GetStyleColor(scProgressBar));
            EXPECT_EQ(testsupport::PixelAt(bitmap, bar.left + width * 9 / 10, middle),
                      style->GetStyleColor(scProgressBarBackground));
        }
        EXPECT_FALSE(testsupport::SaveScreenshot(form->Handle(), c.screenshot).IsEmpty());
        form->Free();
    }
}

TEST_F(StyleTest, TheMessageBoxIsDrawnInTheDarkStyle)
{
    ASSERT_TRUE(TStyleManager::TrySetStyle(DarkStyle));
    // Both are filled in by the callback while the box is open and checked once the watcher has
    // gone out of scope.
    COLORREF corner = 0;
    UnicodeString screenshot;
    {
        // Subtracting the window rectangle from the client origin in screen coordinates gives the
        // client area's offset within the whole-window capture. The pixel sampled lies 2 pixels
        // further in.
        TDialogWatcher watcher(L"OK", [&](HWND dialog) {
            RECT client;
            GetClientRect(dialog, &client);
            POINT origin = {0, 0};
            ClientToScreen(dialog, &origin);
            RECT window;
            GetWindowRect(dialog, &window);
            TGdiObject captured = testsupport::CaptureWindow(dialog);
            corner = testsupport::PixelAt(static_cast<HBITMAP>(captured.Get()), origin.x - window.left + 2,
                                          origin.y - window.top + 2);
            screenshot = testsupport::SaveScreenshot(dialog, L"message-box-dark");
        });
        // The box is shown while the watcher exists, so the callback sees it.
        MessageDlg(L"This program cannot be launched separately.", mtInformation, mbOK, 0);
    }
    // The client corner must be painted in the dark style's window colour.
    EXPECT_EQ(corner, StyleServices()->GetStyleColor(scWindow));
    EXPECT_FALSE(screenshot.IsEmpty());
}

}  // namespace
