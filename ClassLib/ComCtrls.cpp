/*
 * Wraps the system's progress bar and status bar. Each class keeps its state in fields, so setters
 * work before the window exists. CreateParams picks the system class and styles. HandleCreated
 * pushes the stored state into the new window, and each setter forwards a change only when the
 * window is allocated. The progress bar also follows the active style: ApplyStyleColors runs when
 * the window is created and on StyleChanged.
 */
#include "ComCtrls.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>

#include "Styles.h"

namespace {
// The marquee block's step time in milliseconds.
const int MarqueeInterval = 30;
}  // namespace

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {}

void TProgressBar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WindowClass = PROGRESS_CLASSW;
    // PBS_SMOOTH is always set; the marquee bit is chosen from BarStyle at creation and toggled
    // later by SetStyle.
    params.Style |= PBS_SMOOTH | (BarStyle == pbstMarquee ? PBS_MARQUEE : 0);
}

void TProgressBar::HandleCreated()
{
    ApplyStyleColors();
    // PBM_SETRANGE32 takes the minimum in wParam and the maximum in lParam, so the full int range
    // is allowed.
    SendMessageW(Handle(), PBM_SETRANGE32, RangeMin, RangeMax);
    SendMessageW(Handle(), PBM_SETPOS, BarPosition, 0);
    // The marquee style bit alone does not animate; PBM_SETMARQUEE starts the moving block.
    if (BarStyle == pbstMarquee)
        SendMessageW(Handle(), PBM_SETMARQUEE, TRUE, MarqueeInterval);
}

void TProgressBar::ApplyStyleColors()
{
    const TCustomStyleServices* style = StyleServices();
    if (style->IsSystemStyle()) {
        // Null theme names restore the normal theme and CLR_DEFAULT the system colours. This
        // undoes what an earlier custom style set.
        SetWindowTheme(Handle(), nullptr, nullptr);
        SendMessageW(Handle(), PBM_SETBARCOLOR, 0, CLR_DEFAULT);
        SendMessageW(Handle(), PBM_SETBKCOLOR, 0, CLR_DEFAULT);
    } else {
        // The themed bar ignores colours: the theme is turned off for this
        // control by naming a theme class that does not exist.
        SetWindowTheme(Handle(), L" ", L" ");
        SendMessageW(Handle(), PBM_SETBARCOLOR, 0, style->GetStyleColor(scProgressBar));
        SendMessageW(Handle(), PBM_SETBKCOLOR, 0, style->GetStyleColor(scProgressBarBackground));
    }
}

void TProgressBar::StyleChanged()
{
    // Without a window there is nothing to recolour; HandleCreated applies the colours when the
    // window is made.
    if (HandleAllocated())
        ApplyStyleColors();
    TWinControl::StyleChanged();
}

void TProgressBar::SetRange(int min, int max)
{
    RangeMin = min;
    // The maximum is raised to the minimum when it is lower. SetRange(50, 10) gives 50..50.
    // SetMin(150) with a maximum of 100 gives 150..150. The position is then clamped: 80 under
    // SetRange(0, 50) becomes 50.
    RangeMax = std::max(min, max);
    BarPosition = std::clamp(BarPosition, RangeMin, RangeMax);
    if (HandleAllocated()) {
        SendMessageW(Handle(), PBM_SETRANGE32, RangeMin, RangeMax);
        SendMessageW(Handle(), PBM_SETPOS, BarPosition, 0);
    }
}

void TProgressBar::SetPosition(int position)
{
    // With range 0..100, SetPosition(120) stores 100 and SetPosition(-5) stores 0.
    BarPosition = std::clamp(position, RangeMin, RangeMax);
    if (HandleAllocated())
        SendMessageW(Handle(), PBM_SETPOS, BarPosition, 0);
}

void TProgressBar::SetStyle(TProgressBarStyle style)
{
    if (style == BarStyle)
        return;
    BarStyle = style;
    if (!HandleAllocated())
        return;
    // The style bit is changed on the live window rather than by recreating it.
    const LONG_PTR windowStyle = GetWindowLongPtrW(Handle(), GWL_STYLE);
    if (style == pbstMarquee) {
        SetWindowLongPtrW(Handle(), GWL_STYLE, windowStyle | PBS_MARQUEE);
        SendMessageW(Handle(), PBM_SETMARQUEE, TRUE, MarqueeInterval);
    } else {
        // The animation stops before the bit is cleared, and the stored position is then sent
        // again so the normal bar shows it.
        SendMessageW(Handle(), PBM_SETMARQUEE, FALSE, 0);
        SetWindowLongPtrW(Handle(), GWL_STYLE, windowStyle & ~static_cast<LONG_PTR>(PBS_MARQUEE));
        SendMessageW(Handle(), PBM_SETPOS, BarPosition, 0);
    }
    Invalidate();
}

bool TProgressBar::ReadProperty(const UnicodeString& name, const UnicodeString& value)
{
    // Values are applied in resource order. With the default 0..100 range, Position 150 is stored
    // as 100, and a later Max of 200 leaves it at 100.
    if (name == L"Min")
        SetMin(value.ToInt());
    else if (name == L"Max")
        SetMax(value.ToInt());
    else if (name == L"Position")
        SetPosition(value.ToInt());
    else if (name == L"Style") {
        // The style names must match exactly, case included.
        if (value == L"pbstNormal")
            SetStyle(pbstNormal);
        else if (value == L"pbstMarquee")
            SetStyle(pbstMarquee);
        else
            throw EConvertError(L"'" + value + L"' is not a progress bar style");
    } else
        return TWinControl::ReadProperty(name, value);
    return true;
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner) {}

void TStatusBar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.WindowClass = STATUSCLASSNAMEW;
    // CCS_NOPARENTALIGN and CCS_NORESIZE keep the bar at the bounds from SetBounds instead of
    // docking it to the parent's bottom edge.
    params.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | SBARS_SIZEGRIP;
}

void TStatusBar::HandleCreated()
{
    // Simple mode shows one text part, addressed by SB_SIMPLEID.
    SendMessageW(Handle(), SB_SIMPLE, TRUE, 0);
    // Text stored by SetSimpleText before the window existed reaches the bar here.
    SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Text.c_str()));
}

void TStatusBar::SetSimpleText(const UnicodeString& text)
{
    Text = text;
    if (HandleAllocated())
        SendMessageW(Handle(), SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Text.c_str()));
}
