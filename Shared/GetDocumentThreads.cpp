// Fetch threads: see GetDocumentThreads.h for which thread runs what. In this
// file Execute, IsAborted, StopFunc, ForwardProgress (up to its synchronised
// call) and MoveIntoPlace run on the thread; the constructors, the callbacks
// handed to the main thread, the termination handlers and WaitFinish run on
// the main thread. The destructors run on the main thread, or on the thread
// itself when it frees itself.
#include "GetDocumentThreads.h"

#include <windows.h>
#include <shellapi.h>

#include <boost/bind/bind.hpp>

#include "Application.h"
#include "FileFunctions.h"
#include "HandleOwner.h"
#include "SysUtils.h"

using namespace boost::placeholders;

namespace {

// Holds the caller's lock (when there is one) for one block.
class TLockInBlock {
public:
    explicit TLockInBlock(TCriticalSection* lock) : Lock(lock)
    {
        if (Lock)
            Lock->Acquire();
    }
    ~TLockInBlock()
    {
        if (Lock)
            Lock->Release();
    }
    TLockInBlock(const TLockInBlock&) = delete;
    TLockInBlock& operator=(const TLockInBlock&) = delete;

private:
    TCriticalSection* const Lock;
};

// The fetch's temporary file: created empty in the user's temporary folder,
// and deleted when the block ends unless it has been moved away. An error
// from a callback (a progress call that raises) leaves the same way, so no
// temporary file outlives the thread.
class TTemporaryFile {
public:
    TTemporaryFile() : Path(CreateUniqueFile(L"tmp", L"", GetTempDirMy())) {}
    ~TTemporaryFile()
    {
        if (FileExists(Path))
            DeleteFileW(Path.c_str());
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    const UnicodeString Path;
};

// Moves without asking, showing or reporting anything: no one may be there
// to answer.
const unsigned short SilentMoveFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;  // 0x614

// How often WaitFinish looks at the thread when nothing wakes it earlier.
const DWORD WaitFinishSliceMs = 30;

}  // namespace

TGetDocumentThread::TGetDocumentThread(const UnicodeString& url, const UnicodeString& fileName,
                                       boost::function1<void, bool> onFinish, const TProxyServerInfo& proxyInfo,
                                       boost::function0<bool> stopCheck,
                                       boost::function<void (int, long long)> progress, bool addRandomParameter,
                                       bool freeOnTerminate, TCriticalSection* lock)
    : Url(url),
      FileName(fileName),
      OnFinish(onFinish),
      ProxyInfo(proxyInfo),
      StopCheck(stopCheck),
      Progress(progress),
      AddRandomParameter(addRandomParameter),
      Lock(lock)
{
    FreeOnTerminate = freeOnTerminate;
    SetPriority(tpNormal);
    OnTerminate = boost::bind(&TGetDocumentThread::OnThreadTerminate, this, _1);
}

TGetDocumentThread::~TGetDocumentThread()
{
    // Execute uses this class's members, which go before TThread's own
    // destructor would stop the thread.
    TerminateAndWait();
}

bool TGetDocumentThread::IsAborted() const
{
    if (Terminated())
        return true;
    return StopCheck && StopCheck();
}

void TGetDocumentThread::Execute()
{
    {
        const TTemporaryFile temporary;
        Succeeded = GetDocumentFromURL(Url, temporary.Path, ProxyInfo, nullptr,
                                       boost::bind(&TGetDocumentThread::IsAborted, this),
                                       boost::bind(&TGetDocumentThread::ForwardProgress, this, _1, _2),
                                       AddRandomParameter);
        if (Succeeded && !IsAborted() && !FileName.IsEmpty())
            MoveIntoPlace(temporary.Path);
    }
    // Asked again: a stop that came after the move still counts as a stop.
    Aborted = IsAborted();
    ReturnValue = Succeeded && !Aborted ? 1 : 0;
}

void TGetDocumentThread::MoveIntoPlace(const UnicodeString& temporaryFile)
{
    const TLockInBlock locked(Lock);
    // The old file goes even when the move then fails: the caller asked for
    // the new document, not for the old one.
    if (FileExists(FileName))
        DeleteFileW(FileName.c_str());
    // A name without a folder part lives in the current folder, which exists.
    const UnicodeString folder = ExtractFileDir(FileName);
    if (!folder.IsEmpty() && !DirectoryExists(folder))
        ForceDirectories(folder);
    Succeeded = SHFileOperation_SingleFile(&temporaryFile, &FileName, FO_MOVE, SilentMoveFlags);
}

void TGetDocumentThread::ForwardProgress(int percent, long long bytes)
{
    if (Progress)
        Synchronize(boost::bind(Progress, percent, bytes));
}

bool TGetDocumentThread::WaitFinish()
{
    // A handle of our own: a thread that frees itself takes its object, and
    // the object's handle, with it while we wait.
    TKernelHandle thread;
    if (!DuplicateHandle(GetCurrentProcess(),  // hSourceProcessHandle
                         Handle(),             // hSourceHandle
                         GetCurrentProcess(),  // hTargetProcessHandle
                         thread.Receive(),     // lpTargetHandle
                         0,                    // dwDesiredAccess: ignored with DUPLICATE_SAME_ACCESS
                         FALSE,                // bInheritHandle
                         DUPLICATE_SAME_ACCESS))  // dwOptions
        return false;
    // Wakes for any message as well, so that each synchronised call of the
    // thread (a progress report, the termination handler) is served at once
    // rather than at the end of the next slice.
    const HANDLE handles[] = {thread.Get()};
    for (;;) {
        const DWORD result = MsgWaitForMultipleObjects(1,                  // nCount
                                                       handles,            // pHandles
                                                       FALSE,              // fWaitAll
                                                       WaitFinishSliceMs,  // dwMilliseconds
                                                       QS_ALLINPUT);       // dwWakeMask
        if (result == WAIT_OBJECT_0)
            break;
        // A thread we cannot wait for still runs: its exit code would read as
        // STILL_ACTIVE, which is not a success.
        if (result == WAIT_FAILED)
            return false;
        Application->ProcessMessages();
    }
    DWORD exitCode = 0;
    if (!GetExitCodeThread(thread.Get(), &exitCode))
        return false;
    return exitCode != 0;
}

void TGetDocumentThread::OnThreadTerminate(TObject*)
{
    if (!Aborted && OnFinish)
        OnFinish(Succeeded);
}

TGetDocumentThread_ThreadsListSupport::TGetDocumentThread_ThreadsListSupport(
    const boost::scoped_ptr<TThreadList>& threadList, const UnicodeString& url, const UnicodeString& fileName,
    boost::function1<void, bool> onFinish, const TProxyServerInfo& proxyInfo,
    boost::function<void (int, long long)> progress, bool addRandomParameter, bool freeOnTerminate,
    TCriticalSection* lock)
    : TGetDocumentThread(url, fileName, onFinish, proxyInfo,
                         boost::bind(&TGetDocumentThread_ThreadsListSupport::StopFunc, this), progress,
                         addRandomParameter, freeOnTerminate, lock),
      ThreadList(&threadList)
{
    // The thread starts only after this constructor, so it is listed before
    // it can end and leave the list.
    threadList->Add(this);
    Listed = true;
    OnTerminate = boost::bind(&TGetDocumentThread_ThreadsListSupport::OnThisThreadTerminate, this, _1);
}

TGetDocumentThread_ThreadsListSupport::~TGetDocumentThread_ThreadsListSupport()
{
    // Stopping here, while the object is whole, lets a running thread end
    // through OnThisThreadTerminate, which unlists it.
    TerminateAndWait();
    if (Listed)
        (*ThreadList)->Remove(this);
}

bool TGetDocumentThread_ThreadsListSupport::StopFunc() const { return Terminated(); }

void TGetDocumentThread_ThreadsListSupport::OnThisThreadTerminate(TObject* sender)
{
    OnThreadTerminate(sender);
    (*ThreadList)->Remove(this);
    Listed = false;
}
