#include "HTTPDownloaderThread.h"

#include <objbase.h>
#include <shellapi.h>

#include <boost/bind/bind.hpp>

#include "Application.h"
#include "FileFunctions.h"
#include "GetDocumentFromURLUnit.h"
#include "PathFunctions.h"
#include "SysUtils.h"
#include "UpdaterFormUnit.h"
#include "UpdaterGlobals.h"

using namespace boost::placeholders;

UnicodeString THTTPDownloaderThread::FinalFileName;
UnicodeString THTTPDownloaderThread::StoredFileName;
UnicodeString THTTPDownloaderThread::FinalFileFolder;

namespace {
// Reports closer together than this are dropped, so the window changes at
// most about ten times a second.
const DWORD ProgressIntervalMs = 100;

// Only web addresses are handed to the shell: the address comes from a file
// in the user's temporary folder, and the shell would run a program path or
// open a local document just as readily.
bool IsWebAddress(const UnicodeString& address)
{
    return address.SubString(1, 5).CompareIC(L"http:") == 0 || address.SubString(1, 6).CompareIC(L"https:") == 0;
}
}  // namespace

THTTPDownloaderThread::THTTPDownloaderThread(HWND window, UnicodeString address, UnicodeString targetFolder,
                                             TProxyServerInfo const& proxy)
    : NotifyWindow(window), Url(address), TargetFolder(targetFolder), ProxyInfo(proxy)
{
    FreeOnTerminate = false;
    SetPriority(tpNormal);
    OnTerminate = boost::bind(&THTTPDownloaderThread::Terminate, this, _1);

    UpdaterForm->ProgressBar1->SetStyle(pbstNormal);
    UpdaterForm->ProgressBar1->SetPosition(0);
    UpdaterForm->StaticText1->SetVisible(true);

    Aborted = false;
    FinalFileName = ExtractFileNameFromUri(Url);
    DownloadFilePath = GetUniqueFileFullPath(L"downloaded-file", ExtractFileExt(FinalFileName), TargetFolder);
    BottomTextPart1 = ProcessSettings.Read(L"BottomTextPart1");
    BottomTextPart2 = ProcessSettings.Read(L"BottomTextPart2");
}

THTTPDownloaderThread::~THTTPDownloaderThread()
{
    // Execute uses this object's members: stop it before they go.
    TerminateAndWait();
}

bool THTTPDownloaderThread::IsSetTerminated() { return Terminated() || Aborted; }

void THTTPDownloaderThread::Abort() { Aborted = true; }

void THTTPDownloaderThread::Execute()
{
    // The shell's handlers may be COM objects.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    struct TComScope {
        HRESULT Result;
        ~TComScope() { if (SUCCEEDED(Result)) CoUninitialize(); }
    } comScope{com};

    DeleteFileW(DownloadFilePath.c_str());
    if (TargetFolder.IsEmpty() || !ForceDirectories(TargetFolder))
        return;

    bool fetched = false;
    try {
        fetched = GetDocumentFromURL(Url, DownloadFilePath, ProxyInfo, nullptr,
                                     boost::bind(&THTTPDownloaderThread::IsSetTerminated, this),
                                     boost::bind(&THTTPDownloaderThread::Progress, this, _1, _2), true);
    } catch (...) {
        DeleteFileW(DownloadFilePath.c_str());
        if (!Aborted)
            OpenUrlWithShell();
        return;
    }
    if (!fetched) {
        DeleteFileW(DownloadFilePath.c_str());
        if (!Aborted)
            OpenUrlWithShell();
    }
    // The fetch's closing report is often dropped by the throttle.
    ProgressPercent = 100;
    Synchronize(boost::bind(&THTTPDownloaderThread::UpdateProgressMT, this));
    Completed = true;
}

void THTTPDownloaderThread::Progress(int percent, long long bytes)
{
    const DWORD tick = GetTickCount();
    if (tick - LastProgressTick <= ProgressIntervalMs)
        return;
    LastProgressTick = tick;
    ProgressPercent = percent;
    ReceivedBytes = bytes;
    Synchronize(boost::bind(&THTTPDownloaderThread::UpdateProgressMT, this));
}

void THTTPDownloaderThread::UpdateProgressMT()
{
    if (ProgressPercent == -1)
        UpdaterForm->ProgressBar1->SetStyle(pbstMarquee);
    else
        UpdaterForm->ProgressBar1->SetPosition(ProgressPercent);
    if (ReceivedBytes == -1) {
        UpdaterForm->StaticText1->SetVisible(false);
        return;
    }
    UpdaterForm->StaticText1->SetCaption(BottomTextPart1 + IntToStr(ReceivedBytes / 1024) + BottomTextPart2);
}

void THTTPDownloaderThread::Terminate(TObject* /*sender*/)
{
    StoredFileName = ExtractFileName(DownloadFilePath);
    FinalFileFolder = IncludeTrailingBackslash(TargetFolder);
    PostMessageW(NotifyWindow, WM_DOWNLOAD_COMPLETE, Completed ? 1 : 0, 0);
}

void THTTPDownloaderThread::OpenUrlWithShell() const
{
    if (!IsWebAddress(Url))
        return;
    ShellExecuteW(Application->Handle(), // hwnd
                  nullptr,               // lpOperation: the default action
                  Url.c_str(),           // lpFile
                  nullptr,               // lpParameters
                  nullptr,               // lpDirectory
                  SW_SHOWNORMAL);        // nShowCmd
}

UnicodeString ExtractFileNameFromUri(UnicodeString const& address)
{
    return ExtractLastPathPortion(StringReplace(address, L"/", L"\\", rfReplaceAll));
}
