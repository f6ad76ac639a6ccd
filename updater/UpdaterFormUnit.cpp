/*
 * Drives the updater's single window. FormCreate reads the settings, builds the proxy details and
 * starts the download worker; the worker updates ProgressBar1 and StaticText1 through synchronised
 * calls and posts WM_DOWNLOAD_COMPLETE when its thread ends. Dispatch routes that message to
 * OnDownloadComplete, which moves the temporary file to its final name, records that name in the
 * host's registry key, may start the file, and closes the window. The worker publishes the file
 * names in class-wide fields, which OnDownloadComplete and FormDestroy read. Closing early goes
 * through FormDestroy, which aborts and waits for the worker and deletes the partial file.
 */
#include "UpdaterFormUnit.h"

#include <shellapi.h>
#include <softpub.h>
#include <wintrust.h>

#include <boost/bind/bind.hpp>

#include "Application.h"
#include "FileFunctions.h"
#include "FormFonts.h"
#include "HTTPDownloaderThread.h"
#include "PathFunctions.h"
#include "Registry.h"
#include "RegistryPath.h"
#include "SysUtils.h"
#include "UpdaterGlobals.h"

using namespace boost::placeholders;

// Must point at the form before FormCreate runs, since the worker's constructor and
// UpdateProgressMT reach the controls through it.
TUpdaterForm* UpdaterForm = nullptr;

namespace {
// Matched with exact case, so %up_level_cur_dir% is left as written.
const wchar_t UpLevelCurDir[] = L"%UP_LEVEL_CUR_DIR%";
// Give the host a moment after the move before the record tells it the file is there.
const DWORD RecordDelayMs = 1000;
}  // namespace

TUpdaterForm::TUpdaterForm(TComponent* owner) : TForm(owner)
{
    ReadFormResource({Published(L"TrayIcon1", TrayIcon1), Published(L"Image1", Image1), Published(L"Label1", Label1),
                      Published(L"ProgressBar1", ProgressBar1), Published(L"StaticText1", StaticText1)},
                     {Published(L"FormCreate", this, &TUpdaterForm::FormCreate),
                      Published(L"FormClose", this, &TUpdaterForm::FormClose),
                      Published(L"FormDestroy", this, &TUpdaterForm::FormDestroy),
                      Published(L"TrayIcon1Click", this, &TUpdaterForm::TrayIcon1Click),
                      Published(L"TrayIcon1MouseMove", this, &TUpdaterForm::TrayIcon1MouseMove)});
}

TUpdaterForm::~TUpdaterForm()
{
    SystemButtons = TSystemButtons();
    DragArea = TDragAndDropArea();
    DownloaderThread.reset();
}

void TUpdaterForm::FormCreate(TObject* /*sender*/)
{
    SetFormFonts(this);

    const bool dark = ProcessSettings.IsDarkTheme();
    DragArea = TDragAndDropArea(this, boost::none);
    // Made after the drag area, so that its hit test wins over the buttons.
    SystemButtons = TSystemButtons(this, sbsClose, dark ? sbkVCLStyle : sbkSystem,
                                   dark ? TSystemButtonsBorder(false, boost::none) : TSystemButtonsBorder());

    // Centre the picture in the strip left of the headline.
    Image1->SetLeft(Label1->Left() / 2 - Image1->Width() / 2);

    // Tray mode: the window is not shown at start, and the tray icon is the way to bring it up.
    if (ProcessSettings.UpdaterMinimized()) {
        Application->ShowMainForm = false;
        Application->OnMinimize = boost::bind(&TUpdaterForm::ApplicationMinimize, this, _1);
        TrayIcon1->SetVisible(true);
    }

    Label1->SetCaption(ProcessSettings.Read(L"TopText"));
    StaticText1->SetCaption(UnicodeString());

    TProxyServerInfo proxy;
    proxy.UseProxy = ProcessSettings.is_use_proxy();
    if (proxy.UseProxy) {
        proxy.Address = ProcessSettings.Read(L"ProxyAddress");
        // Raises a conversion error for a port that is not a number; the
        // download is then not started.
        proxy.Port = UnicodeString::sprintf(L"%i", ProcessSettings.Read(L"ProxyPort").ToInt());
        proxy.AuthorizationRequired = ProcessSettings.is_authorization_required();
    }
    // Credentials are read only for a proxy that needs them; otherwise they keep their default
    // values.
    if (proxy.UseProxy && proxy.AuthorizationRequired) {
        proxy.UserName = ProcessSettings.Read(L"ProxyUsername");
        proxy.Password = ProcessSettings.Read(L"ProxyPassword");
    }

    HWND window = Handle();
    // Construction starts the download. The worker posts WM_DOWNLOAD_COMPLETE to window when its
    // thread ends, and it is deleted in OnDownloadComplete, FormDestroy or the destructor,
    // whichever comes first.
    DownloaderThread.reset(new THTTPDownloaderThread(window, ProcessSettings.Read(L"FileOnWeb"),
                                                     ProcessSettings.Read(L"TargetFilePath"), proxy));
}

void TUpdaterForm::FormClose(TObject* /*sender*/, TCloseAction& /*action*/)
{
    // The window vanishes at once while the rest of the shutdown runs.
    Hide();
}

void TUpdaterForm::FormDestroy(TObject* /*sender*/)
{
    // Abort makes the fetch's stop check return true and keeps the worker from opening the address
    // in the browser; WaitFor returns once Execute has ended.
    if (DownloaderThread) {
        DownloaderThread->Abort();
        DownloaderThread->WaitFor();
        DownloaderThread.reset();
    }
    if (!DownloadCompleted) {
        // Both names are set only by the worker's end handler; until it has run, the path is empty
        // and nothing is deleted.
        const UnicodeString partial = THTTPDownloaderThread::FinalFileFolder + THTTPDownloaderThread::StoredFileName;
        if (!partial.IsEmpty() && FileExists(partial))
            DeleteFileW(partial.c_str());
    }
}

void TUpdaterForm::ApplicationMinimize(TObject* /*sender*/)
{
    Hide();
    TrayIcon1->SetVisible(true);
}

void TUpdaterForm::TrayIcon1Click(TObject* /*sender*/)
{
    // Reverses ApplicationMinimize: normal state, shown, brought to the front, tray icon hidden.
    SetWindowState(wsNormal);
    Show();
    Application->BringToFront();
    TrayIcon1->SetVisible(false);
}

void TUpdaterForm::TrayIcon1MouseMove(TObject* /*sender*/, TShiftState /*shift*/, int /*x*/, int /*y*/)
{
    // Rebuilt on each pointer move, so the hint shows the current headline and byte count.
    TrayIcon1->SetHint(Label1->Caption() + L"\n" + StaticText1->Caption());
}

void TUpdaterForm::Dispatch(TMessage& message)
{
    if (message.Msg == WM_DOWNLOAD_COMPLETE)
        OnDownloadComplete(message);
    else
        TForm::Dispatch(message);
}

void TUpdaterForm::OnDownloadComplete(TMessage& message)
{
    // The worker sends 1 whenever Execute reached its end. That includes a failed fetch whose
    // temporary file it has already deleted; the FileExists check below then leaves moved false.
    DownloadCompleted = message.WParam != 0;
    // Deleting the worker here leaves FormDestroy nothing to abort or wait for.
    DownloaderThread.reset();

    if (DownloadCompleted) {
        const UnicodeString finalName = THTTPDownloaderThread::FinalFileName;
        const UnicodeString folder = THTTPDownloaderThread::FinalFileFolder;
        const UnicodeString finalPath =
            GetUniqueFileFullPath(ChangeFileExt(ExtractFileName(finalName), UnicodeString()),
                                  ExtractFileExt(finalName), folder);
        const UnicodeString sourcePath = folder + THTTPDownloaderThread::StoredFileName;

        // The name comes from the address: it must not lead the file out of
        // the target folder. The move also counts only when the file really
        // arrived (some shells report a move of a missing file as done).
        const bool moved = IsPlainFileName(ExtractFileName(finalPath)) &&
                           SHFileOperation_SingleFile(&sourcePath, &finalPath, FO_MOVE,
                                                      FOF_SILENT | FOF_NOCONFIRMATION) &&
                           FileExists(finalPath);
        if (moved) {
            if (FileExists(sourcePath))
                DeleteFileW(sourcePath.c_str());

            // Waits RecordDelayMs while still handling window messages; the unsigned tick
            // difference stays correct when GetTickCount wraps around.
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < RecordDelayMs) {
                Application->ProcessMessages();
                Sleep(0);
            }

            if (!ProcessSettings.Read(L"RegistryKey").IsEmpty()) {
                TRegistry registry;
                UnicodeString keyPath;
                registry.SetRootKey(ExtractRegRootAndPath(ProcessSettings.Read(L"RegistryKey"), keyPath));
                registry.SetAccess(KEY_READ | KEY_WRITE);
                // OpenKey with false does not create the key, so when the key is missing nothing
                // is recorded.
                if (registry.OpenKey(keyPath, false)) {
                    registry.WriteInteger(L"Done", 0);
                    registry.WriteString(L"FinalFileName", ExtractFileName(finalPath));
                }
            }

            // The file is started only when the settings ask for it and its signature verifies;
            // otherwise it stays in the folder unstarted.
            if (ProcessSettings.AutoStartTargetFile() && IsFileSignatureTrusted(finalPath)) {
                const UnicodeString parameters =
                    ExpandCommandLineParameters(ProcessSettings.Read(L"CommandLineParameters"));
                ShellExecuteW(nullptr,             // hwnd
                              L"open",             // lpOperation
                              finalPath.c_str(),   // lpFile
                              parameters.c_str(),  // lpParameters
                              nullptr,             // lpDirectory
                              SW_SHOWNORMAL);      // nShowCmd
            }
        }
    }
    // Reached whether or not the download completed. FormDestroy then finds no worker and deletes
    // the temporary file only when DownloadCompleted is false.
    Close();
}

UnicodeString ExpandCommandLineParameters(UnicodeString const& parameters)
{
    return ExpandCommandLineParameters(parameters, Application->ExeName());
}

UnicodeString ExpandCommandLineParameters(UnicodeString const& parameters, UnicodeString const& exeName)
{
    // Without the placeholder the parameters come back unchanged and exeName is not examined.
    if (parameters.Pos(UpLevelCurDir) == 0)
        return parameters;
    const UnicodeString programFolder = ExcludeTrailingBackslash(ExtractFileDir(exeName));
    const UnicodeString upTwoLevels = IncludeTrailingBackslash(ExtractParentPath(ExtractParentPath(programFolder)));
    return StringReplace(parameters, UpLevelCurDir, upTwoLevels, rfReplaceAll);
}

bool IsFileSignatureTrusted(UnicodeString const& fileName)
{
    WINTRUST_FILE_INFO file = {};
    file.cbStruct = sizeof(file);
    file.pcwszFilePath = fileName.c_str();

    WINTRUST_DATA trust = {};
    trust.cbStruct = sizeof(trust);
    trust.dwUIChoice = WTD_UI_NONE;
    // No revocation lookup is made during the check.
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &file;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE),  // hwnd: no user interface
                                       &action,                                  // pgActionID
                                       &trust);                                  // pWVTData
    // The close call releases the state that the verify call kept in trust; it runs whatever the
    // verification returned.
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    // Any other result, such as for an unsigned or altered file, counts as not trusted.
    return result == ERROR_SUCCESS;
}

bool IsPlainFileName(UnicodeString const& name)
{
    // Pos is 1-based and returns 0 when absent, so any separator or colon rejects the name.
    if (name.Pos(L"\\") || name.Pos(L"/") || name.Pos(L":"))
        return false;
    // Accepts at the first character that is neither dot nor blank: setup.exe passes at s. Names
    // like ".." and " . ", and the empty name, reach the end and are rejected.
    for (int i = 1; i <= name.Length(); ++i)
        if (name[i] != L'.' && name[i] != L' ')
            return true;
    return false;
}
