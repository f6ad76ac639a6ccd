// Entry point of Updater.exe.
//
// The host writes the settings file and starts the updater with the single
// argument "-Start". Any other start is refused with a message; without an
// address or a target folder there is nothing to do. The exit code is 0 on
// every path: the host reads the outcome from the registry, not from here.
#include <windows.h>

#include "Application.h"
#include "Dialogs.h"
#include "Styles.h"
#include "SysUtils.h"
#include "UpdaterFormUnit.h"
#include "UpdaterGlobals.h"

namespace {
const UnicodeString LaunchArgument = L"-Start";
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    try {
        if (ProcessSettings.IsDarkTheme())
            TStyleManager::TrySetStyle(L"Charcoal Dark Slate", true);

        if (ParamCount() != 1 || ParamStr(1).CompareIC(LaunchArgument) != 0) {
            MessageDlg(L"This program cannot be launched separately.", mtInformation, mbOK, 0);
            return 0;
        }
        if (ProcessSettings.Read(L"FileOnWeb").IsEmpty())
            return 0;
        if (ProcessSettings.Read(L"TargetFilePath").IsEmpty())
            return 0;

        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        Application->CreateForm(UpdaterForm);
        Application->Run();
    } catch (...) {
        Application->HandleException(nullptr);
    }
    return 0;
}
