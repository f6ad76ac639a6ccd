/*
 * Creates form and frame windows, places and shows them, runs the modal message loop, and handles
 * closing with deferred freeing. ReadFormResource loads an RCDATA resource named after the form's
 * class and TFormReader walks it. Each nested object is made by a factory from the class registry,
 * bound to the published field of the same name and parented to its enclosing windowed control. A
 * form keeps its client size and derives its outer size from the frame that CreateParams' styles
 * give at the form's pixel density. Every form sits in LiveForms so a style change can reach it.
 */
#include "Forms.h"

#include <dwmapi.h>

#include <algorithm>
#include <map>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "Styles.h"
#include "XMLDoc.h"

namespace {

// Frees a form once the message that asked for it has been handled.
const UINT CM_RELEASE = WM_APP + 0x3F00;
// Windows 10 20H1 and later: draw the caption and frame dark.
const DWORD DwmUseImmersiveDarkMode = 20;

// The program also runs on systems older than the per-monitor DPI functions
// (which arrived with Windows 8.1 and 10): they are looked up at run time.
int MonitorPixelsPerInch(HMONITOR monitor)
{
    using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    // Looked up once; a null pointer means the system lacks the function, and the fallback below
    // is used.
    static const auto getDpiForMonitor = reinterpret_cast<TGetDpiForMonitor>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"shcore.dll"), "GetDpiForMonitor")));
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (getDpiForMonitor && SUCCEEDED(getDpiForMonitor(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpiX, &dpiY)) && dpiY)
        return static_cast<int>(dpiY);
    // Without a per-monitor value the screen's vertical density is used, or 96 if even that is
    // unavailable.
    TWindowDC screen(nullptr, false);
    const int dpi = screen.Get() ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// Returns the frame's extents around an empty client area: left and top come out negative, so
// right - left and bottom - top are the frame's total width and height. If the system gave {-8,
// -31, 8, 8}, a 300x200 client area would need a 316x239 window.
RECT FrameForClientRect(DWORD style, DWORD exStyle, int ppi)
{
    using TAdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = reinterpret_cast<TAdjustForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame = {0, 0, 0, 0};
    if (adjustForDpi)
        adjustForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(ppi));
    else
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    return frame;
}

std::vector<TCustomForm*>& LiveForms()
{
    // Holds every constructed form until its destructor runs, in construction order.
    static std::vector<TCustomForm*> forms;
    return forms;
}

std::map<UnicodeString, TComponentFactory>& ComponentClasses()
{
    // Filled with the built-in classes on first use. RegisterComponentClass adds classes or
    // replaces one of the same name, matched against the class attribute of a resource's objects.
    static std::map<UnicodeString, TComponentFactory> classes = [] {
        std::map<UnicodeString, TComponentFactory> builtIn;
        builtIn[L"TLabel"] = [](TComponent* owner) -> TComponent* { return new TLabel(owner); };
        builtIn[L"TStaticText"] = [](TComponent* owner) -> TComponent* { return new TStaticText(owner); };
        builtIn[L"TButton"] = [](TComponent* owner) -> TComponent* { return new TButton(owner); };
        builtIn[L"TImage"] = [](TComponent* owner) -> TComponent* { return new TImage(owner); };
        builtIn[L"TTrayIcon"] = [](TComponent* owner) -> TComponent* { return new TTrayIcon(owner); };
        builtIn[L"TProgressBar"] = [](TComponent* owner) -> TComponent* { return new TProgressBar(owner); };
        builtIn[L"TStatusBar"] = [](TComponent* owner) -> TComponent* { return new TStatusBar(owner); };
        return builtIn;
    }();
    return classes;
}

UnicodeString ResourceText(const UnicodeString& name)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(instance, name.c_str(), RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!bytes)
        throw EReadError(L"Resource " + name + L" not found");
    std::string text(bytes, SizeofResource(instance, resource));
    // A starts-with test: a UTF-8 byte order mark is dropped before the text is converted.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    return FromUtf8(text);
}

// The windows a modal form disables while it is up.
struct TDisabledWindows {
    HWND Modal;
    std::vector<HWND> Windows;
};

// Records only windows this call itself disabled, so ShowModal re-enables exactly those and leaves
// hidden or already disabled windows as they were. Returning TRUE continues the enumeration.
BOOL CALLBACK DisableOtherWindow(HWND window, LPARAM param)
{
    auto* disabled = reinterpret_cast<TDisabledWindows*>(param);
    if (window != disabled->Modal && IsWindowVisible(window) && IsWindowEnabled(window)) {
        disabled->Windows.push_back(window);
        EnableWindow(window, FALSE);
    }
    return TRUE;
}

}  // namespace

void RegisterComponentClass(const UnicodeString& className, TComponentFactory factory)
{
    ComponentClasses()[className] = factory;
}

// Builds a form's objects from its resource.
class TFormReader {
public:
    // The lists are valid only during the ReadFormResource call that supplies them, and the reader
    // is made and used only within that call.
    TFormReader(TCustomForm* form, std::initializer_list<TPublishedField> fields,
                std::initializer_list<TPublishedMethod> methods)
        : Form(form), Fields(fields), Methods(methods) {}

    void ReadRoot(const TXMLNode& root)
    {
        // The root must be an object element naming the form's own class, so a resource cannot be
        // read into a form of another class.
        if (root.IsEmpty() || root.NodeName() != L"object" || root.Attribute(L"class") != Form->ClassName())
            throw EReadError(L"The form resource of " + Form->ClassName() + L" describes another class");
        Form->Name = root.Attribute(L"name");
        ReadProperties(Form, root);
        ReadChildren(Form, root);
        // Loaded runs once, after the properties and children of the whole tree have been read.
        Form->Loaded();
    }

private:
    void ReadProperties(TComponent* component, const TXMLNode& node)
    {
        for (const TXMLNode& property : node.ChildElements()) {
            if (property.NodeName() != L"property")
                continue;
            const UnicodeString name = property.Attribute(L"name");
            const UnicodeString value = property.Attribute(L"value");
            const UnicodeString where = L"Error reading " + component->Name + L"." + name + L": ";
            // Names beginning with "On" (Pos is 1-based) are events whose value names one of the
            // form's published methods; all other names go to ReadProperty.
            if (name.Pos(L"On") == 1) {
                const TPublishedMethod* method = FindMethod(value);
                if (!method)
                    throw EReadError(where + L"the form has no handler " + value);
                if (!component->ReadEvent(name, method->Handler))
                    throw EReadError(where + L"no such event");
                continue;
            }
            // Conversion errors are rethrown with the component and property named; other
            // exceptions pass through unchanged.
            try {
                if (!component->ReadProperty(name, value))
                    throw EReadError(where + L"no such property");
            } catch (const EConvertError& error) {
                throw EReadError(where + error.Message);
            }
        }
    }

    void ReadChildren(TWinControl* parent, const TXMLNode& node)
    {
        for (const TXMLNode& child : node.ChildElements()) {
            if (child.NodeName() != L"object")
                continue;
            const UnicodeString className = child.Attribute(L"class");
            auto factory = ComponentClasses().find(className);
            if (factory == ComponentClasses().end())
                throw EReadError(L"Class " + className + L" not found");
            // Every component is owned by the form, however deeply it is nested, while its parent
            // is the enclosing windowed control.
            TComponent* component = factory->second(Form);
            component->Name = child.Attribute(L"name");
            // A field of the same name receives the component; Bind returns false when the field's
            // type cannot hold this class.
            for (const TPublishedField& field : Fields)
                if (field.Name == component->Name && !field.Bind(component))
                    throw EReadError(L"Field " + field.Name + L" of " + Form->ClassName() +
                                     L" cannot hold a " + className);
            // Parenting comes before the properties are read; components that are not controls,
            // such as a tray icon, get no parent.
            if (auto* control = dynamic_cast<TControl*>(component))
                control->SetParent(parent);
            ReadProperties(component, child);
            if (auto* windowed = dynamic_cast<TWinControl*>(component))
                ReadChildren(windowed, child);
        }
    }

    const TPublishedMethod* FindMethod(const UnicodeString& name) const
    {
        for (const TPublishedMethod& method : Methods)
            if (method.Name == name)
                return &method;
        return nullptr;
    }

    TCustomForm* Form;
    std::initializer_list<TPublishedField> Fields;
    std::initializer_list<TPublishedMethod> Methods;
};

// ------------------------------------------------------------ TCustomForm

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    ControlVisible = false;  // a form is shown when asked to
    LiveForms().push_back(this);
}

TCustomForm::~TCustomForm()
{
    auto& forms = LiveForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    // Clears the application's pointer so that it never refers to a freed form.
    if (Application->MainFormOfRun == this)
        Application->MainFormOfRun = nullptr;
    // The window goes while the form is still a form, so that its last
    // messages still reach this class's Dispatch.
    DestroyHandle();
}

void TCustomForm::ReadFormResource(std::initializer_list<TPublishedField> fields,
                                   std::initializer_list<TPublishedMethod> methods)
{
    // The resource name is the class name upper-cased: TMAINFORM for TMainForm.
    const TXMLDocument document = LoadXMLData(ResourceText(ClassName().UpperCase()));
    TFormReader(this, fields, methods).ReadRoot(document.DocumentElement());
    // The resource's PixelsPerInch property records the density it was laid out at. A form laid
    // out at 96 and opened on a 144 monitor is scaled by 144/96.
    ScaleForPPI(Monitor()->PixelsPerInch);
}

void TCustomForm::DoCreate()
{
    if (!OnCreate)
        return;
    try {
        OnCreate(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

void TCustomForm::BeforeDestruction()
{
    if (!OnDestroy)
        return;
    try {
        OnDestroy(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

bool TCustomForm::ReadProperty(const UnicodeString& name, const UnicodeString& value)
{
    if (name == L"ClientWidth")
        SetClientWidth(value.ToInt());
    else if (name == L"ClientHeight")
        SetClientHeight(value.ToInt());
    else if (name == L"PixelsPerInch")
        PixelsPerInch = value.ToInt();
    else if (name == L"Color")
        SetColor(StringToColor(value));
    else if (name == L"BorderStyle") {
        // A name's position in this list becomes the enum value, so the list must follow
        // TFormBorderStyle's order; the same holds for the Position list below.
        static const wchar_t* const names[] = {L"bsNone", L"bsSingle", L"bsSizeable", L"bsDialog", L"bsToolWindow"};
        auto found = std::find_if(std::begin(names), std::end(names), [&](const wchar_t* n) { return value == n; });
        if (found == std::end(names))
            throw EConvertError(L"'" + value + L"' is not a border style");
        BorderStyle = static_cast<TFormBorderStyle>(found - std::begin(names));
    } else if (name == L"BorderIcons") {
        // A comma-separated list, possibly empty: "biSystemMenu,biMinimize".
        BorderIcons = 0;
        // For example, with "biSystemMenu, biMinimize" the first pass takes "biSystemMenu" and
        // leaves " biMinimize", and the second takes that and leaves nothing. An empty value or a
        // trailing comma yields no further item.
        UnicodeString rest = value;
        while (!rest.Trim().IsEmpty()) {
            const int comma = rest.Pos(L",");
            const UnicodeString item = (comma ? rest.SubString(1, comma - 1) : rest).Trim();
            rest = comma ? rest.SubString(comma + 1, rest.Length()) : UnicodeString();
            if (item == L"biSystemMenu")
                BorderIcons |= biSystemMenu;
            else if (item == L"biMinimize")
                BorderIcons |= biMinimize;
            else if (item == L"biMaximize")
                BorderIcons |= biMaximize;
            else
                throw EConvertError(L"'" + item + L"' is not a border icon");
        }
    } else if (name == L"Position") {
        static const wchar_t* const names[] = {L"poDesigned", L"poScreenCenter", L"poMainFormCenter",
                                               L"poOwnerFormCenter"};
        auto found = std::find_if(std::begin(names), std::end(names), [&](const wchar_t* n) { return value == n; });
        if (found == std::end(names))
            throw EConvertError(L"'" + value + L"' is not a position");
        Position = static_cast<TPosition>(found - std::begin(names));
    } else if (name == L"WindowState") {
        if (value == L"wsNormal")
            SetWindowState(wsNormal);
        else if (value == L"wsMinimized")
            SetWindowState(wsMinimized);
        else if (value == L"wsMaximized")
            SetWindowState(wsMaximized);
        else
            throw EConvertError(L"'" + value + L"' is not a window state");
    } else if (name == L"Visible") {
        // A form is shown by the program (Run, Show), not by its resource.
        ReadBoolValue(value);
    } else {
        return TWinControl::ReadProperty(name, value);
    }
    return true;
}

bool TCustomForm::ReadEvent(const UnicodeString& name, const TEventHandler& handler)
{
    if (name == L"OnCreate")
        OnCreate = EventFromHandler<TNotifyEvent>(name, handler);
    else if (name == L"OnClose")
        OnClose = EventFromHandler<TCloseEvent>(name, handler);
    else if (name == L"OnDestroy")
        OnDestroy = EventFromHandler<TNotifyEvent>(name, handler);
    else
        return TWinControl::ReadEvent(name, handler);
    return true;
}

void TCustomForm::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.OwnClass = true;
    // Each form class gets its own window class, named after it.
    params.WindowClass = ClassName();
    // Replaces the inherited style rather than adding to it.
    params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    params.ExStyle = 0;
    switch (BorderStyle) {
    case bsNone: params.Style |= WS_POPUP; break;
    case bsSingle: params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        params.ExStyle |= WS_EX_DLGMODALFRAME;
        break;
    case bsToolWindow:
        params.Style |= WS_CAPTION;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    // On a window without a frame the system menu draws nothing; it still
    // gives the window its close and minimise commands (taskbar, Alt+Space).
    if (BorderIcons & biSystemMenu)
        params.Style |= WS_SYSMENU;
    // Dialog frames get no minimise or maximise box, and frameless windows no maximise box.
    if ((BorderIcons & biMinimize) && BorderStyle != bsDialog)
        params.Style |= WS_MINIMIZEBOX;
    if ((BorderIcons & biMaximize) && BorderStyle != bsDialog && BorderStyle != bsNone)
        params.Style |= WS_MAXIMIZEBOX;

    // The outer size follows from the client size plus the frame at the form's own density, and is
    // stored as the control's size too.
    const RECT frame = FrameForClientRect(params.Style, params.ExStyle, PixelsPerInch);
    ControlWidth = params.Width = FormClientWidth + frame.right - frame.left;
    ControlHeight = params.Height = FormClientHeight + frame.bottom - frame.top;

    // Until a main form exists, the form being created counts as the main form.
    const bool mainForm = Application->MainForm() == this || !Application->MainForm();
    // Owner precedence: an explicit owner first; then the main form on the taskbar with no owner;
    // then other forms owned by the main form's window once it exists; otherwise the application's
    // window.
    if (OwnerWindow) {
        params.WndParent = OwnerWindow;
    } else if (mainForm && Application->MainFormOnTaskBar) {
        params.WndParent = nullptr;
        params.ExStyle |= WS_EX_APPWINDOW;
    } else if (!mainForm && Application->MainForm()->HandleAllocated()) {
        params.WndParent = Application->MainForm()->Handle();
    } else {
        params.WndParent = Application->Handle();
    }
}

SIZE TCustomForm::FrameSize()
{
    TCreateParams params;
    // CreateParams runs here only for its styles, so the frame follows the current BorderStyle and
    // BorderIcons.
    CreateParams(params);
    const RECT frame = FrameForClientRect(params.Style, params.ExStyle, PixelsPerInch);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void TCustomForm::SetClientWidth(int width)
{
    FormClientWidth = width;
    const SIZE frame = FrameSize();
    // The other client dimension is kept. With a 16x39 frame, a client width of 300 gives an outer
    // width of 316.
    SetBounds(Left(), Top(), FormClientWidth + frame.cx, FormClientHeight + frame.cy);
}

void TCustomForm::SetClientHeight(int height)
{
    FormClientHeight = height;
    const SIZE frame = FrameSize();
    SetBounds(Left(), Top(), FormClientWidth + frame.cx, FormClientHeight + frame.cy);
}

TMonitor* TCustomForm::Monitor()
{
    // Before the window exists, the form's top-left point decides, falling back to the primary
    // monitor; afterwards the monitor nearest the window decides.
    HMONITOR monitor = HandleAllocated() ? MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST)
                                         : MonitorFromPoint(POINT{Left(), Top()}, MONITOR_DEFAULTTOPRIMARY);
    CurrentMonitor.Handle = monitor;
    CurrentMonitor.PixelsPerInch = MonitorPixelsPerInch(monitor);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    // If GetMonitorInfoW fails, the previous work area stays.
    if (GetMonitorInfoW(monitor, &info))
        CurrentMonitor.WorkareaRect = info.rcWork;
    return &CurrentMonitor;
}

void TCustomForm::ScaleForPPI(int ppi)
{
    // Non-positive or unchanged densities do nothing, so repeated calls don't compound.
    if (ppi <= 0 || ppi == PixelsPerInch)
        return;
    const int from = PixelsPerInch;
    PixelsPerInch = ppi;
    ChangeScale(ppi, from);
}

void TCustomForm::ChangeScale(int multiplier, int divider)
{
    // The form keeps its place; its client area, font and children scale.
    const int clientWidth = MulDiv(ClientWidth(), multiplier, divider);
    const int clientHeight = MulDiv(ClientHeight(), multiplier, divider);
    Font()->SetHeight(MulDiv(Font()->Height(), multiplier, divider));
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->ScaleBy(multiplier, divider);
    SetClientWidth(clientWidth);
    SetClientHeight(clientHeight);
}

TWindowState TCustomForm::WindowState() const
{
    // With a window, the system's state is reported; without one, or while hidden, the stored
    // State is.
    HWND window = HandleAllocated() ? const_cast<TCustomForm*>(this)->Handle() : nullptr;
    if (window && IsIconic(window))
        return wsMinimized;
    if (window && IsZoomed(window))
        return wsMaximized;
    return window && IsWindowVisible(window) ? wsNormal : State;
}

void TCustomForm::SetWindowState(TWindowState state)
{
    State = state;
    // While the form is hidden the state is only stored; VisibleChanged applies it when the form
    // appears.
    if (HandleAllocated() && Visible())
        ShowWindow(Handle(), state == wsMinimized ? SW_MINIMIZE : state == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
}

void TCustomForm::PlaceWindow()
{
    RECT area = Monitor()->WorkareaRect;
    if (Position == poMainFormCenter || Position == poOwnerFormCenter) {
        // poOwnerFormCenter uses the owner window, falling back to the main form as
        // poMainFormCenter does. If neither is visible, the form centres in the monitor's work
        // area, as with poScreenCenter; poDesigned keeps its bounds.
        HWND around = Position == poOwnerFormCenter ? GetWindow(Handle(), GW_OWNER) : nullptr;
        if (!around && Application->MainForm() && Application->MainForm() != this &&
            Application->MainForm()->HandleAllocated())
            around = Application->MainForm()->Handle();
        if (around && IsWindowVisible(around))
            GetWindowRect(around, &area);
    } else if (Position != poScreenCenter) {
        return;
    }
    // For example, a 400-pixel-wide form in a work area from 0 to 1920 gets left = (1920 - 400) /
    // 2 = 760.
    SetBounds(area.left + (area.right - area.left - Width()) / 2, area.top + (area.bottom - area.top - Height()) / 2,
              Width(), Height());
}

void TCustomForm::Show()
{
    SetVisible(true);
    // A minimised form is not brought to the foreground.
    if (HandleAllocated() && State != wsMinimized)
        SetForegroundWindow(Handle());
}

void TCustomForm::VisibleChanged()
{
    if (!Visible()) {
        if (HandleAllocated())
            ShowWindow(Handle(), SW_HIDE);
        return;
    }
    HWND window = Handle();
    // The form is placed only when first shown; later showings keep its current position.
    if (!Placed) {
        Placed = true;
        PlaceWindow();
    }
    // The stored state chooses the show command; a normal form whose window is minimised is
    // restored.
    int command = SW_SHOWNORMAL;
    if (State == wsMinimized)
        command = SW_SHOWMINIMIZED;
    else if (State == wsMaximized)
        command = SW_SHOWMAXIMIZED;
    else if (IsIconic(window))
        command = SW_RESTORE;
    ShowWindow(window, command);
    UpdateWindow(window);
}

void TCustomForm::Close()
{
    // By default a modal or secondary form hides and the main form frees. OnClose may change the
    // action, and caNone cancels the close.
    TCloseAction action = Modal ? caHide : Application->MainForm() == this ? caFree : caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    // A modal form ends ShowModal's loop through ModalResult, and the main form ends the program
    // whatever the action.
    if (Modal)
        ModalResult = CloseModalResult;
    else if (Application->MainForm() == this)
        Application->Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caMinimize)
        SetWindowState(wsMinimized);
    else
        Release();
}

void TCustomForm::Release()
{
    // Posted so that Free runs only after the current message has finished with the object, for
    // example a click handler of this form.
    PostMessageW(Handle(), CM_RELEASE, 0, 0);
}

TModalResult TCustomForm::ShowModal()
{
    HWND window = Handle();
    // The program's other windows wait while the form is up, as they do
    // for the system's own dialogs.
    TDisabledWindows disabled{window, {}};
    // Disabling comes before showing, so the thread's other visible windows take no input while
    // the form is up.
    EnumThreadWindows(GetCurrentThreadId(), DisableOtherWindow, reinterpret_cast<LPARAM>(&disabled));
    Modal = true;
    ModalResult = mrNone;
    Show();
    SetActiveWindow(window);
    // Loops until a button or Close sets ModalResult.
    while (ModalResult == mrNone) {
        MSG message;
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result == 0 || result == -1) {
            // The program is ending: the request stays for the outer loop.
            if (result == 0)
                PostQuitMessage(static_cast<int>(message.wParam));
            ModalResult = CloseModalResult;
            break;
        }
        // IsDialogMessageW gives the form dialog keyboard handling, such as Tab between controls.
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Windows are re-enabled before the form hides, in the reverse of their disabling order.
    for (auto it = disabled.Windows.rbegin(); it != disabled.Windows.rend(); ++it)
        EnableWindow(*it, TRUE);
    Hide();
    Modal = false;
    return ModalResult;
}

void TCustomForm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_CLOSE:
        // Closing from the frame or the system menu goes through Close, so OnClose decides; the
        // inherited handling, which would destroy the window, does not run.
        Close();
        message.Result = 0;
        return;
    case WM_SYSCOMMAND:
        switch (message.WParam & 0xFFF0) {
        case SC_CLOSE:
            Close();
            message.Result = 0;
            return;
        case SC_MINIMIZE:
            // The default handling minimises first, then the application is told its main form
            // went down.
            DefaultHandler(message);
            if (Application->MainForm() == this)
                Application->MainFormMinimized();
            return;
        }
        break;
    case WM_WINDOWPOSCHANGED: {
        // Keeps the bounds in step with moves and sizes made by the user or the system.
        const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
        // Position changes while minimised are ignored, so the stored bounds keep the restored
        // size.
        if (!IsIconic(Handle())) {
            if (!(position->flags & SWP_NOMOVE)) {
                ControlLeft = position->x;
                ControlTop = position->y;
            }
            if (!(position->flags & SWP_NOSIZE)) {
                ControlWidth = position->cx;
                ControlHeight = position->cy;
                RECT client;
                GetClientRect(Handle(), &client);
                // GetClientRect's rectangle starts at 0,0, so right and bottom are the client
                // size.
                FormClientWidth = client.right;
                FormClientHeight = client.bottom;
            }
        }
        break;
    }
    case WM_CREATE:
        // Captions and frames of a dark style are drawn dark where the system can.
        if (!StyleServices()->IsSystemStyle()) {
            const BOOL dark = TRUE;
            DwmSetWindowAttribute(Handle(), DwmUseImmersiveDarkMode, &dark, sizeof(dark));
        }
        break;
    }
    // The form frees itself and returns at once, since nothing of the object may be touched after
    // Free.
    if (message.Msg == CM_RELEASE) {
        Free();
        return;
    }
    TWinControl::Dispatch(message);
}

TCustomForm* GetParentForm(TControl* control, bool topForm)
{
    if (!control)
        return nullptr;
    // With topForm the walk goes to the outermost parent and returns null when that is not a form;
    // without it, the walk stops at the first form.
    while ((topForm || !dynamic_cast<TCustomForm*>(control)) && control->Parent())
        control = control->Parent();
    return dynamic_cast<TCustomForm*>(control);
}

void RefreshFormsForStyle()
{
    // Tells every live form that the style changed.
    for (TCustomForm* form : LiveForms())
        form->StyleChanged();
}

// ----------------------------------------------------------------- TFrame

TFrame::TFrame(TComponent* owner) : TWinControl(owner) { ParentColor = true; }

void TFrame::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    params.OwnClass = true;
    params.WindowClass = ClassName();
    // Adds to the inherited style, unlike a form, whose CreateParams replaces it.
    params.Style |= WS_CLIPCHILDREN;
}
