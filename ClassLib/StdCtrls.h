// Labels, static texts and buttons.
#pragma once

#include "Controls.h"

// Text drawn straight onto the parent, with no background of its own.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);
    // Breaks the caption into lines that fit the width.
    bool WordWrap = false;
    void Paint(HDC dc) override;
    bool ReadProperty(const UnicodeString& name, const UnicodeString& value) override;
};

// A one-line text in a window of its own (the system's static control),
// in the font's colour on the parent's background. With AutoSize (the
// default) the control takes the size of its text whenever text or font change.
class TStaticText : public TWinControl {
public:
    explicit TStaticText(TComponent* owner);
    bool AutoSize() const { return SizeToText; }
    void SetAutoSize(bool autoSize);
    bool ReadProperty(const UnicodeString& name, const UnicodeString& value) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CaptionChanged() override;
    void FontChanged() override;

private:
    void AdjustSize();
    bool SizeToText = true;
};

// A push button. A button with a modal result closes its modal form with it.
// Under a style of our own it is drawn in the style's colours.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    int ModalResult = 0;
    // The button that Enter presses.
    bool Default = false;
    TNotifyEvent OnClick;
    void Click();
    void StyleChanged() override;
    bool ReadProperty(const UnicodeString& name, const UnicodeString& value) override;
    bool ReadEvent(const UnicodeString& name, const TEventHandler& handler) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Command(WORD code) override;
    bool DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    DWORD ButtonType() const;
};
