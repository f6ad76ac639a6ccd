/*
 * Converts colour names and numbers into TColor values, builds GDI fonts on demand, loads icons,
 * and decodes pictures through GDI+ into premultiplied 32-bit DIBs that are painted with
 * AlphaBlend, and also saves bitmaps as PNG. Each path that calls GDI+ calls EnsureGdiPlus first,
 * so GDI+ is started once, on first use. Resource and file loading both go through one stream
 * decoder. The font setters share Changed, which drops the cached font so that Handle builds it
 * again.
 */
#include "Graphics.h"

#include <objidl.h>
#include <shlwapi.h>
#include <gdiplus.h>

#include <cstring>

#include "Classes.h"
#include "SysUtils.h"

namespace gp = Gdiplus::DllExports;

COLORREF ColorToRGB(TColor color)
{
    // A system colour's low byte is its COLOR_xxx index, passed to GetSysColor. For any other
    // colour the top byte is masked off, so 0x01FF8040 gives 0xFF8040.
    return IsSystemColor(color) ? GetSysColor(static_cast<int>(color & 0xFF)) : static_cast<COLORREF>(color & 0xFFFFFF);
}

TColor StringToColor(const UnicodeString& text)
{
    struct Named {
        const wchar_t* name;
        TColor color;
    };
    static const Named names[] = {
        {L"clWindow", clWindow},       {L"clWindowText", clWindowText}, {L"clBtnFace", clBtnFace},
        {L"clBtnText", clBtnText},     {L"clHighlight", clHighlight},   {L"clHighlightText", clHighlightText},
        {L"clGrayText", clGrayText},   {L"clBlack", clBlack},           {L"clWhite", clWhite},
    };
    // Names are matched without regard to case and are tried first, so "CLBLACK" gives clBlack.
    for (const Named& named : names)
        if (text.CompareIC(named.name) == 0)
            return named.color;
    // Indexing is 1-based here: text[1] is the '#' and the digits are text[2] to text[7].
    if (text.Length() == 7 && text[1] == L'#') {
        // The value is parsed before the digits are checked, but it is used only after all six
        // have passed. wcstoul would otherwise stop silently at a bad character.
        const unsigned long rgb = wcstoul(text.c_str() + 1, nullptr, 16);
        for (int i = 2; i <= 7; ++i)
            if (!iswxdigit(text[i]))
                throw EConvertError(L"'" + text + L"' is not a valid colour");
        // The text is reordered into 0x00BBGGRR: "#FF8000" gives rgb 0xFF8000, and RGB(0xFF, 0x80,
        // 0x00) gives 0x0080FF.
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    long long value = 0;
    // Any decimal number from 0 to 0xFFFFFFFF is accepted, so values whose top byte is 0xFF come
    // through as system colours. Negative or larger values raise EConvertError.
    if (!text.TryToInt64(value) || value < 0 || value > 0xFFFFFFFFLL)
        throw EConvertError(L"'" + text + L"' is not a valid colour");
    return static_cast<TColor>(value);
}

TFont::TFont() = default;

void TFont::SetName(const UnicodeString& name)
{
    // Changed runs only on a real change. Setting the same value keeps the cached font and does
    // not run OnChange.
    if (name != FaceName) {
        FaceName = name;
        Changed();
    }
}

void TFont::SetHeight(int height)
{
    if (height != FontHeight) {
        FontHeight = height;
        Changed();
    }
}

void TFont::SetColor(TColor color)
{
    if (color != FontColor) {
        FontColor = color;
        Changed();
    }
}

void TFont::SetCharset(int charset)
{
    if (charset != FontCharset) {
        FontCharset = charset;
        Changed();
    }
}

// Copying onto itself does nothing. Otherwise all four fields are copied and Changed runs only
// once.
void TFont::Assign(const TFont& source)
{
    if (&source == this)
        return;
    FaceName = source.FaceName;
    FontHeight = source.FontHeight;
    FontColor = source.FontColor;
    FontCharset = source.FontCharset;
    Changed();
}

void TFont::Changed()
{
    // Deletes the cached GDI font, so the next Handle call creates one from the current fields.
    FontHandle.Reset();
    if (OnChange)
        OnChange();
}

HFONT TFont::Handle()
{
    // lstrcpynW cuts the face name to LF_FACESIZE - 1 characters and terminates it. If
    // CreateFontIndirectW fails, the handle stays null and the next call tries again.
    if (!FontHandle) {
        LOGFONTW font = {};
        font.lfHeight = FontHeight;
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = static_cast<BYTE>(FontCharset);
        font.lfQuality = CLEARTYPE_QUALITY;
        lstrcpynW(font.lfFaceName, FaceName.c_str(), LF_FACESIZE);
        FontHandle.Reset(CreateFontIndirectW(&font));
    }
    return static_cast<HFONT>(FontHandle.Get());
}

bool TIcon::LoadFromResourceName(HINSTANCE instance, const UnicodeString& name, int size)
{
    IconHandle.Reset(static_cast<HICON>(LoadImageW(instance,        // hInst
                                name.c_str(),    // name
                                IMAGE_ICON,      // type
                                size,            // cx
                                size,            // cy
                                0)));            // fuLoad: not shared, we destroy it
    // On failure Reset stores null, so any earlier icon is already destroyed and Empty reports the
    // failure.
    return !Empty();
}

namespace {

struct TGdiPlusSession {
    ULONG_PTR Token = 0;
    TGdiPlusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        input.GdiplusVersion = 1;
        input.DebugEventCallback = nullptr;
        input.SuppressBackgroundThread = FALSE;
        input.SuppressExternalCodecs = FALSE;
        Gdiplus::GdiplusStartup(&Token, &input, nullptr);
    }
    // Not shut down: pictures and screenshots may be made until the process ends.
};

struct TGdipBitmapTraits {
    using Handle = Gdiplus::GpBitmap*;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { gp::GdipDisposeImage(h); }
};
using TGdipBitmap = THandleOwner<TGdipBitmapTraits>;

}  // namespace

void EnsureGdiPlus()
{
    // A function-local static is constructed only on the first call, so GdiplusStartup runs once.
    static TGdiPlusSession session;
}

void TPicture::LoadFromStream(IStream* stream, const UnicodeString& what)
{
    EnsureGdiPlus();
    TGdipBitmap image;
    // A null stream, such as a file that could not be opened, is reported the same way as data
    // that is not a picture.
    if (!stream || gp::GdipCreateBitmapFromStream(stream, image.Receive()) != Gdiplus::Ok)
        throw EReadError(what + L" is not a picture");
    UINT width = 0;
    UINT height = 0;
    gp::GdipGetImageWidth(image.Get(), &width);
    gp::GdipGetImageHeight(image.Get(), &height);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height makes the DIB top-down, so DIB row n is image row n and rows can be copied
    // straight across.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, like GDI+ rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TGdiObject dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib)
        throw EReadError(what + L": no memory for the picture");

    // AlphaBlend wants premultiplied colours: GDI+ converts while it copies.
    Gdiplus::Rect rect(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData data = {};
    if (gp::GdipBitmapLockBits(image.Get(), &rect, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data)
        != Gdiplus::Ok)
        throw EReadError(what + L" cannot be decoded");
    // DIB rows are exactly width * 4 bytes, but GDI+ rows are Stride bytes apart, so each row is
    // copied on its own. For example, width 3 gives 12-byte DIB rows.
    for (UINT row = 0; row < height; ++row)
        std::memcpy(static_cast<BYTE*>(bits) + row * width * 4,
                    static_cast<const BYTE*>(data.Scan0) + row * data.Stride, width * 4);
    gp::GdipBitmapUnlockBits(image.Get(), &data);

    // The members change only after every step has succeeded. A throw leaves the previous picture
    // in place and frees the new DIB.
    Bitmap = std::move(dib);
    PictureWidth = static_cast<int>(width);
    PictureHeight = static_cast<int>(height);
}

void TPicture::LoadFromResourceName(HINSTANCE instance, const UnicodeString& name)
{
    HRSRC resource = FindResourceW(instance, name.c_str(), RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        throw EReadError(L"Resource " + name + L" not found");
    TComPtr<IStream> stream(SHCreateMemStream(static_cast<const BYTE*>(bytes), SizeofResource(instance, resource)));
    LoadFromStream(stream.Get(), L"Resource " + name);
}

void TPicture::LoadFromFile(const UnicodeString& fileName)
{
    TComPtr<IStream> stream;
    // The result is ignored: on failure the stream stays null and LoadFromStream raises EReadError
    // naming the file.
    SHCreateStreamOnFileW(fileName.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, stream.Receive());
    LoadFromStream(stream.Get(), fileName);
}

void TPicture::Draw(HDC dc, int x, int y) const
{
    if (Empty())
        return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, Bitmap.Get());
    // AC_SRC_ALPHA blends by each pixel's alpha, which is why the pixels were premultiplied. A
    // constant alpha of 255 adds no fading.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, PictureWidth, PictureHeight,             // destination
               memory, 0, 0, PictureWidth, PictureHeight,         // source
               blend);
    // The old bitmap is put back before DeleteDC, so the picture's DIB is never left selected in a
    // deleted DC.
    SelectObject(memory, previous);
    DeleteDC(memory);
}

bool SaveBitmapAsPng(HBITMAP bitmap, const UnicodeString& fileName)
{
    EnsureGdiPlus();
    TGdipBitmap image;
    if (gp::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, image.Receive()) != Gdiplus::Ok)
        return false;
    // The PNG encoder's class identifier, as the system's codec list names it.
    UINT count = 0;
    UINT size = 0;
    if (gp::GdipGetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    // The buffer is sized in bytes, not by count, because it holds the ImageCodecInfo array along
    // with the strings that it points into.
    std::string buffer(size, '\0');
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(&buffer[0]);
    if (gp::GdipGetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    // The first encoder with the MIME type image/png is used. If there is none, the function
    // returns false.
    for (UINT i = 0; i < count; ++i)
        if (lstrcmpiW(codecs[i].MimeType, L"image/png") == 0)
            return gp::GdipSaveImageToFile(image.Get(), fileName.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
    return false;
}
