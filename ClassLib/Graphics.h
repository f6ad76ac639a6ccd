// Colours, fonts and pictures of the class library.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "HandleOwner.h"
#include "Object.h"
#include "UnicodeString.h"

// 0x00BBGGRR like COLORREF, or a system colour: 0xFF000000 | COLOR_xxx index.
using TColor = std::uint32_t;
constexpr TColor SystemColor(int index) { return 0xFF000000u | static_cast<TColor>(index); }
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

inline bool IsSystemColor(TColor color) { return (color & 0xFF000000u) == 0xFF000000u; }
// The RGB value of a colour; system colours as the system draws them.
COLORREF ColorToRGB(TColor color);
// "clWindow", "clWindowText", ..., "#RRGGBB" or a decimal TColor; raises EConvertError.
TColor StringToColor(const UnicodeString& text);

// A font description and the GDI font made from it (owned, made on demand).
// Height follows the GDI convention: negative is the character height in
// pixels, positive the cell height.
class TFont : public TObject {
public:
    TFont();
    ~TFont() override = default;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    const UnicodeString& Name() const { return FaceName; }
    void SetName(const UnicodeString& name);
    int Height() const { return FontHeight; }
    void SetHeight(int height);
    TColor Color() const { return FontColor; }
    void SetColor(TColor color);
    int Charset() const { return FontCharset; }
    void SetCharset(int charset);
    // Copies name, height, colour and character set.
    void Assign(const TFont& source);

    HFONT Handle();

    // Runs after every change (the owning control refreshes itself).
    std::function<void()> OnChange;

private:
    void Changed();
    UnicodeString FaceName = L"Segoe UI";
    int FontHeight = -12;
    TColor FontColor = clWindowText;
    int FontCharset = DEFAULT_CHARSET;
    TGdiObject FontHandle;
};

// An icon from the program's resources, at one size.
class TIcon {
public:
    // Loads the icon group resource; false when there is none.
    bool LoadFromResourceName(HINSTANCE instance, const UnicodeString& name, int size);
    HICON Handle() const { return static_cast<HICON>(IconHandle.Get()); }
    bool Empty() const { return !IconHandle; }

private:
    TIconHandle IconHandle;
};

// A picture with alpha: a PNG decoded once into a premultiplied 32-bit DIB
// that is painted with AlphaBlend.
class TPicture {
public:
    // Decodes the PNG held in an RCDATA resource; raises EReadError when the
    // resource is missing or is not a picture.
    void LoadFromResourceName(HINSTANCE instance, const UnicodeString& name);
    // Decodes a PNG file; raises EReadError.
    void LoadFromFile(const UnicodeString& fileName);
    int Width() const { return PictureWidth; }
    int Height() const { return PictureHeight; }
    bool Empty() const { return !Bitmap; }
    // Draws the picture with its alpha at (x, y), at its own size.
    void Draw(HDC dc, int x, int y) const;

private:
    void LoadFromStream(IStream* stream, const UnicodeString& what);
    TGdiObject Bitmap;
    int PictureWidth = 0;
    int PictureHeight = 0;
};

// Keeps GDI+ started for the class library while the process runs.
void EnsureGdiPlus();
// Saves the bitmap as a PNG file with GDI+; false on failure.
bool SaveBitmapAsPng(HBITMAP bitmap, const UnicodeString& fileName);
