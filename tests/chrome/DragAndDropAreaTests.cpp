// Dragging a borderless form by the band along its top and by chosen
// controls: the hit tests the system sees, the press handed to the form's
// move loop, and the hooks' lifetime.
#include <gtest/gtest.h>

#include "ChromeTestSupport.h"
#include "StdCtrls.h"
#include "Windowhelpers.h"
#include "WindowSupport.h"

using chrometest::At;
using chrometest::HitName;
using chrometest::HitTest;
using chrometest::SystemHitTest;
using chrometest::TMessageWatcher;
using chrometest::TShownForm;

namespace {

const RECT FormBounds = {200, 150, 600, 450};  // 400 x 300

int SystemCaptionHeight()
{
    return GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXPADDEDBORDER);
}

TEST(DragAndDropArea, BandAnswersCaptionAboveTheCaptionHeightOnly)
{
    struct Case {
        const char* name;
        boost::optional<unsigned long> captionHeight;
        int dx, dy;  // from the form's top-left corner
        LRESULT expected;
    };
    const int band = SystemCaptionHeight();
    const Case cases[] = {
        {"top row", 30ul, 200, 0, HTCAPTION},
        {"last row of the band", 30ul, 399, 29, HTCAPTION},
        {"first row below the band", 30ul, 0, 30, HTCLIENT},
        {"bottom", 30ul, 200, 299, HTCLIENT},
        // Only what the default processing calls client area becomes band.
        {"left of the form, at band height", 30ul, -5, 10, HTNOWHERE},
        {"above the form", 30ul, 200, -1, HTNOWHERE},
        {"a band of 0 rows", 0ul, 200, 0, HTCLIENT},
        {"default band, last row", boost::none, 200, band - 1, HTCAPTION},
        {"default band, below", boost::none, 200, band, HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TShownForm form(FormBounds);
        TDragAndDropArea area(form.Get(), c.captionHeight);
        EXPECT_TRUE(area);
        EXPECT_EQ(area.GetCaptionHeight(), c.captionHeight ? static_cast<int>(*c.captionHeight) : band);
        EXPECT_EQ(HitName(HitTest(form.Window(), At(form.Window(), c.dx, c.dy))), HitName(c.expected));
    }
}

TEST(DragAndDropArea, BandWorksAboveAndLeftOfThePrimaryMonitor)
{
    // Partly above and left of the primary monitor: the point's words are
    // signed, and the whole band still drags.
    TShownForm form({-100, -20, 300, 280});
    TDragAndDropArea area(form.Get(), 30ul);
    struct Case {
        POINT point;
        LRESULT expected;
    };
    const Case cases[] = {
        {{-90, -15}, HTCAPTION}, {{0, -1}, HTCAPTION}, {{150, 9}, HTCAPTION}, {{150, 10}, HTCLIENT},
        {{-90, 100}, HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(HitName(HitTest(form.Window(), c.point)), HitName(c.expected));
    }
}

TEST(DragAndDropArea, ControlsCoveringTheBandKeepTheirAreaUnlessMadeDragControls)
{
    struct Case {
        const char* name;
        int dx, dy;
        bool onButton;     // the window answering is the button, else the form
        LRESULT expected;  // its answer
    };
    const Case cases[] = {
        {"band beside the button", 150, 10, false, HTCAPTION},
        {"button in the band", 20, 10, true, HTCLIENT},
        {"below the band", 150, 100, false, HTCLIENT},
    };
    TShownForm form(FormBounds);
    TButton* button = form.Add<TButton>({0, 0, 100, 25});
    TDragAndDropArea band(form.Get(), 40ul);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const chrometest::THit hit = SystemHitTest(At(form.Window(), c.dx, c.dy));
        EXPECT_EQ(hit.Window, c.onButton ? button->Handle() : form.Window());
        EXPECT_EQ(HitName(hit.Code), HitName(c.expected));
    }
}

// A drag control hands a move with only the left button down to the form as
// a press on its caption (here kept from the form, so that no move loop runs).
TEST(DragAndDropArea, DragControlHandsOnlyPlainLeftButtonMovesToTheForm)
{
    struct Case {
        const char* name;
        WPARAM keys;
        bool drags;
    };
    const Case cases[] = {
        {"left button", MK_LBUTTON, true},
        {"left button and Shift", MK_LBUTTON | MK_SHIFT, false},
        {"left button and Ctrl", MK_LBUTTON | MK_CONTROL, false},
        {"left and right button", MK_LBUTTON | MK_RBUTTON, false},
        {"right button", MK_RBUTTON, false},
        {"no button", 0, false},
    };
    enum class Made { OnItsForm, WithAForm, ForAnotherForm };
    for (Made made : {Made::OnItsForm, Made::WithAForm, Made::ForAnotherForm}) {
        TShownForm form(FormBounds);
        TShownForm other({650, 150, 850, 350});
        TButton* button = form.Add<TButton>({20, 100, 120, 130});
        TCustomForm* dragged = made == Made::ForAnotherForm ? other.Get() : form.Get();
        TDragAndDropArea area = made == Made::OnItsForm ? TDragAndDropArea(button, boost::none)
                                                        : TDragAndDropArea(button, dragged);
        EXPECT_TRUE(area);
        // A drag control has no band of its own.
        EXPECT_EQ(area.GetCaptionHeight(), made == Made::OnItsForm ? SystemCaptionHeight() : 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", made " << static_cast<int>(made));
            TMessageWatcher presses(dragged->Handle(), WM_NCLBUTTONDOWN, true);
            SetCapture(button->Handle());
            const LRESULT result = SendMessageW(button->Handle(), WM_MOUSEMOVE, c.keys, MAKELPARAM(10, 10));
            ASSERT_EQ(presses.Seen.size(), c.drags ? 1u : 0u);
            if (c.drags) {
                EXPECT_EQ(presses.Seen[0].WParam, WPARAM(HTCAPTION));
                EXPECT_EQ(presses.Seen[0].LParam, 0);
                EXPECT_EQ(result, 0);
                // The move loop takes the mouse over from the control.
                EXPECT_EQ(GetCapture(), nullptr);
            } else {
                EXPECT_EQ(GetCapture(), button->Handle());
            }
            ReleaseCapture();
        }
    }
}

TEST(DragAndDropArea, PressingTheBandOrADragControlMovesTheForm)
{
    // A press on the band starts the move at once; a drag control hands the
    // drag over at the first move with the button down, and the form follows
    // the mouse from there.
    struct Case {
        const char* name;
        bool byControl;
        int dx, dy;  // where the press starts, from the form's top-left corner
        SIZE moved;  // how far the form goes
    };
    const Case cases[] = {
        {"band", false, 250, 8, {62, 42}},
        {"drag control", true, 40, 110, {60, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TShownForm form(FormBounds);
        TButton* button = form.Add<TButton>({20, 100, 120, 130});
        TDragAndDropArea band(form.Get(), 30ul);
        TDragAndDropArea control = c.byControl ? TDragAndDropArea(button, form.Get()) : TDragAndDropArea();
        testsupport::PumpMessages(50);
        const POINT from = At(form.Window(), c.dx, c.dy);
        chrometest::DragWithMouse(form.Window(), from,
                                  {{from.x + 2, from.y + 2}, {from.x + 30, from.y + 20}, {from.x + 62, from.y + 42}});
        RECT moved = {};
        GetWindowRect(form.Window(), &moved);
        EXPECT_EQ(moved.left, FormBounds.left + c.moved.cx);
        EXPECT_EQ(moved.top, FormBounds.top + c.moved.cy);
        EXPECT_EQ(moved.right - moved.left, FormBounds.right - FormBounds.left);
    }
}

TEST(DragAndDropArea, CopiesShareTheHookUntilTheLastOneGoes)
{
    TShownForm form(FormBounds);
    const POINT inBand = At(form.Window(), 200, 5);
    {
        TDragAndDropArea copy;
        {
            TDragAndDropArea original(form.Get(), 30ul);
            copy = original;
            TDragAndDropArea second(original);
            EXPECT_TRUE(second);
        }
        // The original and the second copy are gone; the hook stays.
        EXPECT_TRUE(copy);
        EXPECT_EQ(copy.GetCaptionHeight(), 30);
        EXPECT_EQ(HitName(HitTest(form.Window(), inBand)), "HTCAPTION");
    }
    EXPECT_EQ(HitName(HitTest(form.Window(), inBand)), "HTCLIENT");
}

TEST(DragAndDropArea, DragControlHookGoesWithTheLastCopy)
{
    TShownForm form(FormBounds);
    TButton* button = form.Add<TButton>({20, 100, 120, 130});
    TMessageWatcher presses(form.Window(), WM_NCLBUTTONDOWN, true);
    {
        TDragAndDropArea area(button, form.Get());
        SendMessageW(button->Handle(), WM_MOUSEMOVE, MK_LBUTTON, 0);
        EXPECT_EQ(presses.Seen.size(), 1u);
    }
    SendMessageW(button->Handle(), WM_MOUSEMOVE, MK_LBUTTON, 0);
    EXPECT_EQ(presses.Seen.size(), 1u);
}

TEST(DragAndDropArea, ControlOnNoFormGetsNoHookAndNoWindow)
{
    struct Case {
        const char* name;
        bool onFrame;  // the button lies on a frame that lies on nothing
    };
    for (const Case& c : {Case{"button on nothing", false}, Case{"button on a frame on nothing", true}}) {
        SCOPED_TRACE(c.name);
        TFrame* frame = new TFrame(nullptr);
        auto* button = new TButton(frame);
        if (c.onFrame)
            button->SetParent(frame);
        TDragAndDropArea area(button, boost::none);
        EXPECT_FALSE(area);
        EXPECT_FALSE(button->HandleAllocated());
        EXPECT_FALSE(frame->HandleAllocated());
        frame->Free();
    }
}

TEST(DragAndDropArea, EmptyHandleIsInert)
{
    TDragAndDropArea area;
    EXPECT_FALSE(area);
    EXPECT_EQ(area.GetCaptionHeight(), 0);
}

}  // namespace
