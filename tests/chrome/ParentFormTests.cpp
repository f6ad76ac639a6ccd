// The form a control lies on, which the drag band and drag controls are
// attached to.
#include <gtest/gtest.h>

#include "Forms.h"
#include "StdCtrls.h"

namespace {

// Each control is asked twice: topForm true must give the outermost form in its parent chain,
// false the nearest; a form counts as its own nearest form, and a chain that reaches no form, or a
// null control, gives nullptr.
TEST(GetParentForm, FindsTheOutermostOrTheNearestForm)
{
    // outer > frame > button, outer > inner > innerButton; loose > looseButton.
    auto* outer = new TForm(nullptr);
    auto* frame = new TFrame(outer);
    frame->SetParent(outer);
    // Owner and parent differ here: every object's owner is one of the three freed at the end,
    // while SetParent places it in the chain being searched.
    auto* button = new TButton(outer);
    button->SetParent(frame);
    auto* inner = new TForm(outer);
    inner->SetParent(outer);
    auto* innerButton = new TButton(outer);
    innerButton->SetParent(inner);
    // The frame has neither owner nor parent, so its button's chain ends without reaching a form.
    auto* loose = new TFrame(nullptr);
    auto* looseButton = new TButton(loose);
    looseButton->SetParent(loose);
    auto* alone = new TButton(nullptr);

    struct Case {
        const char* name;
        TControl* control;
        // True selects the outermost form, false the nearest one.
        bool topForm;
        TCustomForm* expected;
    };
    const Case cases[] = {
        {"form itself", outer, true, outer},
        {"form itself, nearest", outer, false, outer},
        {"button on a frame on the form", button, true, outer},
        {"button on a frame on the form, nearest", button, false, outer},
        {"form on a form", inner, true, outer},
        {"form on a form, nearest", inner, false, inner},
        {"button on a form on a form", innerButton, true, outer},
        {"button on a form on a form, nearest", innerButton, false, inner},
        {"button on a frame on nothing", looseButton, true, nullptr},
        {"button on a frame on nothing, nearest", looseButton, false, nullptr},
        {"button on nothing", alone, true, nullptr},
        {"no control", nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetParentForm(c.control, c.topForm), c.expected);
    }
    // None of this needs a window.
    EXPECT_FALSE(outer->HandleAllocated());
    alone->Free();
    loose->Free();
    outer->Free();
}

}  // namespace
