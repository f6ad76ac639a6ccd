// The updater's window and the completion of a download.
//
// Everything here runs on the main thread. The window owns the download
// worker; the worker reaches ProgressBar1 and StaticText1 only through its
// synchronised calls. Closing the window while the download runs stops the
// worker, waits for it (serving its synchronised calls) and removes the
// partial file.
#pragma once

#include <memory>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "UnicodeString.h"
#include "Windowhelpers.h"

class THTTPDownloaderThread;

class TUpdaterForm : public TForm {
public:
    // Published components, filled from the form resource.
    TTrayIcon* TrayIcon1 = nullptr;
    TImage* Image1 = nullptr;
    TLabel* Label1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TStaticText* StaticText1 = nullptr;

    explicit TUpdaterForm(TComponent* owner);
    ~TUpdaterForm() override;

    // Builds the window from the settings and starts the download.
    void FormCreate(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    // Stops and deletes the worker; removes a partial download.
    void FormDestroy(TObject* sender);
    // Tray mode: minimising the application sends the window to the tray.
    void ApplicationMinimize(TObject* sender);
    void TrayIcon1Click(TObject* sender);
    void TrayIcon1MouseMove(TObject* sender, TShiftState shift, int x, int y);

    // WM_DOWNLOAD_COMPLETE goes to OnDownloadComplete, everything else on.
    void Dispatch(TMessage& message) override;
    // Gives the downloaded file its final name, records it for the host,
    // starts it when asked and its signature verifies, and closes the window.
    void OnDownloadComplete(TMessage& message);

private:
    bool DownloadCompleted = false;
    std::unique_ptr<THTTPDownloaderThread> DownloaderThread;
    // The window has no system frame: these stand in for its caption.
    TDragAndDropArea DragArea;
    TSystemButtons SystemButtons;
};

// The one window, set by the application's form creation before the form's
// constructor runs.
extern TUpdaterForm* UpdaterForm;

// The parameters with every "%UP_LEVEL_CUR_DIR%" (exact case) replaced by the
// folder two levels above the running program's folder, with a trailing
// backslash. No other placeholder and no environment variable is expanded.
UnicodeString ExpandCommandLineParameters(UnicodeString const& parameters);
// The same for a given program path (ExpandCommandLineParameters passes the
// running program's).
UnicodeString ExpandCommandLineParameters(UnicodeString const& parameters, UnicodeString const& exeName);

// True when the file carries an intact Authenticode signature that the
// system's trust verification accepts (no user interface).
bool IsFileSignatureTrusted(UnicodeString const& fileName);

// True when name can only name a file directly inside a folder: not empty,
// no path separator or drive colon, and not made of dots and blanks alone
// (which the file system would read as the folder or its parent).
bool IsPlainFileName(UnicodeString const& name);
