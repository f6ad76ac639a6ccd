// Forms and frames, their form resources, and the application's form creation.
//
// A form resource is an RCDATA resource named after the form's class in upper
// case (TUPDATERFORM for TUpdaterForm), holding XML of this shape:
//
//   <object class="TUpdaterForm" name="UpdaterForm">
//     <property name="PixelsPerInch" value="115"/>
//     <property name="ClientWidth" value="550"/>
//     <property name="OnCreate" value="FormCreate"/>
//     <object class="TLabel" name="Label1">
//       <property name="Left" value="96"/>
//       <property name="Font.Name" value="Segoe UI Semilight"/>
//     </object>
//   </object>
//
// Positions, sizes and font heights are for PixelsPerInch; the form is scaled
// to its monitor's pixel density once it has been read. Objects nested in a
// windowed control are placed on it; all of them are owned by the form.
// A derived form names its published fields and event handlers when it reads
// its resource (see TCustomForm::ReadFormResource). Main thread only.
#pragma once

#include <initializer_list>
#include <new>
#include <type_traits>

#include "Application.h"
#include "Controls.h"

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;  // TBorderIcon values OR-ed together
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;

// A monitor and its pixel density (effective DPI).
struct TMonitor {
    HMONITOR Handle = nullptr;
    int PixelsPerInch = USER_DEFAULT_SCREEN_DPI;
    RECT WorkareaRect = {};
};

// A field of a derived form that the form resource fills: the object of the
// same name, which must be of the field's class.
struct TPublishedField {
    UnicodeString Name;
    std::function<bool(TComponent*)> Bind;  // false: the object is of another class
};
template <class T>
TPublishedField Published(const wchar_t* name, T*& field)
{
    return {name, [&field](TComponent* component) {
                T* typed = dynamic_cast<T*>(component);
                if (typed)
                    field = typed;
                return typed != nullptr;
            }};
}

// A method of a derived form that the form resource names as an event handler.
struct TPublishedMethod {
    UnicodeString Name;
    TEventHandler Handler;
};
template <class F>
TPublishedMethod Published(const wchar_t* name, F* form, void (F::*method)(TObject*))
{
    return {name, TNotifyEvent([form, method](TObject* sender) { (form->*method)(sender); })};
}
template <class F>
TPublishedMethod Published(const wchar_t* name, F* form, void (F::*method)(TObject*, TCloseAction&))
{
    return {name, TCloseEvent([form, method](TObject* sender, TCloseAction& action) { (form->*method)(sender, action); })};
}
template <class F>
TPublishedMethod Published(const wchar_t* name, F* form, void (F::*method)(TObject*, TShiftState, int, int))
{
    return {name, TMouseMoveEvent([form, method](TObject* sender, TShiftState shift, int x, int y) {
                (form->*method)(sender, shift, x, y);
            })};
}

// Classes that form resources may name, by class name.
using TComponentFactory = TComponent* (*)(TComponent* owner);
void RegisterComponentClass(const UnicodeString& className, TComponentFactory factory);
template <class T>
void RegisterComponentClass(const UnicodeString& className)
{
    RegisterComponentClass(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
}

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // Take effect when the window is created.
    TFormBorderStyle BorderStyle = bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    // Where the window goes when it is first shown.
    TPosition Position = poDesigned;

    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);

    int ClientWidth() const { return FormClientWidth; }
    int ClientHeight() const { return FormClientHeight; }
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    // The pixel density that the form's sizes are for.
    int PixelsPerInch = USER_DEFAULT_SCREEN_DPI;
    // The monitor that shows the form (the primary one before it has a window).
    TMonitor* Monitor();
    // Rescales the form and everything on it from PixelsPerInch to ppi.
    void ScaleForPPI(int ppi);

    // Shows and activates the window (placing it first when first shown).
    void Show();
    void Hide() { SetVisible(false); }
    // Shows the form modally: the program's other windows are disabled and
    // messages are processed until ModalResult is set; returns it.
    TModalResult ShowModal();
    TModalResult ModalResult = mrNone;
    // Closes the form: OnClose decides the close action (caFree for the main
    // form, caHide for others). Closing the main form terminates the application.
    void Close();
    // Frees the form once the messages now waiting have been handled.
    void Release();

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;
    TNotifyEvent OnDestroy;

    void Dispatch(TMessage& message) override;
    bool ReadProperty(const UnicodeString& name, const UnicodeString& value) override;
    bool ReadEvent(const UnicodeString& name, const TEventHandler& handler) override;

protected:
    // Reads the form resource named after the class: creates its objects,
    // fills the published fields, binds the handlers, and scales the form
    // to its monitor. Raises EReadError for a resource that does not fit.
    void ReadFormResource(std::initializer_list<TPublishedField> fields,
                          std::initializer_list<TPublishedMethod> methods);

    void CreateParams(TCreateParams& params) override;
    void ChangeScale(int multiplier, int divider) override;
    void VisibleChanged() override;
    void BeforeDestruction() override;
    // The window that owns this one; null picks the main form or the
    // application window.
    HWND OwnerWindow = nullptr;
    // The modal result that closing a modal form gives.
    TModalResult CloseModalResult = mrCancel;

private:
    friend class TApplication;
    void DoCreate();
    void PlaceWindow();
    SIZE FrameSize();

    // The client size is the form's own; the window's size follows from it
    // and the frame that the border style gives.
    int FormClientWidth = 0;
    int FormClientHeight = 0;
    TWindowState State = wsNormal;
    bool Placed = false;
    bool Modal = false;
    TMonitor CurrentMonitor;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

// A container of controls that sits on a form (or another frame) and owns
// the controls created with it as their owner. Its background is its parent's.
class TFrame : public TWinControl {
public:
    explicit TFrame(TComponent* owner);

protected:
    void CreateParams(TCreateParams& params) override;
};

// The form a control lies on. With topForm, the outermost form among the
// control and its parents, so that a form placed inside another form gives the
// outer one; without it, the nearest. A form that has no parent is its own
// form. Null for a null control and for a control whose outermost parent is
// not a form.
TCustomForm* GetParentForm(TControl* control, bool topForm = true);

// Repaints every form in the active style's colours.
void RefreshFormsForStyle();

template <class T>
void TApplication::CreateForm(T*& reference)
{
    static_assert(std::is_base_of<TCustomForm, T>::value, "CreateForm makes forms");
    // The reference is set before the constructor runs, so that code the
    // constructor calls can already reach the form through it.
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    T* form = nullptr;
    try {
        form = new (memory) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    FormCreated(form);
}
