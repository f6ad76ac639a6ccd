// The download worker of the updater.
//
// Threads: the constructor, UpdateProgressMT, Terminate (the end-of-thread
// handler), Abort and the destructor run on the main thread; Execute, the
// fetch, its progress callback and IsSetTerminated run on the worker thread.
// The progress fields are written by the worker and read by the main thread
// only inside Synchronize, while the worker waits. Aborted is written by the
// main thread and polled by the worker. The class-wide file names are written
// and read on the main thread only.
#pragma once

#include <windows.h>

#include <atomic>

#include "ProxyServerInfo.h"
#include "Threads.h"
#include "UnicodeString.h"

// Posted to the window once per worker when its thread has ended: wParam 1
// when the worker ran to its normal end, 0 otherwise; lParam 0.
const UINT WM_DOWNLOAD_COMPLETE = WM_USER + 2;

class THTTPDownloaderThread : public TThread {
public:
    // Prepares the download of address into a free temporary name in
    // targetFolder; the thread starts once construction has finished.
    THTTPDownloaderThread(HWND window, UnicodeString address, UnicodeString targetFolder,
                          TProxyServerInfo const& proxy);
    ~THTTPDownloaderThread() override;

    // The fetch's stop check: asked to terminate, or aborted by the owner.
    bool IsSetTerminated();
    // The owner's stop request; also suppresses the browser fall-back.
    void Abort();
    // Shows ProgressPercent and ReceivedBytes in the window (main thread).
    void UpdateProgressMT();
    // The end-of-thread handler (OnTerminate): publishes the file names and
    // posts WM_DOWNLOAD_COMPLETE. Not the thread's stop request.
    void Terminate(TObject* sender);
    using TThread::Terminate;

    // The file name taken from the address; the final file gets this name or a numbered variant.
    static UnicodeString FinalFileName;
    // The name part of the temporary download file.
    static UnicodeString StoredFileName;
    // The target folder with a trailing backslash.
    static UnicodeString FinalFileFolder;

protected:
    void Execute() override;

private:
    void Progress(int percent, long long bytes);
    // The fall-back after a failed download: the address in the default handler.
    void OpenUrlWithShell() const;

    HWND NotifyWindow;
    UnicodeString Url;
    UnicodeString TargetFolder;
    UnicodeString DownloadFilePath;
    UnicodeString BottomTextPart1;
    UnicodeString BottomTextPart2;
    TProxyServerInfo ProxyInfo;
    int ProgressPercent = 0;
    long long ReceivedBytes = 0;
    DWORD LastProgressTick = 0;
    bool Completed = false;
    // Atomic because two threads touch it without a lock.
    std::atomic<bool> Aborted{false};
};

// The file name of an address: what follows its last "/" (one trailing "/"
// dropped). A query stays part of the name.
UnicodeString ExtractFileNameFromUri(UnicodeString const& address);
