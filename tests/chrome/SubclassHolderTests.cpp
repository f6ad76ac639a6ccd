// The owner of one subclass: installed while it lives, with its reference
// data, and a failed installation is reported and not undone.
#include <gtest/gtest.h>

#include "ChromeTestSupport.h"
#include "Windowhelpers.h"

using chrometest::TShownForm;

namespace {

// Counts the WM_NULL messages its reference data's counter sees.
LRESULT CALLBACK CountNullMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR referenceData)
{
    if (message == WM_NULL)
        ++*reinterpret_cast<int*>(referenceData);
    return DefSubclassProc(window, message, wParam, lParam);
}

TEST(SubclassHolder, HooksTheWindowWhileItLives)
{
    TShownForm form({100, 100, 300, 200});
    int seen = 0;
    {
        SubclassHolder holder(form.Window(), &CountNullMessages, &seen);
        EXPECT_TRUE(holder.Installed());
        SendMessageW(form.Window(), WM_NULL, 0, 0);
        EXPECT_EQ(seen, 1);
    }
    SendMessageW(form.Window(), WM_NULL, 0, 0);
    EXPECT_EQ(seen, 1);
}

TEST(SubclassHolder, NoWindowIsReportedAndLeftAlone)
{
    int seen = 0;
    {
        SubclassHolder holder(nullptr, &CountNullMessages, &seen);
        EXPECT_FALSE(holder.Installed());
    }
    EXPECT_EQ(seen, 0);
}

}  // namespace
