/*
 * Implements three controls over Win32 text and button drawing. TLabel paints its caption on a
 * device context it is handed. TStaticText and TButton describe system windows (STATIC, BUTTON)
 * through CreateParams. Each ReadProperty and ReadEvent takes its own names, returns true for
 * them, and passes any other name to its base class. Under a style other than the system style,
 * TButton becomes owner-drawn and DrawItem paints it in the style's colours.
 */
#include "StdCtrls.h"

#include "Forms.h"
#include "Styles.h"

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {}

void TLabel::Paint(HDC dc)
{
    RECT bounds = BoundsRect();
    // The font is selected for the drawing and the previous object is put back afterwards, so the
    // DC is left as it was found.
    HGDIOBJ previous = SelectObject(dc, Font()->Handle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, FontColor());
    // Texts come from settings: an ampersand is shown as it is.
    DrawTextW(dc, Caption().c_str(), Caption().Length(), &bounds,
              DT_LEFT | DT_TOP | DT_NOPREFIX | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, previous);
}

bool TLabel::ReadProperty(const UnicodeString& name, const UnicodeString& value)
{
    if (name == L"WordWrap") {
        WordWrap = ReadBoolValue(value);
        return true;
    }
    return TGraphicControl::ReadProperty(name, value);
}

TStaticText::TStaticText(TComponent* owner) : TWinControl(owner) {}

void TStaticText::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WindowClass = L"STATIC";
    // SS_LEFTNOWORDWRAP keeps the text on one line, matching the single-line measuring in
    // AdjustSize. SS_NOPREFIX shows ampersands as they are.
    params.Style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
}

void TStaticText::SetAutoSize(bool autoSize)
{
    // The flag is stored first, since AdjustSize returns at once while it is off.
    SizeToText = autoSize;
    AdjustSize();
}

void TStaticText::AdjustSize()
{
    if (!SizeToText)
        return;
    // With DT_CALCRECT, DrawTextW does not draw. It widens this zero rectangle to the text's
    // extent, giving its width in right and its height in bottom.
    RECT text = {0, 0, 0, 0};
    TWindowDC screen(nullptr, false);
    HGDIOBJ previous = SelectObject(screen.Get(), Font()->Handle());
    DrawTextW(screen.Get(), Caption().c_str(), Caption().Length(), &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(screen.Get(), &metrics);
    // An empty text keeps the height of a line.
    if (Caption().IsEmpty())
        text.bottom = metrics.tmHeight;
    // The control's own drawing can reach a pixel or two past the measured
    // width (the last glyph's overhang); half a character of room keeps it whole.
    else
        text.right += metrics.tmAveCharWidth / 2;
    SelectObject(screen.Get(), previous);
    // Only the size changes; the position stays. Example: text 50 pixels wide with an average
    // character width of 7 gives a width of 50 + 3 = 53.
    SetBounds(Left(), Top(), text.right, text.bottom);
}

void TStaticText::CaptionChanged()
{
    AdjustSize();
    TWinControl::CaptionChanged();
}

void TStaticText::FontChanged()
{
    TWinControl::FontChanged();
    AdjustSize();
}

bool TStaticText::ReadProperty(const UnicodeString& name, const UnicodeString& value)
{
    if (name == L"AutoSize") {
        SetAutoSize(ReadBoolValue(value));
        return true;
    }
    return TWinControl::ReadProperty(name, value);
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {}

DWORD TButton::ButtonType() const
{
    // Under a style of our own the button is BS_OWNERDRAW, so the system leaves its painting to
    // the owner, and DrawItem paints it.
    if (!StyleServices()->IsSystemStyle())
        return BS_OWNERDRAW;
    return Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WindowClass = L"BUTTON";
    params.Style |= WS_TABSTOP | ButtonType();
    // The modal result doubles as the control's identifier, so the dialog
    // keys (Enter: IDOK, Escape: IDCANCEL) press the matching button.
    params.Id = ModalResult;
}

void TButton::StyleChanged()
{
    if (HandleAllocated()) {
        const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
        // The old type bits are cleared before the new type is added. Without the mask, switching
        // between the system style and another style would mix the bits of two button types.
        SetWindowLongPtrW(Handle(), GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | ButtonType());
    }
    TWinControl::StyleChanged();
}

void TButton::Click()
{
    // Only the nearest form among the parents gets the modal result. OnClick runs afterwards, so a
    // handler already sees the form's ModalResult set.
    if (ModalResult != 0)
        for (TWinControl* parent = Parent(); parent; parent = parent->Parent())
            if (auto* form = dynamic_cast<TCustomForm*>(parent)) {
                form->ModalResult = ModalResult;
                break;
            }
    if (OnClick)
        OnClick(this);
}

void TButton::Command(WORD code)
{
    // Other button notifications are ignored.
    if (code == BN_CLICKED)
        Click();
}

bool TButton::DrawItem(const DRAWITEMSTRUCT& item)
{
    const TCustomStyleServices* style = StyleServices();
    const bool pressed = item.itemState & ODS_SELECTED;
    const bool disabled = item.itemState & ODS_DISABLED;
    // A disabled button shows its disabled face even while it is pressed.
    const COLORREF face = style->GetStyleColor(disabled ? scButtonDisabled : pressed ? scButtonPressed : scButtonNormal);
    TGdiObject faceBrush(CreateSolidBrush(face));
    // The default or focused button gets a border in the progress bar colour; every other button
    // uses the plain border colour.
    TGdiObject borderBrush(CreateSolidBrush(style->GetStyleColor(Default || (item.itemState & ODS_FOCUS) ? scProgressBar : scBorder)));
    RECT bounds = item.rcItem;
    FillRect(item.hDC, &bounds, static_cast<HBRUSH>(faceBrush.Get()));
    FrameRect(item.hDC, &bounds, static_cast<HBRUSH>(borderBrush.Get()));
    HGDIOBJ previous = SelectObject(item.hDC, Font()->Handle());
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, style->GetStyleFontColor(disabled ? sfButtonTextDisabled : sfButtonTextNormal));
    DrawTextW(item.hDC, Caption().c_str(), Caption().Length(), &bounds,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | ((item.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0));
    SelectObject(item.hDC, previous);
    if (item.itemState & ODS_FOCUS) {
        // The focus rectangle sits 3 pixels inside the border drawn above.
        InflateRect(&bounds, -3, -3);
        DrawFocusRect(item.hDC, &bounds);
    }
    return true;
}

bool TButton::ReadProperty(const UnicodeString& name, const UnicodeString& value)
{
    if (name == L"ModalResult")
        ModalResult = value.ToInt();
    else if (name == L"Default")
        Default = ReadBoolValue(value);
    else
        return TWinControl::ReadProperty(name, value);
    return true;
}

bool TButton::ReadEvent(const UnicodeString& name, const TEventHandler& handler)
{
    if (name != L"OnClick")
        return TWinControl::ReadEvent(name, handler);
    OnClick = EventFromHandler<TNotifyEvent>(name, handler);
    return true;
}
