// Resizing a borderless window by its edges and corners and dragging it by a
// caption band: the zones its hit test answers, the children that step aside
// in them, maximised windows and the hooks' lifetime.
#include <gtest/gtest.h>

#include "ChromeTestSupport.h"
#include "StdCtrls.h"
#include "Windowhelpers.h"
#include "WindowSupport.h"

using chrometest::At;
using chrometest::HitName;
using chrometest::HitTest;
using chrometest::SystemHitTest;
using chrometest::TShownForm;

namespace {

// 400 x 300, so offsets from the top-left corner run from 0 to 399 across and from 0 to 299 down.
const RECT FormBounds = {200, 150, 600, 450};  // 400 x 300
// The expected answers put the left zone at dx 0 to 7 and the top zone at dy 0 to 5, while the
// right zone starts at dx 393 and the bottom zone at dy 295 on this 400 x 300 form.
const SIZE Border = {8, 6};
// Band height is counted from the window's top edge: the 6-row top zone takes the first rows, so
// the caption answers from dy 6 to 29.
const unsigned long Caption = 30;

TEST(SizeableWindow, EdgesCornersAndCaptionBandGiveTheirHitTests)
{
    struct Case {
        int dx, dy;  // from the window's top-left corner
        // The caption band answers only at dx greater than this offset: at 40, dx 40 is HTCLIENT
        // and dx 41 is HTCAPTION.
        int leftHeaderOffset;
        LRESULT expected;
    };
    const Case cases[] = {
        {0, 0, 0, HTTOPLEFT},       {7, 5, 0, HTTOPLEFT},       {399, 0, 0, HTTOPRIGHT},
        {393, 5, 0, HTTOPRIGHT},    {392, 5, 0, HTTOP},         {399, 299, 0, HTBOTTOMRIGHT},
        {0, 299, 0, HTBOTTOMLEFT},  {0, 150, 0, HTLEFT},        {7, 150, 0, HTLEFT},
        {8, 150, 0, HTCLIENT},      {399, 150, 0, HTRIGHT},     {393, 150, 0, HTRIGHT},
        {392, 150, 0, HTCLIENT},    {200, 0, 0, HTTOP},         {200, 5, 0, HTTOP},
        {200, 6, 0, HTCAPTION},     {200, 29, 0, HTCAPTION},    {200, 30, 0, HTCLIENT},
        {200, 294, 0, HTCLIENT},    {200, 295, 0, HTBOTTOM},    {200, 299, 0, HTBOTTOM},
        // The caption band starts right of the header offset; the zones do not move.
        {40, 20, 40, HTCLIENT},     {41, 20, 40, HTCAPTION},    {7, 20, 40, HTLEFT},
        {200, 3, 40, HTTOP},
    };
    TShownForm form(FormBounds);
    TSizeableWindow sizeable(form.Get(), Caption, Border);
    EXPECT_TRUE(sizeable);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " offset " << c.leftHeaderOffset);
        // Every case sets its own offset on the one handle, so the cases do not depend on their
        // order.
        sizeable.SetLeftHeaderOffset(c.leftHeaderOffset);
        EXPECT_EQ(HitName(HitTest(form.Window(), At(form.Window(), c.dx, c.dy))), HitName(c.expected));
    }
}

// On this 10-column form dx 5 is in both zones; the expected answers show left winning over right
// at the top and in the middle, but bottom-right winning over bottom-left.
TEST(SizeableWindow, NarrowWindowTakesTheFirstRuleThatMatches)
{
    // Narrower than two resize zones: every point is in the left and the
    // right zone at once, and the order of the rules decides.
    struct Case {
        int dx, dy;
        LRESULT expected;
    };
    const Case cases[] = {{5, 2, HTTOPLEFT}, {5, 150, HTLEFT}, {5, 297, HTBOTTOMRIGHT}};
    TShownForm form({200, 150, 210, 450});
    TSizeableWindow sizeable(form.Get(), Caption, Border);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        EXPECT_EQ(HitName(HitTest(form.Window(), At(form.Window(), c.dx, c.dy))), HitName(c.expected));
    }
}

// The form spans -100..300 by -50..250, so these screen points have negative words; {0, -21} is dy
// 29, the last caption row, and {0, -20} is the first client row.
TEST(SizeableWindow, ZonesWorkAboveAndLeftOfThePrimaryMonitor)
{
    TShownForm form({-100, -50, 300, 250});
    TSizeableWindow sizeable(form.Get(), Caption, Border);
    struct Case {
        POINT point;
        LRESULT expected;
    };
    const Case cases[] = {
        {{-100, -50}, HTTOPLEFT}, {{-95, 0}, HTLEFT},    {{0, -48}, HTTOP},
        {{0, -30}, HTCAPTION},    {{0, -21}, HTCAPTION}, {{0, -20}, HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(HitName(HitTest(form.Window(), c.point)), HitName(c.expected));
    }
}

// With both values left out, the caption height and both border widths are read from the system
// metrics.
TEST(SizeableWindow, DefaultsComeFromTheSystemMetrics)
{
    TShownForm form(FormBounds);
    TSizeableWindow sizeable(form.Get(), boost::none, boost::none);
    EXPECT_EQ(sizeable.GetCaptionHeight(),
              GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXPADDEDBORDER));
    EXPECT_EQ(sizeable.GetBorderSize().cx, GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(sizeable.GetBorderSize().cy, GetSystemMetrics(SM_CYFRAME));
    // The zones follow the values taken.
    EXPECT_EQ(HitName(HitTest(form.Window(), At(form.Window(), GetSystemMetrics(SM_CXFRAME) - 1, 150))), "HTLEFT");
    EXPECT_EQ(HitName(HitTest(form.Window(), At(form.Window(), GetSystemMetrics(SM_CXFRAME), 150))), "HTCLIENT");
}

// A default-constructed handle hooks nothing: setting its offset is accepted, and every getter
// answers 0.
TEST(SizeableWindow, EmptyHandleIsInert)
{
    TSizeableWindow sizeable;
    sizeable.SetLeftHeaderOffset(40);
    EXPECT_FALSE(sizeable);
    EXPECT_EQ(sizeable.GetCaptionHeight(), 0);
    EXPECT_EQ(sizeable.GetBorderSize().cx, 0);
    EXPECT_EQ(sizeable.GetBorderSize().cy, 0);
}

// A form with children in the zones, in the band and in the middle, and a
// frame at the left edge with a button of its own.
class SizeableWindowChildren : public ::testing::Test {
protected:
    // Add gives each child its window at once, before any test makes its TSizeableWindow;
    // FrameButton lies at form coordinates 0..60 by 210..250, inside the frame.
    SizeableWindowChildren()
        : Form(FormBounds),
          EdgeButton(Form.Add<TButton>({0, 40, 50, 100})),
          CaptionButton(Form.Add<TButton>({150, 10, 250, 25})),
          MiddleButton(Form.Add<TButton>({150, 100, 250, 150})),
          EdgeFrame(Form.Add<TFrame>({0, 200, 150, 290})),
          FrameButton(Form.Add<TButton>({0, 10, 60, 50}, EdgeFrame))
    {
    }

    // Maps a case's letter to the handle expected to answer; any other letter, such as W, means
    // the form itself.
    HWND WindowOf(char which)
    {
        switch (which) {
        case 'E': return EdgeButton->Handle();
        case 'C': return CaptionButton->Handle();
        case 'M': return MiddleButton->Handle();
        case 'F': return EdgeFrame->Handle();
        case 'B': return FrameButton->Handle();
        default: return Form.Window();
        }
    }

    TShownForm Form;
    TButton* EdgeButton;
    TButton* CaptionButton;
    TButton* MiddleButton;
    TFrame* EdgeFrame;
    TButton* FrameButton;
};

// A child steps aside only at points inside a zone or the caption band: the edge button lets dx 3
// through to the window as HTLEFT but answers dx 20 itself.
TEST_F(SizeableWindowChildren, ChildrenInTheZonesLetTheHitTestThroughToTheWindow)
{
    struct Case {
        const char* name;
        int dx, dy;
        int leftHeaderOffset;
        char answers;  // E, C, M, F, B: the child of that letter; W: the window
        LRESULT expected;
    };
    const Case cases[] = {
        {"edge button in the left zone", 3, 70, 0, 'W', HTLEFT},
        {"edge button outside the zone", 20, 70, 0, 'E', HTCLIENT},
        {"button in the caption band", 200, 15, 0, 'W', HTCAPTION},
        {"button in the middle", 200, 120, 0, 'M', HTCLIENT},
        {"button on a frame, in the left zone", 3, 230, 0, 'W', HTLEFT},
        {"button on a frame, outside the zone", 30, 230, 0, 'B', HTCLIENT},
        {"frame outside the zone", 100, 280, 0, 'F', HTCLIENT},
        {"no child", 300, 200, 0, 'W', HTCLIENT},
        // Left of the header offset the band is no caption: the child keeps it.
        {"band button left of the offset", 180, 15, 200, 'C', HTCLIENT},
        {"band button right of the offset", 220, 15, 200, 'W', HTCAPTION},
    };
    // One handle serves all the cases; only the header offset changes between them.
    TSizeableWindow sizeable(Form.Get(), Caption, Border);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sizeable.SetLeftHeaderOffset(c.leftHeaderOffset);
        const chrometest::THit hit = SystemHitTest(At(Form.Window(), c.dx, c.dy));
        EXPECT_EQ(hit.Window, WindowOf(c.answers));
        EXPECT_EQ(HitName(hit.Code), HitName(c.expected));
    }
}

// The children that step aside are fixed when the handle is made: a child added afterwards, or one
// that only reaches a zone after a resize, keeps answering for itself even where the window
// answers a zone.
TEST_F(SizeableWindowChildren, ChildrenAreChosenWhenTheHandleIsMade)
{
    TSizeableWindow sizeable(Form.Get(), Caption, Border);
    // Made later, at the left edge: not transparent.
    TButton* late = Form.Add<TButton>({0, 160, 40, 190});
    // Narrowed so that the middle button now reaches into the right zone.
    SetWindowPos(Form.Window(),                             // hWnd
                 nullptr,                                   // hWndInsertAfter
                 0, 0,                                      // X, Y (kept)
                 255, FormBounds.bottom - FormBounds.top,   // cx, cy
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);  // uFlags
    struct Case {
        const char* name;
        int dx, dy;
        HWND answers;
        LRESULT expected;
        LRESULT windowItself;  // what the window answers when asked directly
    };
    const Case cases[] = {
        {"button made later, in the left zone", 3, 170, late->Handle(), HTCLIENT, HTLEFT},
        {"middle button, now in the right zone", 249, 120, MiddleButton->Handle(), HTCLIENT, HTRIGHT},
        {"edge button, still in the left zone", 3, 70, Form.Window(), HTLEFT, HTLEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT point = At(Form.Window(), c.dx, c.dy);
        const chrometest::THit hit = SystemHitTest(point);
        EXPECT_EQ(hit.Window, c.answers);
        EXPECT_EQ(HitName(hit.Code), HitName(c.expected));
        // Asking the form directly shows the zone is really there, so an HTCLIENT from the system
        // hit test comes from the child.
        EXPECT_EQ(HitName(HitTest(Form.Window(), point)), HitName(c.windowItself));
    }
}

// While maximised the form leaves its hit test to the default processing, so the corner and the
// band answer HTCLIENT, but the hooked children still answer HTTRANSPARENT.
TEST_F(SizeableWindowChildren, MaximisedWindowKeepsDefaultProcessingWhileChildrenStillStepAside)
{
    TSizeableWindow sizeable(Form.Get(), Caption, Border);
    Form->SetWindowState(wsMaximized);
    testsupport::PumpMessages(50);
    // The remaining checks mean nothing unless the window is really maximised, so otherwise the
    // test stops here.
    ASSERT_TRUE(IsZoomed(Form.Window()));
    struct Case {
        const char* name;
        int dx, dy;
        HWND sentTo;
        LRESULT expected;
    };
    const Case cases[] = {
        {"window's corner", 0, 0, Form.Window(), HTCLIENT},
        {"window's caption band", 300, 15, Form.Window(), HTCLIENT},
        {"edge button in the left zone", 3, 70, EdgeButton->Handle(), HTTRANSPARENT},
        {"band button in the caption band", 200, 15, CaptionButton->Handle(), HTTRANSPARENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message goes straight to sentTo, so a child's own HTTRANSPARENT is seen instead of
        // the window the system would pass it on to.
        EXPECT_EQ(HitName(HitTest(c.sentTo, At(Form.Window(), c.dx, c.dy))), HitName(c.expected));
    }
    Form->SetWindowState(wsNormal);
}

// A copy made by assignment keeps both hooks, the form's zones and the children stepping aside,
// after the original is gone; both are removed when the last copy goes.
TEST_F(SizeableWindowChildren, CopiesShareTheHooksUntilTheLastOneGoes)
{
    const POINT corner = At(Form.Window(), 0, 0);
    const POINT onEdgeButton = At(Form.Window(), 3, 70);
    {
        TSizeableWindow copy;
        {
            TSizeableWindow original(Form.Get(), Caption, Border);
            copy = original;
        }
        EXPECT_TRUE(copy);
        EXPECT_EQ(copy.GetCaptionHeight(), int(Caption));
        EXPECT_EQ(copy.GetBorderSize().cx, Border.cx);
        EXPECT_EQ(HitName(HitTest(Form.Window(), corner)), "HTTOPLEFT");
        EXPECT_EQ(HitName(HitTest(EdgeButton->Handle(), onEdgeButton)), "HTTRANSPARENT");
    }
    // With the last copy gone, the corner and the edge button both answer HTCLIENT again.
    EXPECT_EQ(HitName(HitTest(Form.Window(), corner)), "HTCLIENT");
    EXPECT_EQ(HitName(HitTest(EdgeButton->Handle(), onEdgeButton)), "HTCLIENT");
}

}  // namespace
