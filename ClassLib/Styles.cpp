/*
 * Keeps the program's styles in a registry built on the first call to Registry(). That call
 * creates the system style, makes it active, then parses each VCLSTYLE resource and keeps those
 * that parse. A style of our own answers colour requests from its Colors map. The enum value
 * indexes StyleColorKeys or StyleFontKeys to find the key, so those arrays must follow the enum
 * order. The system style answers from the system's colours instead. TrySetStyle switches Active
 * and refreshes the forms.
 */
#include "Styles.h"

#include <memory>

#include "Dialogs.h"
#include "Forms.h"

const wchar_t* const TStyleManager::SystemStyleName = L"Windows";

namespace {

// Every key a style text must give, in the order of TStyleColor / TStyleFont.
const wchar_t* const StyleColorKeys[] = {
    L"Window",       L"Panel",         L"Border",          L"Edit",
    L"ButtonNormal", L"ButtonHot",     L"ButtonPressed",   L"ButtonDisabled",
    L"ProgressBar",  L"ProgressBarBackground",
    L"CaptionButtonNormal", L"CaptionButtonHot", L"CaptionButtonPressed", L"CaptionCloseButtonHot",
};
// Indexed by TStyleFont, like StyleColorKeys by TStyleColor.
const wchar_t* const StyleFontKeys[] = {
    L"WindowText", L"WindowTextDisabled", L"ButtonText", L"ButtonTextDisabled", L"CaptionText", L"CaptionButtonGlyph",
};
// Required of every style, though no enum reaches them; only GetSystemColor reads them, for the
// highlight colours.
const wchar_t* const ExtraKeys[] = {L"Highlight", L"HighlightText"};

struct TStyleRegistry {
    // The system style is pushed first, so StyleNames lists it first.
    std::vector<std::unique_ptr<TCustomStyleServices>> Styles;
    TCustomStyleServices* Active = nullptr;

    TStyleRegistry()
    {
        auto system = std::make_unique<TCustomStyleServices>();
        Active = system.get();
        Styles.push_back(std::move(system));
        // AddResource runs once for each resource name, with this passed through the LONG_PTR
        // parameter. Without any VCLSTYLE resource, only the system style remains.
        EnumResourceNamesW(GetModuleHandleW(nullptr), L"VCLSTYLE", &TStyleRegistry::AddResource,
                           reinterpret_cast<LONG_PTR>(this));
    }

    static BOOL CALLBACK AddResource(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param)
    {
        auto* registry = reinterpret_cast<TStyleRegistry*>(param);
        HRSRC resource = FindResourceW(module, name, type);
        HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
        const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
        if (bytes) {
            auto style = std::make_unique<TCustomStyleServices>();
            // A malformed style is left out, as if the program did not carry it.
            if (TStyleManager::ParseStyle(FromUtf8(std::string(bytes, SizeofResource(module, resource))), *style))
                registry->Styles.push_back(std::move(style));
        }
        // TRUE keeps the enumeration going, so one bad style does not hide the ones after it.
        return TRUE;
    }

    // Names compare without regard to case, and the first match wins. Of two styles with the same
    // name, only the earlier can be found.
    TCustomStyleServices* Find(const UnicodeString& name) const
    {
        for (const auto& style : Styles)
            if (style->Name().CompareIC(name) == 0)
                return style.get();
        return nullptr;
    }
};

TStyleRegistry& Registry()
{
    // A function-local static, so the registry and its resource scan are built once, on first use.
    static TStyleRegistry registry;
    return registry;
}

}  // namespace

bool TCustomStyleServices::Enabled() const { return !SystemStyle || (IsThemeActive() && IsAppThemed()); }

COLORREF TCustomStyleServices::GetStyleColor(TStyleColor color) const
{
    if (SystemStyle) {
        switch (color) {
        case scWindow:
        case scPanel:
        case scButtonNormal:
        case scButtonDisabled:
        case scCaptionButtonNormal:
            return GetSysColor(COLOR_BTNFACE);
        case scBorder: return GetSysColor(COLOR_WINDOWFRAME);
        case scEdit:
        case scProgressBarBackground: return GetSysColor(COLOR_WINDOW);
        case scButtonHot:
        case scCaptionButtonHot: return GetSysColor(COLOR_3DLIGHT);
        case scButtonPressed:
        case scCaptionButtonPressed: return GetSysColor(COLOR_3DSHADOW);
        case scProgressBar: return GetSysColor(COLOR_HIGHLIGHT);
        // A fixed RGB value, because no system colour is taken for this entry.
        case scCaptionCloseButtonHot: return RGB(0xE8, 0x11, 0x23);
        }
    }
    // ParseStyle only accepts texts that give every key, so a parsed style always has an entry
    // here.
    return Colors.at(StyleColorKeys[color]);
}

COLORREF TCustomStyleServices::GetStyleFontColor(TStyleFont font) const
{
    if (SystemStyle) {
        switch (font) {
        case sfWindowTextNormal: return GetSysColor(COLOR_WINDOWTEXT);
        case sfButtonTextNormal:
        case sfCaptionButtonGlyph: return GetSysColor(COLOR_BTNTEXT);
        case sfCaptionTextNormal: return GetSysColor(COLOR_CAPTIONTEXT);
        case sfWindowTextDisabled:
        case sfButtonTextDisabled: return GetSysColor(COLOR_GRAYTEXT);
        }
    }
    return Colors.at(StyleFontKeys[font]);
}

COLORREF TCustomStyleServices::GetSystemColor(TColor color) const
{
    if (SystemStyle || !IsSystemColor(color))
        return ColorToRGB(color);
    // For a system colour, the low byte is compared with the COLOR_ indices. Indices without a
    // case keep their system value.
    switch (color & 0xFF) {
    case COLOR_WINDOW: return GetStyleColor(scWindow);
    case COLOR_BTNFACE: return GetStyleColor(scPanel);
    case COLOR_WINDOWTEXT: return GetStyleFontColor(sfWindowTextNormal);
    case COLOR_BTNTEXT: return GetStyleFontColor(sfButtonTextNormal);
    case COLOR_GRAYTEXT: return GetStyleFontColor(sfWindowTextDisabled);
    case COLOR_HIGHLIGHT: return Colors.at(L"Highlight");
    case COLOR_HIGHLIGHTTEXT: return Colors.at(L"HighlightText");
    case COLOR_WINDOWFRAME: return GetStyleColor(scBorder);
    default: return ColorToRGB(color);
    }
}

bool TStyleManager::ParseStyle(const UnicodeString& text, TCustomStyleServices& style)
{
    // The target is reset before parsing, so nothing from an earlier content survives. On a false
    // result it may hold a partial parse.
    style.SystemStyle = false;
    style.StyleName = UnicodeString();
    style.Colors.clear();
    int start = 1;
    while (start <= text.Length()) {
        int end = start;
        while (end <= text.Length() && text[end] != L'\n')
            ++end;
        const UnicodeString line = text.SubString(start, end - start).Trim();
        start = end + 1;
        const int equals = line.Pos(L"=");
        // Blank lines, lines starting with ';' and lines without '=' are skipped.
        if (line.IsEmpty() || line[1] == L';' || equals == 0)
            continue;
        // For "Window = #112233", equals is 8, so the key is "Window" and the value "#112233".
        const UnicodeString key = line.SubString(1, equals - 1).Trim();
        const UnicodeString value = line.SubString(equals + 1, line.Length()).Trim();
        if (key == L"Name") {
            style.StyleName = value;
            continue;
        }
        // Every key except Name needs '#' plus six characters. Any other value rejects the whole
        // style, and unknown keys with valid colours are kept.
        if (value.Length() != 7 || value[1] != L'#')
            return false;
        try {
            // A key given twice keeps its last value.
            style.Colors[key] = ColorToRGB(StringToColor(value));
        } catch (const EConvertError&) {
            return false;
        }
    }
    // A style named like the system style (in any case) is refused, so the name stays unique to
    // the system style.
    if (style.StyleName.IsEmpty() || style.StyleName.CompareIC(SystemStyleName) == 0)
        return false;
    for (const wchar_t* key : StyleColorKeys)
        if (!style.Colors.count(key))
            return false;
    for (const wchar_t* key : StyleFontKeys)
        if (!style.Colors.count(key))
            return false;
    for (const wchar_t* key : ExtraKeys)
        if (!style.Colors.count(key))
            return false;
    return true;
}

bool TStyleManager::TrySetStyle(const UnicodeString& name, bool showErrorDialog)
{
    TCustomStyleServices* style = Registry().Find(name);
    if (!style) {
        if (showErrorDialog)
            MessageDlg(L"Style \"" + name + L"\" not found.", mtError, mbOK, 0);
        return false;
    }
    // Choosing the active style again returns true without a refresh.
    if (style != Registry().Active) {
        Registry().Active = style;
        RefreshFormsForStyle();
    }
    return true;
}

TCustomStyleServices* TStyleManager::ActiveStyle() { return Registry().Active; }

std::vector<UnicodeString> TStyleManager::StyleNames()
{
    std::vector<UnicodeString> names;
    for (const auto& style : Registry().Styles)
        names.push_back(style->Name());
    return names;
}

TCustomStyleServices* StyleServices() { return TStyleManager::ActiveStyle(); }
