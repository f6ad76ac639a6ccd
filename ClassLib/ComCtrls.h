// Progress bars and status bars (the system's common controls).
#pragma once

#include "Controls.h"

enum TProgressBarStyle { pbstNormal, pbstMarquee };

// Under a style of our own the bar is drawn without the system theme, in the
// style's bar and background colours.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* owner);

    int Min() const { return RangeMin; }
    int Max() const { return RangeMax; }
    void SetMin(int min) { SetRange(min, RangeMax); }
    void SetMax(int max) { SetRange(RangeMin, max); }
    void SetRange(int min, int max);
    int Position() const { return BarPosition; }
    // Kept within Min..Max.
    void SetPosition(int position);
    TProgressBarStyle Style() const { return BarStyle; }
    // Marquee: a moving block for progress of unknown extent.
    void SetStyle(TProgressBarStyle style);

    void StyleChanged() override;
    bool ReadProperty(const UnicodeString& name, const UnicodeString& value) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void HandleCreated() override;

private:
    void ApplyStyleColors();
    int RangeMin = 0;
    int RangeMax = 100;
    int BarPosition = 0;
    TProgressBarStyle BarStyle = pbstNormal;
};

class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* owner);
    const UnicodeString& SimpleText() const { return Text; }
    void SetSimpleText(const UnicodeString& text);

protected:
    void CreateParams(TCreateParams& params) override;
    void HandleCreated() override;

private:
    UnicodeString Text;
};
