/*
 * Builds and runs the class library's message box as a form of its own. The TMessageForm
 * constructor does all the layout at the monitor's pixel density. It measures the wrapped text
 * with the form's font on a screen device context, sizes the client area around the icon, the text
 * and a right-aligned row of buttons, and creates the text control and one button per requested
 * kind. PaintWindow only draws the system icon the constructor loaded. MessageDlg creates the
 * form, runs it modally and frees it whether ShowModal returns or throws.
 */
#include "Dialogs.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "Forms.h"
#include "StdCtrls.h"
#include "Styles.h"

namespace {

struct TButtonKind {
    TMsgDlgBtn Button;
    const wchar_t* Caption;
    TModalResult Result;
};
// Buttons appear in this table's order, whatever order the caller added them in, and the first one
// present is the default. For example, TMsgDlgButtons() << mbNo << mbYes shows Yes then No, with
// Yes as the default. Entry 2 (OK) is the fallback when no button is requested.
const TButtonKind ButtonKinds[] = {
    {mbYes, L"&Yes", mrYes},         {mbNo, L"&No", mrNo},           {mbOK, L"OK", mrOk},
    {mbCancel, L"Cancel", mrCancel}, {mbAbort, L"&Abort", mrAbort}, {mbRetry, L"&Retry", mrRetry},
    {mbIgnore, L"&Ignore", mrIgnore},
};

class TMessageForm : public TForm {
public:
    TMessageForm(const UnicodeString& text, TMsgDlgType type, TMsgDlgButtons buttons);

protected:
    void PaintWindow(HDC dc) override;

private:
    TIconHandle Icon;
    RECT IconRect = {};
};

TMessageForm::TMessageForm(const UnicodeString& text, TMsgDlgType type, TMsgDlgButtons buttons) : TForm(nullptr)
{
    // Both tables are indexed by TMsgDlgType, so they must follow that enum's order; the null
    // entries for mtCustom give the application's title and no icon.
    static const wchar_t* const captions[] = {L"Warning", L"Error", L"Information", L"Confirm", nullptr};
    static const LPCWSTR icons[] = {IDI_WARNING, IDI_ERROR, IDI_INFORMATION, IDI_QUESTION, nullptr};

    HWND active = GetActiveWindow();
    // The box is owned by the window active when it opens, so poOwnerFormCenter centres it over
    // that window; with no active window the application's window owns it.
    OwnerWindow = active ? active : Application->Handle();
    BorderStyle = bsDialog;
    BorderIcons = biSystemMenu;
    Position = poOwnerFormCenter;
    SetColor(clWindow);
    SetCaption(captions[type] ? UnicodeString(captions[type]) : Application->Title());

    // Laid out for the pixel density of the monitor it appears on.
    PixelsPerInch = Monitor()->PixelsPerInch;
    // Converts a size laid out at 96 pixels per inch: at 144, scaled(16) = MulDiv(16, 144, 96) =
    // 24.
    auto scaled = [this](int pixels) { return MulDiv(pixels, PixelsPerInch, USER_DEFAULT_SCREEN_DPI); };
    Font()->SetHeight(-MulDiv(9, PixelsPerInch, 72));

    const int margin = scaled(16);
    const int iconSize = icons[type] ? scaled(32) : 0;
    if (icons[type])
        Icon.Reset(static_cast<HICON>(LoadImageW(nullptr,        // hInst: the system's icons
                                                 icons[type],    // name
                                                 IMAGE_ICON,     // type
                                                 iconSize,       // cx
                                                 iconSize,       // cy
                                                 0)));           // fuLoad: a copy of our own
    IconRect = {margin, margin, margin + iconSize, margin + iconSize};

    // The text's size, wrapped to at most a third of the screen's width.
    const int textLeft = margin + (iconSize ? iconSize + scaled(12) : 0);
    const int maxTextWidth = std::max<int>(scaled(240), (Monitor()->WorkareaRect.right - Monitor()->WorkareaRect.left) / 3);
    RECT textRect = {0, 0, maxTextWidth, 0};
    {
        TWindowDC screen(nullptr, false);
        HGDIOBJ previous = SelectObject(screen.Get(), Font()->Handle());
        DrawTextW(screen.Get(), text.c_str(), text.Length(), &textRect,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(screen.Get(), previous);
    }
    const int textWidth = textRect.right + scaled(2);
    const int textHeight = textRect.bottom;

    std::vector<const TButtonKind*> kinds;
    for (const TButtonKind& kind : ButtonKinds)
        if (buttons.Contains(kind.Button))
            kinds.push_back(&kind);
    if (kinds.empty())
        kinds.push_back(&ButtonKinds[2]);  // OK
    const int buttonWidth = scaled(75);
    const int buttonHeight = scaled(25);
    const int buttonGap = scaled(8);
    // Counts the buttons and the gaps between them: two buttons at 96 pixels per inch take 2 * (75
    // + 8) - 8 = 158.
    const int buttonsWidth = static_cast<int>(kinds.size()) * (buttonWidth + buttonGap) - buttonGap;

    const int contentHeight = std::max(iconSize, textHeight);
    const int clientWidth = std::max(textLeft + textWidth + margin, buttonsWidth + 2 * margin);
    const int buttonsTop = margin + contentHeight + scaled(20);
    SetClientWidth(clientWidth);
    SetClientHeight(buttonsTop + buttonHeight + margin);

    auto* message = new TStaticText(this);
    message->Name = L"Message";
    message->SetParent(this);
    // Centres the text vertically against the icon: a 32-pixel icon beside a 16-pixel line puts
    // the text 8 pixels below the icon's top.
    message->SetBounds(textLeft, margin + (contentHeight - textHeight) / 2, textWidth, textHeight);
    message->SetCaption(text);

    int left = clientWidth - margin - buttonsWidth;
    for (const TButtonKind* kind : kinds) {
        auto* button = new TButton(this);
        button->SetParent(this);
        button->SetCaption(kind->Caption);
        button->ModalResult = kind->Result;
        button->Default = kind == kinds.front();
        button->SetBounds(left, buttonsTop, buttonWidth, buttonHeight);
        left += buttonWidth + buttonGap;
    }
    // Closing the box answers as Cancel would, or as its only button.
    CloseModalResult = buttons.Contains(mbCancel) ? mrCancel : kinds.size() == 1 ? kinds.front()->Result : mrCancel;
}

void TMessageForm::PaintWindow(HDC dc)
{
    if (Icon)
        DrawIconEx(dc, IconRect.left, IconRect.top, Icon.Get(), IconRect.right - IconRect.left,
                   IconRect.bottom - IconRect.top, 0, nullptr, DI_NORMAL);
}

}  // namespace

int MessageDlg(const UnicodeString& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    auto* form = new TMessageForm(text, type, buttons);
    // The destructor frees the form when the function leaves, also when ShowModal throws.
    struct TFreeInBlock {
        TMessageForm* Form;
        ~TFreeInBlock() { Form->Free(); }
    } freeForm{form};
    return form->ShowModal();
}
