// Threads: all of this runs on the UI thread that owns the hooked windows;
// the system calls the subclass procedures on that thread. No locking.
#include "Windowhelpers.h"

#include <boost/bind/bind.hpp>
#include <boost/function.hpp>
#include <boost/make_shared.hpp>
#include <boost/scoped_ptr.hpp>

#include <vector>

#include "Forms.h"
#include "SystemQueries.h"

namespace {

// The screen point of a WM_NCHITTEST; the words are signed so that points
// left of or above the primary monitor keep their sign.
POINT HitTestPoint(LPARAM lParam)
{
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

int DefaultCaptionHeight()
{
    return GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CXPADDEDBORDER);
}

SIZE DefaultBorderSize() { return {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)}; }

// The resize zone or caption band of a window with rectangle frame that
// point lies in, first match wins; empty outside all of them.
boost::optional<LRESULT> ZoneAt(const RECT& frame, POINT point, SIZE border, int captionHeight, int leftHeaderOffset)
{
    const bool left = point.x - frame.left < border.cx;
    const bool right = frame.right - point.x < border.cx;
    const bool top = point.y - frame.top < border.cy;
    const bool bottom = frame.bottom - point.y < border.cy;
    if (left && top)
        return LRESULT(HTTOPLEFT);
    if (top && right)
        return LRESULT(HTTOPRIGHT);
    if (right && bottom)
        return LRESULT(HTBOTTOMRIGHT);
    if (left && bottom)
        return LRESULT(HTBOTTOMLEFT);
    if (left)
        return LRESULT(HTLEFT);
    if (right)
        return LRESULT(HTRIGHT);
    if (top)
        return LRESULT(HTTOP);
    if (bottom)
        return LRESULT(HTBOTTOM);
    if (point.y < frame.top + captionHeight && point.x > frame.left + leftHeaderOffset)
        return LRESULT(HTCAPTION);
    return boost::none;
}

// What EnumChildWindows collects: the windows the filter accepts (all of
// them without a filter).
struct TChildWindowCollection {
    boost::function<bool(HWND)> Filter;
    std::vector<HWND> Windows;
};

BOOL CALLBACK CollectChildWindow(HWND window, LPARAM context)
{
    auto* collection = reinterpret_cast<TChildWindowCollection*>(context);
    if (collection->Filter.empty() || collection->Filter(window))
        collection->Windows.push_back(window);
    return TRUE;  // every descendant, not only the first
}

}  // namespace

// ---------------------------------------------------------------- SubclassHolder

SubclassHolder::SubclassHolder(HWND window, SUBCLASSPROC procedure, void* referenceData)
    : InstallResult(FALSE), Window(window), Procedure(procedure), Identifier(0)
{
    InstallResult = SetWindowSubclass(Window,                                       // hWnd
                                      Procedure,                                    // pfnSubclass
                                      Identifier,                                   // uIdSubclass
                                      reinterpret_cast<DWORD_PTR>(referenceData));  // dwRefData
}

SubclassHolder::~SubclassHolder()
{
    if (InstallResult)
        RemoveWindowSubclass(Window, Procedure, Identifier);
}

// ------------------------------------------------------------- TDragAndDropArea

class TDragAndDropArea::TImpl : private boost::noncopyable {
public:
    TImpl(TWinControl* control, TCustomForm* form, int captionHeight)
        : Control(control), Form(form), CaptionHeight(captionHeight)
    {
    }

    static LRESULT CALLBACK MainSubclassMsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                UINT_PTR identifier, DWORD_PTR referenceData);
    static LRESULT CALLBACK ChildSubclassMsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                 UINT_PTR identifier, DWORD_PTR referenceData);

    TWinControl* Control;
    TCustomForm* Form;
    int CaptionHeight;
    // Declared after the main holder so that it is removed first.
    boost::scoped_ptr<SubclassHolder> MainHolder;
    boost::scoped_ptr<SubclassHolder> ChildHolder;
};

LRESULT CALLBACK TDragAndDropArea::TImpl::MainSubclassMsgProc(HWND window, UINT message, WPARAM wParam,
                                                              LPARAM lParam, UINT_PTR, DWORD_PTR referenceData)
{
    // The default answer comes first: only what it calls client area may
    // become the band, so the system's own areas keep their meaning.
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    const auto* impl = reinterpret_cast<const TImpl*>(referenceData);
    if (!impl || message != WM_NCHITTEST || result != HTCLIENT)
        return result;
    // This procedure sits on the form's own window.
    RECT frame;
    if (GetWindowRect(window, &frame) && HitTestPoint(lParam).y < frame.top + impl->CaptionHeight)
        return HTCAPTION;
    return result;
}

LRESULT CALLBACK TDragAndDropArea::TImpl::ChildSubclassMsgProc(HWND window, UINT message, WPARAM wParam,
                                                               LPARAM lParam, UINT_PTR, DWORD_PTR referenceData)
{
    const auto* impl = reinterpret_cast<const TImpl*>(referenceData);
    // Only the left button and no modifier: a Shift+drag or a right-button
    // drag stays the control's own.
    if (impl && message == WM_MOUSEMOVE && wParam == MK_LBUTTON) {
        // The control holds the capture since the press; the form's move
        // loop takes it over and runs until the button is released.
        ReleaseCapture();
        SendMessageW(impl->Form->Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

TDragAndDropArea::TDragAndDropArea() = default;

TDragAndDropArea::TDragAndDropArea(TWinControl* control, boost::optional<unsigned long> const& captionHeight)
{
    TCustomForm* form = GetParentForm(control, true);
    Impl.reset(new TImpl(control, form, captionHeight ? static_cast<int>(*captionHeight) : DefaultCaptionHeight()));
    if (form && control == form)
        Impl->MainHolder.reset(new SubclassHolder(form->Handle(), &TImpl::MainSubclassMsgProc, Impl.get()));
    else if (form)
        Impl->ChildHolder.reset(new SubclassHolder(control->Handle(), &TImpl::ChildSubclassMsgProc, Impl.get()));
}

TDragAndDropArea::TDragAndDropArea(TWinControl* control, TCustomForm* form) : Impl(new TImpl(control, form, 0))
{
    Impl->ChildHolder.reset(new SubclassHolder(control->Handle(), &TImpl::ChildSubclassMsgProc, Impl.get()));
}

TDragAndDropArea::~TDragAndDropArea() = default;

TDragAndDropArea::operator bool() const
{
    if (!Impl)
        return false;
    if (Impl->MainHolder)
        return Impl->MainHolder->Installed() != FALSE;
    return Impl->ChildHolder && Impl->ChildHolder->Installed() != FALSE;
}

int TDragAndDropArea::GetCaptionHeight() const { return Impl ? Impl->CaptionHeight : 0; }

// -------------------------------------------------------------- TSizeableWindow

class TSizeableWindow::TImpl : private boost::noncopyable {
public:
    TImpl(TWinControl* control, int captionHeight, SIZE borderSize);
    ~TImpl();

    static LRESULT CALLBACK MainSubclassMsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                UINT_PTR identifier, DWORD_PTR referenceData);
    static LRESULT CALLBACK MsgTransparentSubclassMsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                          UINT_PTR identifier, DWORD_PTR referenceData);
    bool IsEdge(HWND child) const;

    TWinControl* Control;
    std::vector<boost::shared_ptr<SubclassHolder>> ChildHolders;
    boost::scoped_ptr<SubclassHolder> MainHolder;
    int CaptionHeight;
    SIZE BorderSize;
    int LeftHeaderOffset;
};

TSizeableWindow::TImpl::TImpl(TWinControl* control, int captionHeight, SIZE borderSize)
    : Control(control), CaptionHeight(captionHeight), BorderSize(borderSize), LeftHeaderOffset(0)
{
    HWND window = Control->Handle();
    MainHolder.reset(new SubclassHolder(window, &MainSubclassMsgProc, this));

    TChildWindowCollection children;
    children.Filter = boost::bind(&TImpl::IsEdge, this, boost::placeholders::_1);
    EnumChildWindows(window, &CollectChildWindow, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children.Windows)
        if (child)
            ChildHolders.push_back(boost::make_shared<SubclassHolder>(child, &MsgTransparentSubclassMsgProc, this));
}

TSizeableWindow::TImpl::~TImpl()
{
    MainHolder.reset();
    for (boost::shared_ptr<SubclassHolder>& holder : ChildHolders)
        holder.reset();
}

LRESULT CALLBACK TSizeableWindow::TImpl::MainSubclassMsgProc(HWND window, UINT message, WPARAM wParam,
                                                             LPARAM lParam, UINT_PTR, DWORD_PTR referenceData)
{
    const auto* impl = reinterpret_cast<const TImpl*>(referenceData);
    if (!impl || message != WM_NCHITTEST)
        return DefSubclassProc(window, message, wParam, lParam);
    // A maximised window is neither moved nor resized by hand.
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    RECT frame;
    if ((GetWindowPlacement(window, &placement) && placement.showCmd == SW_SHOWMAXIMIZED) ||
        !GetWindowRect(window, &frame))
        return DefSubclassProc(window, message, wParam, lParam);
    // Asked before the default processing: the zones win even over the
    // window's own client area.
    if (const boost::optional<LRESULT> zone =
            ZoneAt(frame, HitTestPoint(lParam), impl->BorderSize, impl->CaptionHeight, impl->LeftHeaderOffset))
        return *zone;
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK TSizeableWindow::TImpl::MsgTransparentSubclassMsgProc(HWND window, UINT message, WPARAM wParam,
                                                                       LPARAM lParam, UINT_PTR,
                                                                       DWORD_PTR referenceData)
{
    const auto* impl = reinterpret_cast<const TImpl*>(referenceData);
    if (!impl || message != WM_NCHITTEST)
        return DefSubclassProc(window, message, wParam, lParam);
    // Inside the resizable window's zones the child steps aside, so that the
    // system asks the window underneath, which answers with its zone.
    RECT frame;
    if (GetWindowRect(impl->Control->Handle(), &frame) &&
        ZoneAt(frame, HitTestPoint(lParam), impl->BorderSize, impl->CaptionHeight, impl->LeftHeaderOffset))
        return HTTRANSPARENT;
    return DefSubclassProc(window, message, wParam, lParam);
}

bool TSizeableWindow::TImpl::IsEdge(HWND child) const
{
    RECT f;
    RECT c;
    if (!GetWindowRect(Control->Handle(), &f) || !GetWindowRect(child, &c))
        return false;
    const LONG cx = BorderSize.cx;
    const LONG cy = BorderSize.cy;
    const LONG h = CaptionHeight;
    const LONG o = LeftHeaderOffset;
    // An edge of the child in a resize zone...
    const bool leftEdge = c.left - f.left < cx || f.right - c.left < cx;
    const bool topEdge = c.top - f.top < cy || f.bottom - c.top < cy;
    const bool rightEdge = c.right - f.left < cx || f.right - c.right < cx;
    const bool bottomEdge = c.bottom - f.top < cy || f.bottom - c.bottom < cy;
    // ...or the child reaching into the caption band right of the offset
    // (a window rectangle's left never exceeds its right, nor its top its bottom).
    const bool inCaption = c.top < f.top + h && f.left + o < c.right;
    return leftEdge || topEdge || rightEdge || bottomEdge || inCaption;
}

TSizeableWindow::TSizeableWindow() = default;

TSizeableWindow::TSizeableWindow(TWinControl* control, boost::optional<unsigned long> const& captionHeight,
                                 boost::optional<tagSIZE> const& borderSize)
    : Impl(new TImpl(control, captionHeight ? static_cast<int>(*captionHeight) : DefaultCaptionHeight(),
                     borderSize ? *borderSize : DefaultBorderSize()))
{
}

TSizeableWindow::~TSizeableWindow() = default;

TSizeableWindow::operator bool() const { return Impl && Impl->MainHolder && Impl->MainHolder->Installed(); }

int TSizeableWindow::GetCaptionHeight() const { return Impl ? Impl->CaptionHeight : 0; }

SIZE TSizeableWindow::GetBorderSize() const { return Impl ? Impl->BorderSize : SIZE{0, 0}; }

void TSizeableWindow::SetLeftHeaderOffset(int offset)
{
    if (Impl)
        Impl->LeftHeaderOffset = offset;
}

// ---------------------------------------------------------------- TSystemButtons

TSystemButtonsBorder::TSystemButtonsBorder()
    : Draw(true), Color(IsDarkThemeEnabled() ? boost::optional<TColor>(0x333333) : boost::none)
{
}

TSystemButtonsBorder::TSystemButtonsBorder(bool draw, boost::optional<TColor> const& color) : Draw(draw), Color(color)
{
}

class TSystemButtons::TImpl : private boost::noncopyable {
public:
    TImpl(TWinControl* control, TSystemButtonsSet set, TSystemButtonsKind kind, TSystemButtonsBorder const& border)
        : Control(control), Set(set), Kind(kind), Border(border)
    {
    }
    virtual ~TImpl() = default;

    TWinControl* Control;
    TSystemButtonsSet Set;
    TSystemButtonsKind Kind;
    TSystemButtonsBorder Border;
};

TSystemButtons::TSystemButtons() = default;

TSystemButtons::TSystemButtons(TWinControl* control, TSystemButtonsSet const& set, TSystemButtonsKind const& kind,
                               TSystemButtonsBorder const& border)
    : Impl(new TImpl(control, set, kind, border))
{
}

TSystemButtons::~TSystemButtons() = default;

// Nothing is hooked yet (see the header).
TSystemButtons::operator bool() const { return false; }
