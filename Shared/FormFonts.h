// Fitting windows to their monitor's pixel density and handing the program's
// default font to the controls that ask for it through a marker in their Tag:
//
//   Tag 1       name and height of the default font
//   Tag 2       name of the default font (height unchanged)
//   Tag 10..30  height of the default font, Tag - 10 pixels taller
//   Tag 40      height -13 at 96 pixels per inch or less, else the default font's height
//
// Only controls of the classes TLabel, TLinkLabel, TRadioButton, TButton,
// TCheckBox, TCategoryPanelGroup, TListView and TPanel (exactly, not derived
// classes) take markers; frames are walked with the same default font.
// Main thread only, like the controls.
#pragma once

#include <memory>
#include <stdexcept>

class TComponent;
class TCustomForm;
class TFont;
class TFrame;
class TWinControl;

class RememberDefaultFontNotCalledException : public std::runtime_error {
public:
    RememberDefaultFontNotCalledException() : std::runtime_error("RememberDefaultFont or SetFormFonts not called!") {}
};

// Makes the font the program's default font (overwriting an earlier one).
void RememberDefaultFont(TFont* font);
// Copies the default font into the font; throws RememberDefaultFontNotCalledException
// before RememberDefaultFont or the first SetFrameOrFormFonts.
void GetDefaultFont(TFont* font);

// Rescales the form for its monitor (from a layout made at 115 pixels per
// inch) and applies the markers; the first call fixes the default font.
void SetFormFonts(TCustomForm* form);
void SetFrameFonts(TFrame* frame, int pixelsPerInch);
// Exactly one of form and frame is given: that one is the root.
void SetFrameOrFormFonts(TCustomForm* form, TFrame* frame, int pixelsPerInch);

// Applies the marker rules to the components a root control owns.
class TSetControlFonts {
public:
    TSetControlFonts();
    ~TSetControlFonts();
    TSetControlFonts(const TSetControlFonts&) = delete;
    TSetControlFonts& operator=(const TSetControlFonts&) = delete;

    void operator()(TWinControl* root, int pixelsPerInch);

private:
    // The marker rules for the current component.
    void ProcessControl();

    int PixelsPerInch = 0;
    TComponent* Component = nullptr;
    std::unique_ptr<TFont> DefaultFont;  // working copy, replaced on every run
};
