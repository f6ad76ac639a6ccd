// Form font setup: rescaling for the monitor, the one default font and the
// Tag markers on the controls of forms and frames.
#include <gtest/gtest.h>

#include "ComCtrls.h"
#include "FormFonts.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TestSupport.h"

namespace {

// Set only in the child process started by DefaultFontCasesOfAFreshProcessPass.
const wchar_t FreshProcessVariable[] = L"UPDATER_UI_FRESH_PROCESS";

// Controls whose class names the marker rules name or do not name.
class TPanel : public TWinControl {
public:
    using TWinControl::TWinControl;
};
class TFancyLabel : public TLabel {
public:
    using TLabel::TLabel;
};
class TSettingsFrame : public TFrame {
public:
    using TFrame::TFrame;
};

// Gives the control a face, height, colour and charset that all differ from the default font, so
// any change the marker rules make can be seen.
template <class T>
T* AddControl(TComponent* owner, TWinControl* parent, intptr_t tag)
{
    auto* control = new T(owner);
    control->SetParent(parent);
    control->Tag = tag;
    control->Font()->SetName(L"Own Face");
    control->Font()->SetHeight(-11);
    control->Font()->SetColor(RGB(200, 10, 10));
    control->Font()->SetCharset(EASTEUROPE_CHARSET);
    return control;
}

class FormFontsTest : public ::testing::Test {
protected:
    // Each test starts with a remembered default font of height -20 and a form font of -14,
    // keeping the three sources of a font apart.
    void SetUp() override
    {
        TFont font;
        font.SetName(L"Default Face");
        font.SetHeight(-20);
        RememberDefaultFont(&font);
        Form = new TForm(nullptr);
        Form->Font()->SetName(L"Form Face");
        Form->Font()->SetHeight(-14);
    }
    void TearDown() override { Form->Free(); }
    TForm* Form = nullptr;
};

TEST_F(FormFontsTest, TagMarkersSetNameAndHeightFromTheDefaultFont)
{
    struct Case {
        intptr_t tag;
        int ppi;
        const wchar_t* name;
        int height;
    };
    // Tag 1 sets name and height, 2 only the name, 10 only the height, 30 doubles it from -20 to
    // -40, 40 gives -13 at 96 ppi and -20 above, and 9, 31, 0 and 3 change nothing.
    const Case cases[] = {
        {1, 96, L"Default Face", -20}, {2, 96, L"Default Face", -11}, {10, 96, L"Own Face", -20},
        {30, 96, L"Own Face", -40},    {9, 96, L"Own Face", -11},     {31, 96, L"Own Face", -11},
        {40, 96, L"Own Face", -13},    {40, 97, L"Own Face", -20},    {40, 144, L"Own Face", -20},
        {0, 96, L"Own Face", -11},     {3, 96, L"Own Face", -11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Tag " << c.tag << " at " << c.ppi);
        TLabel* label = AddControl<TLabel>(Form, Form, c.tag);
        // Applies the markers to the form alone, with no frame, at the case's pixels per inch.
        SetFrameOrFormFonts(Form, nullptr, c.ppi);
        EXPECT_EQ(label->Font()->Name(), UnicodeString(c.name));
        EXPECT_EQ(label->Font()->Height(), c.height);
        // Only name and height change.
        EXPECT_EQ(label->Font()->Color(), static_cast<TColor>(RGB(200, 10, 10)));
        EXPECT_EQ(label->Font()->Charset(), EASTEUROPE_CHARSET);
        // Freed each round so only one labelled control is on the form at a time.
        label->Free();
    }
}

TEST_F(FormFontsTest, OnlyTheNamedClassesTakeMarkersNotClassesDerivedFromThem)
{
    struct Case {
        const char* name;
        TControl* control;
        bool marked;
    };
    const Case cases[] = {
        {"TLabel", AddControl<TLabel>(Form, Form, 1), true},
        {"TButton", AddControl<TButton>(Form, Form, 1), true},
        {"TPanel", AddControl<TPanel>(Form, Form, 1), true},
        {"derived from TLabel", AddControl<TFancyLabel>(Form, Form, 1), false},
        {"TStaticText", AddControl<TStaticText>(Form, Form, 1), false},
        // Owned by the form while placed on a panel: still the form's component.
        {"TLabel on a panel", nullptr, true},
    };
    // cases[2] is the TPanel row, on which the nested label is placed.
    auto* panel = static_cast<TWinControl*>(cases[2].control);
    TLabel* nested = AddControl<TLabel>(Form, panel, 1);
    SetFrameOrFormFonts(Form, nullptr, 96);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The nested label has no entry of its own, so the null row stands for it.
        TControl* control = c.control ? c.control : nested;
        EXPECT_EQ(control->Font()->Name(), UnicodeString(c.marked ? L"Default Face" : L"Own Face"));
        // Only the TFancyLabel row may report that class name, tying the unmarked result to the
        // derived class.
        EXPECT_EQ(control->ClassName() == L"TFancyLabel", !c.marked && c.control == cases[3].control);
    }
}

TEST_F(FormFontsTest, FramesOnFramesAreProcessedWithTheOneDefaultFont)
{
    // outer is owned by and placed on the form; inner is owned by and placed on outer.
    auto* outer = new TFrame(Form);
    outer->SetParent(Form);
    auto* inner = new TSettingsFrame(outer);  // a frame of a derived class, owned by the outer frame
    inner->SetParent(outer);
    TLabel* onForm = AddControl<TLabel>(Form, Form, 1);
    TLabel* onOuter = AddControl<TLabel>(outer, outer, 1);
    TLabel* onInner = AddControl<TLabel>(inner, inner, 12);
    // Processing the outer frame reaches the inner frame's controls but not the form's.
    SetFrameFonts(outer, 96);
    EXPECT_EQ(onForm->Font()->Name(), UnicodeString(L"Own Face"));  // not under the frame
    EXPECT_EQ(onOuter->Font()->Name(), UnicodeString(L"Default Face"));
    EXPECT_EQ(onInner->Font()->Height(), -22);
    // Processing the form afterwards marks the form's own label too.
    SetFrameOrFormFonts(Form, nullptr, 96);
    EXPECT_EQ(onForm->Font()->Name(), UnicodeString(L"Default Face"));
}

TEST_F(FormFontsTest, SetFormFontsRescalesForTheMonitorAndTheFirstStatusBarBack)
{
    Form->SetClientWidth(550);
    Form->SetClientHeight(151);
    auto* first = new TStatusBar(Form);
    first->SetParent(Form);
    first->SetBounds(0, 120, 480, 24);
    auto* second = new TStatusBar(Form);
    second->SetParent(Form);
    second->SetBounds(0, 96, 480, 24);
    TLabel* tagged = AddControl<TLabel>(Form, Form, 40);

    // m is the monitor's pixels per inch, while the form is laid out at 96.
    const int m = Form->Monitor()->PixelsPerInch;
    ASSERT_EQ(Form->PixelsPerInch, 96);
    SetFormFonts(Form);
    // For example, m = 144 gives 144*96/115 = 120, and a width of 480 becomes MulDiv(480, 120, 96)
    // = 600.
    const int target = m * 96 / 115;
    EXPECT_EQ(Form->PixelsPerInch, target);
    EXPECT_EQ(Form->ClientWidth(), MulDiv(550, target, 96));
    EXPECT_EQ(Form->Font()->Height(), MulDiv(-14, target, 96));
    EXPECT_EQ(second->Width(), MulDiv(480, target, 96));
#ifdef _WIN64
    // On 64-bit builds the first-created status bar is scaled once more by 115/96 after the form's
    // rescale.
    EXPECT_EQ(first->Width(), MulDiv(MulDiv(480, target, 96), 115, 96));
#else
    EXPECT_EQ(first->Width(), MulDiv(480, target, 96));
#endif
    // The Tag 40 label takes -13 only at 96 ppi or less, as in the marker table.
    EXPECT_EQ(tagged->Font()->Height(), m <= 96 ? -13 : -20);
}

// Runs in a process of its own (see the next test): the default font is
// fixed once per process, so these cases need one that has not fixed it yet.
TEST(FormFontsFreshProcess, TheFirstFormFixesTheDefaultFont)
{
    // Runs only when the variable is set, which the next test does for its child process.
    if (testsupport::GetEnv(FreshProcessVariable).IsEmpty())
        GTEST_SKIP() << "runs in its own process";
    TFont font;
    try {
        GetDefaultFont(&font);
        ADD_FAILURE() << "no error";
    } catch (const RememberDefaultFontNotCalledException& error) {
        EXPECT_STREQ(error.what(), "RememberDefaultFont or SetFormFonts not called!");
    }
    auto* first = new TForm(nullptr);
    first->Font()->SetName(L"First Face");
    first->Font()->SetHeight(-14);
    // Applying control fonts before any default font is known raises the same error.
    EXPECT_THROW(TSetControlFonts()(first, 96), RememberDefaultFontNotCalledException);

    // The first SetFormFonts takes its form's font as the default font.
    SetFormFonts(first);
    GetDefaultFont(&font);
    EXPECT_EQ(font.Name(), UnicodeString(L"First Face"));
    // The font as it stands after the rescaling.
    EXPECT_EQ(font.Height(), first->Font()->Height());

    auto* second = new TForm(nullptr);
    second->Font()->SetName(L"Second Face");
    // A later form does not replace the default font.
    SetFormFonts(second);
    GetDefaultFont(&font);
    EXPECT_EQ(font.Name(), UnicodeString(L"First Face"));

    TFont replacement;
    replacement.SetName(L"Replacement Face");
    // RememberDefaultFont does replace it.
    RememberDefaultFont(&replacement);
    GetDefaultFont(&font);
    EXPECT_EQ(font.Name(), UnicodeString(L"Replacement Face"));
    first->Free();
    second->Free();
}

TEST(FormFonts, DefaultFontCasesOfAFreshProcessPass)
{
    // Runs only the FormFontsFreshProcess cases in a new process with the variable set to 1 and
    // expects them to end with exit code 0.
    EXPECT_EQ(testsupport::RunOwnTests(L"FormFontsFreshProcess.*", FreshProcessVariable, L"1"), 0);
}

}  // namespace
