// What the window's own caption buttons do so far: they keep what they were
// made with and hook nothing, so the drag band made before them still answers.
#include <gtest/gtest.h>

#include "ChromeTestSupport.h"
#include "Windowhelpers.h"

using chrometest::At;
using chrometest::HitName;
using chrometest::HitTest;
using chrometest::TShownForm;

namespace {

// A default border draws its frame and carries no colour; the two-argument constructor keeps both
// the draw flag and the colour it is given.
TEST(SystemButtons, BorderDefaultsToADrawnFrameWithoutColourInTheSystemLook)
{
    const TSystemButtonsBorder byDefault;
    EXPECT_TRUE(byDefault.Draw);
    EXPECT_FALSE(byDefault.Color);
    const TSystemButtonsBorder given(false, TColor(0x123456));
    EXPECT_FALSE(given.Draw);
    ASSERT_TRUE(given.Color);
    EXPECT_EQ(*given.Color, TColor(0x123456));
}

// For both kinds of look the buttons object reports itself empty, and the band made first still
// answers HTCAPTION in its top rows and HTCLIENT at dy 100 below it.
TEST(SystemButtons, MadeAfterTheDragBandLeaveItsHitTestsAlone)
{
    struct Case {
        const char* name;
        TSystemButtonsKind kind;
        TSystemButtonsBorder border;
    };
    const Case cases[] = {
        {"system look", sbkSystem, TSystemButtonsBorder()},
        {"style look", sbkVCLStyle, TSystemButtonsBorder(false, boost::none)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TShownForm form({200, 150, 600, 300});
        // The band's height comes from the system metrics, so dy 2 lies within it.
        TDragAndDropArea band(form.Get(), boost::none);
        TSystemButtons buttons(form.Get(), sbsClose, c.kind, c.border);
        EXPECT_FALSE(buttons);
        EXPECT_EQ(HitName(HitTest(form.Window(), At(form.Window(), 200, 2))), "HTCAPTION");
        EXPECT_EQ(HitName(HitTest(form.Window(), At(form.Window(), 200, 100))), "HTCLIENT");
    }
    // A null form and a default-constructed object are empty as well.
    EXPECT_FALSE(TSystemButtons(nullptr, sbsClose, sbkSystem, TSystemButtonsBorder()));
    EXPECT_FALSE(TSystemButtons());
}

}  // namespace
