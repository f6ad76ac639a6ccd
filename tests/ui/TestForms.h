// The test stand-in for the program's window: the same published fields and
// handlers, read from the program's own form resource TUPDATERFORM. Its
// handlers log what happens and run hooks that each test sets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

namespace uitest {

class TUpdaterForm;

// Set by the class library's form creation.
inline TUpdaterForm* UpdaterForm = nullptr;
// What the form's handlers saw, in order.
inline std::vector<std::string> FormEvents;
inline bool ReferenceSetBeforeConstructor = false;
inline bool ConstructedBeforeCreate = false;
inline std::function<void(TUpdaterForm*)> CreateHook;
inline std::function<void(TUpdaterForm*)> DestroyHook;

inline void ResetFormLog()
{
    UpdaterForm = nullptr;
    FormEvents.clear();
    ReferenceSetBeforeConstructor = false;
    ConstructedBeforeCreate = false;
    CreateHook = nullptr;
    DestroyHook = nullptr;
}

class TUpdaterForm : public TForm {
public:
    explicit TUpdaterForm(TComponent* owner) : TForm(owner)
    {
        ReferenceSetBeforeConstructor = UpdaterForm == this;
        ReadFormResource({Published(L"TrayIcon1", TrayIcon1), Published(L"Image1", Image1),
                          Published(L"Label1", Label1), Published(L"ProgressBar1", ProgressBar1),
                          Published(L"StaticText1", StaticText1)},
                         {Published(L"FormCreate", this, &TUpdaterForm::FormCreate),
                          Published(L"FormClose", this, &TUpdaterForm::FormClose),
                          Published(L"FormDestroy", this, &TUpdaterForm::FormDestroy),
                          Published(L"TrayIcon1Click", this, &TUpdaterForm::TrayIcon1Click),
                          Published(L"TrayIcon1MouseMove", this, &TUpdaterForm::TrayIcon1MouseMove)});
        Constructed = true;
    }

    TTrayIcon* TrayIcon1 = nullptr;
    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TStaticText* StaticText1 = nullptr;
    bool Constructed = false;

    void FormCreate(TObject*)
    {
        ConstructedBeforeCreate = Constructed;
        FormEvents.push_back("create");
        if (CreateHook)
            CreateHook(this);
        FormEvents.push_back("create done");
    }
    void FormClose(TObject*, TCloseAction&)
    {
        FormEvents.push_back("close");
        Hide();
    }
    void FormDestroy(TObject*)
    {
        // Still whole: the fields and their objects are reachable.
        FormEvents.push_back("destroy:" + ToUtf8(Label1->Caption()));
        if (DestroyHook)
            DestroyHook(this);
    }
    // The tray handlers as the program's window has them.
    void ApplicationMinimize(TObject*)
    {
        Hide();
        TrayIcon1->SetVisible(true);
    }
    void TrayIcon1Click(TObject*)
    {
        SetWindowState(wsNormal);
        Show();
        Application->BringToFront();
        TrayIcon1->SetVisible(false);
    }
    void TrayIcon1MouseMove(TObject*, TShiftState, int, int)
    {
        TrayIcon1->SetHint(Label1->Caption() + L"\n" + StaticText1->Caption());
    }
};

}  // namespace uitest
