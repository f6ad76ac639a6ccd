/*
 * Keeps the program's default font in Application->DefaultFont and applies it, by Tag marker, to
 * controls on forms and frames. SetFormFonts rescales a form for its monitor, then calls
 * SetFrameOrFormFonts. The first such call fixes the default font unless RememberDefaultFont came
 * earlier. TSetControlFonts then walks the components the root owns, applying marker rules or
 * descending into frames. GetDefaultFont and TSetControlFonts throw if no default font has been
 * fixed yet.
 */
#include "FormFonts.h"

#include "Application.h"
#include "Forms.h"

namespace {
// Set by RememberDefaultFont and the first SetFrameOrFormFonts; never cleared.
bool DefaultFontRemembered = false;

// The pixel density the program's form layouts are made at.
const int DesignPixelsPerInch = 115;

const wchar_t* const MarkerClassNames[] = {
    L"TLabel", L"TLinkLabel", L"TRadioButton", L"TButton", L"TCheckBox", L"TCategoryPanelGroup", L"TListView", L"TPanel",
};
}  // namespace

void RememberDefaultFont(TFont* font)
{
    Application->DefaultFont()->Assign(*font);
    DefaultFontRemembered = true;
}

void GetDefaultFont(TFont* font)
{
    if (!DefaultFontRemembered)
        throw RememberDefaultFontNotCalledException();
    font->Assign(*Application->DefaultFont());
}

void SetFormFonts(TCustomForm* form)
{
    const int monitorPixelsPerInch = form->Monitor()->PixelsPerInch;
    // Integer arithmetic: a 144 pixels-per-inch monitor gives 144 * 96 / 115 = 120, and a 96
    // monitor gives 80.
    form->ScaleForPPI(monitorPixelsPerInch * 96 / DesignPixelsPerInch);
#ifdef _WIN64
    // The 64-bit build gives the first status bar back the size the
    // rescaling above took from it.
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* component = form->Components(i);
        // Only the first component whose class name is exactly TStatusBar is scaled. ScaleBy(115,
        // 96) multiplies its size by 115/96.
        if (component->ClassName() == L"TStatusBar") {
            static_cast<TControl*>(component)->ScaleBy(DesignPixelsPerInch, 96);
            break;
        }
    }
#endif
    SetFrameOrFormFonts(form, nullptr, form->Monitor()->PixelsPerInch);
}

void SetFrameFonts(TFrame* frame, int pixelsPerInch) { SetFrameOrFormFonts(nullptr, frame, pixelsPerInch); }

void SetFrameOrFormFonts(TCustomForm* form, TFrame* frame, int pixelsPerInch)
{
    TWinControl* root = form ? static_cast<TWinControl*>(form) : frame;
    // The first root's own font becomes the default when RememberDefaultFont has not been called.
    if (!DefaultFontRemembered) {
        Application->DefaultFont()->Assign(*root->Font());
        DefaultFontRemembered = true;
    }
    // A new functor per call, because a nested frame walk runs inside an outer one and would
    // otherwise overwrite its Component and DefaultFont.
    TSetControlFonts()(root, pixelsPerInch);
}

TSetControlFonts::TSetControlFonts() = default;
TSetControlFonts::~TSetControlFonts() = default;

void TSetControlFonts::operator()(TWinControl* root, int pixelsPerInch)
{
    // Each run works on a fresh copy of the default font.
    DefaultFont = std::make_unique<TFont>();
    if (!DefaultFontRemembered)
        throw RememberDefaultFontNotCalledException();
    DefaultFont->Assign(*Application->DefaultFont());
    PixelsPerInch = pixelsPerInch;
    // The count is read on every pass: it is the root's current count.
    for (int i = 0; i < root->ComponentCount(); ++i) {
        Component = root->Components(i);
        const UnicodeString className = Component->ClassName();
        bool handled = false;
        // Class names are compared exactly, so a class derived from TButton is not treated as a
        // marker class.
        for (const wchar_t* name : MarkerClassNames)
            if (className == name) {
                ProcessControl();
                handled = true;
                break;
            }
        // A frame's components are owned by the frame, not by this root, so they are reached only
        // by walking the frame itself.
        if (!handled)
            if (auto* frame = dynamic_cast<TFrame*>(Component))
                SetFrameOrFormFonts(nullptr, frame, PixelsPerInch);
    }
}

void TSetControlFonts::ProcessControl()
{
    // Every marker class is a control: the font lives on TControl.
    auto* control = dynamic_cast<TControl*>(Component);
    if (!control)
        return;
    TFont* font = control->Font();
    // Tags outside 1, 2, 10 to 30 and 40 leave the font unchanged.
    const intptr_t tag = Component->Tag;
    if (tag == 1) {
        font->SetName(DefaultFont->Name());
        font->SetHeight(DefaultFont->Height());
    } else if (tag == 2) {
        font->SetName(DefaultFont->Name());
    } else if (tag >= 10 && tag <= 30) {
        // With a default height of -12, tag 13 gives -12 - 3 = -15.
        font->SetHeight(DefaultFont->Height() - static_cast<int>(tag - 10));
    } else if (tag == 40) {
        // At 96 pixels per inch or less the height is a fixed -13; at 120 it is the default font's
        // height.
        font->SetHeight(PixelsPerInch <= 96 ? -13 : DefaultFont->Height());
    }
}
