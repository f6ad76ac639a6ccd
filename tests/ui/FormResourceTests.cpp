// Reading forms from their resources: the program's window with its design
// values scaled to the monitor, and resources that do not fit their classes.
#include <gtest/gtest.h>

#include "TestForms.h"

using uitest::TUpdaterForm;

namespace {

// Converts a design value to pixels for the given density with MulDiv, which multiplies in 64 bits
// and rounds to the nearest integer. For example, Scaled(550, 230) is 1100, and Scaled(-14, 96) is
// -1344/115 = -11.69, which rounds to -12.
int Scaled(int designValue, int ppi) { return MulDiv(designValue, ppi, 115); }

TEST(FormResource, UpdaterWindowLoadsWithDesignValuesScaledToTheMonitor)
{
    // Clears the shared log and hooks so that a CreateHook or DestroyHook left by an earlier test
    // cannot run while this form is read.
    uitest::ResetFormLog();
    // Constructing the form reads its resource into the published fields. Nothing owns the form,
    // so the test frees it explicitly at the end.
    auto* form = new TUpdaterForm(nullptr);
    // Every expected size below is derived from this monitor density, so the test holds on any
    // display. The form's own PixelsPerInch must already agree with it after reading.
    const int ppi = form->Monitor()->PixelsPerInch;
    EXPECT_EQ(form->PixelsPerInch, ppi);

    // Stops the test here if any published field stayed null, because every later check
    // dereferences them.
    ASSERT_TRUE(form->TrayIcon1 && form->Image1 && form->Label1 && form->ProgressBar1 && form->StaticText1);
    EXPECT_EQ(form->Name, UnicodeString(L"UpdaterForm"));
    EXPECT_EQ(form->ClientWidth(), Scaled(550, ppi));
    EXPECT_EQ(form->ClientHeight(), Scaled(151, ppi));
    EXPECT_EQ(form->BorderStyle, bsNone);
    EXPECT_EQ(form->BorderIcons, static_cast<TBorderIcons>(biSystemMenu));
    EXPECT_EQ(form->Color(), clWindow);
    EXPECT_EQ(form->Position, poScreenCenter);
    EXPECT_EQ(form->Caption(), UnicodeString());
    EXPECT_EQ(form->Font()->Name(), UnicodeString(L"Segoe UI"));
    // Font heights are scaled like positions, sign included, so the design height -14 becomes
    // Scaled(-14, ppi).
    EXPECT_EQ(form->Font()->Height(), Scaled(-14, ppi));
    EXPECT_EQ(form->Font()->Color(), clWindowText);
    EXPECT_EQ(form->Font()->Charset(), DEFAULT_CHARSET);
    // All three form events must have been bound from the handler names in the resource.
    EXPECT_TRUE(form->OnCreate && form->OnClose && form->OnDestroy);

    // One expected placement per child control. A width of -1 marks a control whose size follows
    // its text; that control is checked separately.
    struct Case {
        const char* name;
        TControl* control;
        int left, top, width, height;
    };
    const Case cases[] = {
        // The picture keeps its own size (AutoSize): 48 x 48 at any density.
        {"Image1", form->Image1, Scaled(20, ppi), Scaled(42, ppi), 48, 48},
        {"Label1", form->Label1, Scaled(96, ppi), Scaled(39, ppi), Scaled(374, ppi), Scaled(25, ppi)},
        {"ProgressBar1", form->ProgressBar1, Scaled(96, ppi), Scaled(70, ppi), Scaled(425, ppi), Scaled(20, ppi)},
        // The status line takes the size of its text (AutoSize): checked below.
        {"StaticText1", form->StaticText1, Scaled(96, ppi), Scaled(96, ppi), -1, -1},
    };
    for (const Case& c : cases) {
        // Tags any failure with the control's name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->Name, FromUtf8(c.name));
        EXPECT_EQ(c.control->Parent(), form);
        EXPECT_EQ(c.control->Owner(), form);
        EXPECT_EQ(c.control->Left(), c.left);
        EXPECT_EQ(c.control->Top(), c.top);
        // Skips the size check for StaticText1, whose width and height depend on its caption.
        if (c.width >= 0) {
            EXPECT_EQ(c.control->Width(), c.width);
            EXPECT_EQ(c.control->Height(), c.height);
        }
    }
    EXPECT_TRUE(form->StaticText1->AutoSize());
    const int shortWidth = form->StaticText1->Width();
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(form->StaticText1->Height(), 0);
    // A longer caption must widen the auto-sized control beyond shortWidth.
    form->StaticText1->SetCaption(L"Received: 1,234,567 KB");
    EXPECT_GT(form->StaticText1->Width(), shortWidth);
    // Restores the caption read from the resource, because it is compared again further down.
    form->StaticText1->SetCaption(L"Received: 544 KB");
    // The picture keeps its 48 by 48 size unscaled, matching the unscaled entries in the case
    // table.
    EXPECT_TRUE(form->Image1->Center);
    EXPECT_EQ(form->Image1->Picture().Width(), 48);
    EXPECT_EQ(form->Image1->Picture().Height(), 48);

    // Label1 carries its own font, so its height is scaled from -18, independently of the form's
    // font.
    EXPECT_FALSE(form->Label1->ParentFont());
    EXPECT_EQ(form->Label1->Font()->Name(), UnicodeString(L"Segoe UI Semilight"));
    EXPECT_EQ(form->Label1->Font()->Height(), Scaled(-18, ppi));
    EXPECT_EQ(form->Label1->Caption(), UnicodeString(L"Downloading update for the Orvalis..."));
    // Controls without fonts of their own follow the form's.
    EXPECT_TRUE(form->StaticText1->ParentFont());
    // StaticText1 has no font of its own, so it takes the form's already scaled height rather than
    // scaling it again.
    EXPECT_EQ(form->StaticText1->Font()->Height(), form->Font()->Height());
    EXPECT_EQ(form->StaticText1->Caption(), UnicodeString(L"Received: 544 KB"));
    EXPECT_EQ(form->ProgressBar1->Min(), 0);
    EXPECT_EQ(form->ProgressBar1->Max(), 100);
    // Tab order from the resource puts the progress bar before the status line.
    EXPECT_EQ(form->ProgressBar1->TabOrder, 0);
    EXPECT_EQ(form->StaticText1->TabOrder, 1);
    // The tray icon is loaded but hidden, and its two handlers are bound from the resource.
    EXPECT_FALSE(form->TrayIcon1->Visible());
    EXPECT_FALSE(form->TrayIcon1->Icon().Empty());
    EXPECT_TRUE(form->TrayIcon1->OnClick && form->TrayIcon1->OnMouseMove);

    // A borderless window: a popup without caption or frame, its client area the whole window.
    const LONG_PTR style = GetWindowLongPtrW(form->Handle(), GWL_STYLE);
    // WS_POPUP with none of the frame styles is what bsNone must produce at the window level.
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME | WS_BORDER | WS_DLGFRAME));
    RECT client;
    // GetClientRect always reports left and top as 0. Without a frame, its right and bottom must
    // equal the scaled client size.
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(client.right, Scaled(550, ppi));
    EXPECT_EQ(client.bottom, Scaled(151, ppi));
    // Free destroys the form, which has no owner to do it.
    form->Free();
}

// Forms whose resources do not fit them (tests/ui/forms).
#define TEST_FORM(Name)                                                                        \
    class Name : public TForm {                                                                \
    public:                                                                                    \
        explicit Name(TComponent* owner) : TForm(owner)                                        \
        {                                                                                      \
            ReadFormResource({Published(L"Image1", Image1), Published(L"Label1", Label1)},     \
                             {Published(L"FormCreate", this, &Name::FormCreate)});             \
        }                                                                                      \
        TImage* Image1 = nullptr;                                                              \
        TLabel* Label1 = nullptr;                                                              \
        void FormCreate(TObject*) {}                                                           \
    };
// Each class declares the same two fields and one FormCreate handler, and each resource breaks
// that shape in a different way. The missing-resource case expects the class name in capitals in
// the error message.
TEST_FORM(TBadHandlerForm)
TEST_FORM(TWrongHandlerTypeForm)
TEST_FORM(TWrongFieldForm)
TEST_FORM(TUnknownClassForm)
TEST_FORM(TUnknownPropertyForm)
TEST_FORM(TBadNumberForm)
TEST_FORM(TOtherRootForm)
TEST_FORM(TMissingResourceForm)

TEST(FormResource, ResourcesThatDoNotFitTheirClassAreRefusedWithAReadError)
{
    // Each case constructs its form inside a lambda, so the reading happens inside the try below.
    struct Case {
        const char* name;
        std::function<void()> create;
        const char* messagePart;
    };
    const Case cases[] = {
        {"handler not published", [] { TBadHandlerForm form(nullptr); }, "no handler NoSuchHandler"},
        {"handler of another type", [] { TWrongHandlerTypeForm form(nullptr); }, "wrong parameters"},
        {"field of another class", [] { TWrongFieldForm form(nullptr); }, "Field Image1"},
        {"unknown class", [] { TUnknownClassForm form(nullptr); }, "Class TFancyGauge not found"},
        {"unknown property", [] { TUnknownPropertyForm form(nullptr); }, "Label1.Shadow: no such property"},
        {"not a number", [] { TBadNumberForm form(nullptr); }, "Label1.Left"},
        {"another root class", [] { TOtherRootForm form(nullptr); }, "describes another class"},
        {"no resource", [] { TMissingResourceForm form(nullptr); }, "TMISSINGRESOURCEFORM not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case passes only with an EReadError containing messagePart. Constructing without an
        // exception adds a failure, and any other exception type escapes the loop and fails the
        // test.
        try {
            c.create();
            ADD_FAILURE() << "no error";
        } catch (const EReadError& error) {
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
        }
    }
}

TEST(FormResource, ComponentsAreOwnedAndFreedWithTheirOwner)
{
    // Owned components go with their owner; a freed component leaves its owner's list.
    auto* form = new TForm(nullptr);
    // Both labels are owned by the form but only the first gets a parent, so the form has two
    // components and one control.
    auto* first = new TLabel(form);
    auto* second = new TLabel(form);
    first->Name = L"First";
    second->Name = L"Second";
    first->SetParent(form);
    EXPECT_EQ(form->ComponentCount(), 2);
    // The lookup uses a lowercase name and must still find Second, so names are matched without
    // regard to case.
    EXPECT_EQ(form->FindComponent(L"second"), second);
    // Freeing Second must remove it from its owner's list, leaving one component with First at
    // index 0.
    second->Free();
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->Components(0), first);
    EXPECT_EQ(form->ControlCount(), 1);
    // Freeing the form also frees First, which it owns.
    form->Free();
}

}  // namespace
