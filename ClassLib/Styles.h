// Styles: the look the program draws itself in.
//
// The system style ("Windows") draws with the system's colours and themes.
// Other styles come from resources of type VCLSTYLE in the program; each is
// a small text of "Key = value" lines (see Styles/CharcoalDarkSlate.style)
// and is registered by name the first time the style manager is used.
// Main thread only, like the windows that use it.
#pragma once

#include <map>
#include <vector>

#include "Graphics.h"
#include "UnicodeString.h"

enum TStyleColor {
    scWindow,               // form background
    scPanel,                // raised surfaces (button face)
    scBorder,
    scEdit,
    scButtonNormal,
    scButtonHot,
    scButtonPressed,
    scButtonDisabled,
    scProgressBar,          // progress bar fill
    scProgressBarBackground,
    scCaptionButtonNormal,
    scCaptionButtonHot,
    scCaptionButtonPressed,
    scCaptionCloseButtonHot,
};

enum TStyleFont {
    sfWindowTextNormal,
    sfWindowTextDisabled,
    sfButtonTextNormal,
    sfButtonTextDisabled,
    sfCaptionTextNormal,
    sfCaptionButtonGlyph,  // the glyph on a caption button
};

class TCustomStyleServices {
public:
    UnicodeString Name() const { return StyleName; }
    bool IsSystemStyle() const { return SystemStyle; }
    // Whether the themed look is in use: always for a style of our own, and
    // for the system style when the system draws themed windows.
    bool Enabled() const;
    // Colours of the style as RGB values; for the system style, the system's.
    COLORREF GetStyleColor(TStyleColor color) const;
    COLORREF GetStyleFontColor(TStyleFont font) const;
    // A colour as the style draws it: system colours (clWindow, ...) map to
    // the style's palette; plain colours stay as they are.
    COLORREF GetSystemColor(TColor color) const;

private:
    friend class TStyleManager;
    UnicodeString StyleName = L"Windows";  // a default object is the system style
    bool SystemStyle = true;
    std::map<UnicodeString, COLORREF> Colors;  // by key of the style text
};

class TStyleManager {
public:
    // The name of the style that is always there.
    static const wchar_t* const SystemStyleName;

    // Makes the named style current (names compare without regard to case).
    // An unknown name leaves the style as it is and, when asked, shows the
    // style manager's error box; the result says whether the style is current.
    static bool TrySetStyle(const UnicodeString& name, bool showErrorDialog = true);
    static TCustomStyleServices* ActiveStyle();
    static std::vector<UnicodeString> StyleNames();
    // Parses a style text; false when a colour is missing or malformed.
    static bool ParseStyle(const UnicodeString& text, TCustomStyleServices& style);
};

// The active style's services.
TCustomStyleServices* StyleServices();
