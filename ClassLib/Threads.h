// TThread: a thread whose work is the virtual Execute, with the means to run
// code on the main thread from it; TThreadList: a list of threads with a lock.
//
// Which thread runs what:
// - The main thread (the one that ran static initialisation; MainThreadID)
//   constructs every TThread, starts it, and runs every synchronised call and
//   every OnTerminate handler. It does so from CheckSynchronize, which a
//   hidden window of the class library calls when it is woken up, so any
//   message loop on the main thread serves them (the application's loop,
//   ProcessMessages, modal dialogs), and from WaitFor, which serves them
//   directly while it waits.
// - Each TThread's own thread runs Execute, then hands OnTerminate to the main
//   thread and waits until it has run, then deletes the object when
//   FreeOnTerminate is set.
// - Shared between them: the queue of pending main-thread calls (under its own
//   lock) and the flags Terminated, FreeOnTerminate and the end-of-thread mark
//   (atomic). Fields of a derived class that Execute writes are read by the
//   main thread inside a synchronised call (the thread is blocked then) or
//   after WaitFor.
//
// Start: the constructor creates the system thread suspended and queues its
// start as a main-thread call. The main thread takes that call on its next
// turn through a message loop, WaitFor or CheckSynchronize, which comes only
// after the new-expression, the most-derived constructor included, has
// finished. That is why threads are constructed on the main thread only (a
// constructor elsewhere raises EThread: the main thread could otherwise start
// the thread while the constructor still runs), and why a thread's
// constructor must not pump messages itself.
//
// Destruction: C++ destroys a derived class's members before the base
// destructor runs, so the base destructor's stop-and-wait comes too late for
// an Execute that still uses them. A derived class whose Execute uses its own
// members calls TerminateAndWait first thing in its destructor (or its owner
// stops the thread and waits for it before deleting it).
#pragma once

#include <windows.h>

#include <atomic>
#include <exception>
#include <vector>

#include <boost/function.hpp>

#include "HandleOwner.h"
#include "Object.h"
#include "SyncObjs.h"
#include "SysUtils.h"

// Id of the main thread, taken during static initialisation.
extern const DWORD MainThreadID;

// Runs every pending synchronised call (and thread start) on the main thread;
// true when at least one ran. Does nothing on any other thread.
bool CheckSynchronize();

// A thread that cannot be created, or is created off the main thread.
class EThread : public Exception {
public:
    using Exception::Exception;
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread : public TObject {
public:
    // Creates the thread; it starts running once construction has finished.
    TThread();
    // Stops and waits for the thread (TerminateAndWait).
    ~TThread() override;

    // Only sets the terminated flag; Execute decides when to look at it.
    void Terminate();
    // Waits for the end of the thread, OnTerminate included, and returns its
    // exit code. On the main thread it serves synchronised calls and messages
    // sent from other threads while it waits. Not for FreeOnTerminate threads,
    // which may be gone by then.
    DWORD WaitFor();

    HANDLE Handle() const { return ThreadHandle.Get(); }
    DWORD ThreadID() const { return Id; }
    TThreadPriority Priority() const;
    void SetPriority(TThreadPriority priority);
    // The exception that escaped Execute (or OnTerminate), empty when none did.
    std::exception_ptr FatalException() const { return Fatal; }

    // The system's millisecond tick, 32 bits, wrapping after about 49 days.
    static DWORD GetTickCount() { return ::GetTickCount(); }

    // Delete the object on its own thread after OnTerminate has run.
    std::atomic<bool> FreeOnTerminate{false};
    // Runs on the main thread after Execute has returned, on every way out of
    // it; the sender is the thread. Set it before the thread starts.
    TNotifyEvent OnTerminate;

protected:
    virtual void Execute() = 0;
    bool Terminated() const { return TerminatedFlag; }
    // Sets the terminated flag of a running thread and waits for its end,
    // OnTerminate included (WaitFor); a thread that has not started yet ends
    // without running Execute. Does nothing once the thread has ended or when
    // called on the thread itself.
    void TerminateAndWait();
    // Runs method on the main thread and blocks until it has run there; an
    // exception it raises is raised again here. On the main thread it just
    // runs method.
    void Synchronize(const boost::function<void ()>& method);

    // The thread's exit code, taken when the thread ends (after OnTerminate).
    DWORD ReturnValue = 0;

private:
    friend class TMainThreadQueue;
    // A call waiting in the main thread's queue.
    struct TMainThreadCall {
        boost::function<void ()> Method;
        bool Done = false;
        std::exception_ptr Error;
    };

    static unsigned __stdcall ThreadProcedure(void* parameter);
    DWORD Run();

    TKernelHandle ThreadHandle;
    DWORD Id = 0;
    TMainThreadCall StartCall;
    bool Cancelled = false;  // destroyed before it started; written before the resume
    std::atomic<bool> TerminatedFlag{false};
    std::atomic<bool> Finished{false};
    std::exception_ptr Fatal;
};

// A list of threads with its own lock. LockList gives the list itself, to be
// used until UnlockList; Add and Remove take the lock for one change.
class TThreadList {
public:
    typedef std::vector<TThread*> TList;

    TThreadList() = default;
    TThreadList(const TThreadList&) = delete;
    TThreadList& operator=(const TThreadList&) = delete;

    TList& LockList();
    void UnlockList();
    void Add(TThread* thread);
    // Removes the first occurrence; a thread that is not listed is ignored.
    void Remove(TThread* thread);

private:
    TCriticalSection Lock;
    TList Items;
};
