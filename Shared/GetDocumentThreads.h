// Fetch threads: one document fetch on a thread of its own. The document is
// downloaded into a fresh temporary file and then moved to its final name;
// progress and the outcome are reported on the main thread.
//
// Which thread runs what:
// - The main thread constructs the threads (the class library starts them on
//   the main thread's next message-loop turn, after construction), runs
//   Progress inside the synchronised call that the thread waits in, runs the
//   termination handlers (OnFinish, and the list variant's removal from its
//   list) and WaitFinish.
// - The thread runs Execute: the fetch with its stop checks (IsAborted, and
//   through it StopCheck) and the replace-and-move step.
// - Shared: the terminate flag (atomic, in TThread); Succeeded and Aborted,
//   written by the thread and read on the main thread once it has ended (in
//   the termination handler or after WaitFinish); the thread list, only
//   through its own lock; the file at FileName, through Lock when the caller
//   gives one. The other members are set at construction and only read after.
#pragma once

#include <boost/function.hpp>
#include <boost/scoped_ptr.hpp>

#include "GetDocumentFromURLUnit.h"
#include "ProxyServerInfo.h"
#include "SyncObjs.h"
#include "Threads.h"
#include "UnicodeString.h"

class TGetDocumentThread : public TThread {
public:
    // The thread starts, at normal priority, once construction has finished.
    // An empty fileName fetches the document and discards it. lock (may be
    // null, not owned) serialises the replace-and-move step with other holders.
    TGetDocumentThread(const UnicodeString& url, const UnicodeString& fileName, boost::function1<void, bool> onFinish,
                       const TProxyServerInfo& proxyInfo, boost::function0<bool> stopCheck,
                       boost::function<void (int, long long)> progress, bool addRandomParameter,
                       bool freeOnTerminate, TCriticalSection* lock);
    ~TGetDocumentThread() override;

    // The fetch's stop check: the terminate flag, else StopCheck when set.
    bool IsAborted() const;
    // Main thread: waits for the end of the thread while the application's
    // messages (and with them the thread's synchronised calls) keep being
    // served; true when the thread ended with exit code 1 (moved, or fetched
    // with an empty FileName, and not stopped). It waits on a handle of its
    // own, so a thread that frees itself may be waited for too, provided it
    // still exists when WaitFinish is called.
    bool WaitFinish();
    // Termination handler: OnFinish(Succeeded), unless the thread was stopped.
    void OnThreadTerminate(TObject* sender);

    UnicodeString Url;
    UnicodeString FileName;
    boost::function1<void, bool> OnFinish;
    TProxyServerInfo ProxyInfo;
    boost::function0<bool> StopCheck;
    boost::function<void (int, long long)> Progress;
    bool Succeeded = false;
    bool AddRandomParameter;
    bool Aborted = false;
    TCriticalSection* Lock;

protected:
    void Execute() override;

private:
    void ForwardProgress(int percent, long long bytes);
    void MoveIntoPlace(const UnicodeString& temporaryFile);
};

// A fetch thread that is listed in the caller's thread list from its
// construction until its termination handler has run, so that the caller can
// ask it to stop (TerminateNotificationToThreads) and see whether it still
// runs (IsThreadRunning), by the class name of this class.
class TGetDocumentThread_ThreadsListSupport : public TGetDocumentThread {
public:
    // threadList must hold a list and outlive the thread's stay in it.
    TGetDocumentThread_ThreadsListSupport(const boost::scoped_ptr<TThreadList>& threadList, const UnicodeString& url,
                                          const UnicodeString& fileName, boost::function1<void, bool> onFinish,
                                          const TProxyServerInfo& proxyInfo,
                                          boost::function<void (int, long long)> progress, bool addRandomParameter,
                                          bool freeOnTerminate, TCriticalSection* lock);
    // A thread deleted before it started never runs its termination handler;
    // it leaves the list here instead of staying in it as a dangling pointer.
    ~TGetDocumentThread_ThreadsListSupport() override;

    // The StopCheck of this class: the terminate flag.
    bool StopFunc() const;
    // OnThreadTerminate, then the thread leaves the list.
    void OnThisThreadTerminate(TObject* sender);

    const boost::scoped_ptr<TThreadList>* ThreadList;

private:
    // True until the thread has left the list. After that the destructor must
    // not touch the list: its owner may already have destroyed it.
    bool Listed = false;
};
