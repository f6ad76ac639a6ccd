// Threads: see Threads.h for which thread runs what. In this file the queue
// of main-thread calls is filled by any thread (Post, under its lock) and
// emptied only by the main thread (RunPending); a worker that posted a call
// sleeps on the queue's condition variable until the main thread marks the
// call done.
#include "Threads.h"
#include "UtilityWindow.h"

#include <process.h>

#include <algorithm>
#include <deque>

const DWORD MainThreadID = GetCurrentThreadId();

class TMainThreadQueue {
public:
    using TCall = TThread::TMainThreadCall;

    TMainThreadQueue()
        : Signal(CreateEventW(nullptr,    // lpEventAttributes
                              FALSE,      // bManualReset: each wake-up serves the whole queue
                              FALSE,      // bInitialState
                              nullptr))   // lpName
    {
        InitializeCriticalSection(&Lock);
        InitializeConditionVariable(&CallDone);

        Window = CreateUtilityWindow(WindowClassName, WindowProc, HWND_MESSAGE);
    }

    // Any thread: queues the call and wakes the main thread both ways, through
    // its message queue (any message loop) and through Signal (WaitFor).
    void Post(TCall* call)
    {
        EnterCriticalSection(&Lock);
        Pending.push_back(call);
        LeaveCriticalSection(&Lock);
        SetEvent(Signal.Get());
        PostMessageW(Window, WakeUpMessage, 0, 0);
    }

    // Takes the call out of the queue; false when it was not waiting there.
    bool Withdraw(TCall* call)
    {
        EnterCriticalSection(&Lock);
        const auto position = std::find(Pending.begin(), Pending.end(), call);
        const bool found = position != Pending.end();
        if (found)
            Pending.erase(position);
        LeaveCriticalSection(&Lock);
        return found;
    }

    // Any thread but the main one: sleeps until the main thread has run the call.
    void WaitDone(const TCall* call)
    {
        EnterCriticalSection(&Lock);
        while (!call->Done)
            SleepConditionVariableCS(&CallDone, &Lock, INFINITE);
        LeaveCriticalSection(&Lock);
    }

    // Main thread. A call is taken out before it runs, so a call that pumps
    // messages (a dialog, a nested WaitFor) lets the next ones run meanwhile.
    bool RunPending()
    {
        bool ran = false;
        for (;;) {
            EnterCriticalSection(&Lock);
            if (Pending.empty()) {
                LeaveCriticalSection(&Lock);
                return ran;
            }
            TCall* call = Pending.front();
            Pending.pop_front();
            LeaveCriticalSection(&Lock);

            try {
                call->Method();
            } catch (...) {
                call->Error = std::current_exception();
            }
            // The waiter may free the call as soon as Done is set: it is not
            // touched after the lock is left.
            EnterCriticalSection(&Lock);
            call->Done = true;
            LeaveCriticalSection(&Lock);
            WakeAllConditionVariable(&CallDone);
            ran = true;
        }
    }

    HANDLE SignalHandle() const { return Signal.Get(); }

private:
    static constexpr wchar_t WindowClassName[] = L"TThread.MainThreadCalls";
    static constexpr UINT WakeUpMessage = WM_USER + 1;

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WakeUpMessage) {
            CheckSynchronize();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    CRITICAL_SECTION Lock;
    CONDITION_VARIABLE CallDone;
    std::deque<TCall*> Pending;
    TKernelHandle Signal;
    HWND Window = nullptr;
};

namespace {
// Made during static initialisation, on the main thread, which then owns the
// window. Never destroyed: threads that still run while the process exits
// may post to it until the very end.
TMainThreadQueue* const Queue = new TMainThreadQueue;
}  // namespace

bool CheckSynchronize()
{
    if (GetCurrentThreadId() != MainThreadID)
        return false;
    return Queue->RunPending();
}

TThread::TThread()
{
    if (GetCurrentThreadId() != MainThreadID)
        throw EThread(L"A thread can only be created on the main thread.");
    unsigned id = 0;
    ThreadHandle.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr,          // security
                                                               0,                // stack_size: default
                                                               ThreadProcedure,  // start_address
                                                               this,             // arglist
                                                               CREATE_SUSPENDED, // initflag
                                                               &id)));           // thrdaddr
    if (!ThreadHandle)
        throw EThread(L"Thread creation error: " + SysErrorMessage(GetLastError()));
    Id = id;
    StartCall.Method = [this] { ResumeThread(ThreadHandle.Get()); };
    Queue->Post(&StartCall);
}

TThread::~TThread()
{
    TerminateAndWait();
    // The main thread marks the start done only after it has resumed the
    // thread, so a thread that ends quickly may get here first; off the main
    // thread, wait for that mark before the call's memory goes.
    if (!Cancelled && GetCurrentThreadId() != MainThreadID)
        Queue->WaitDone(&StartCall);
}

void TThread::TerminateAndWait()
{
    if (Finished)
        return;
    if (Queue->Withdraw(&StartCall)) {
        Cancelled = true;
        ResumeThread(ThreadHandle.Get());
        WaitForSingleObject(ThreadHandle.Get(), INFINITE);
        Finished = true;
        return;
    }
    if (GetCurrentThreadId() == Id)
        return;
    Terminate();
    WaitFor();
}

unsigned __stdcall TThread::ThreadProcedure(void* parameter)
{
    return static_cast<TThread*>(parameter)->Run();
}

DWORD TThread::Run()
{
    if (Cancelled)
        return 0;
    // An error must not end the process: it is kept for the owner.
    try {
        Execute();
    } catch (...) {
        Fatal = std::current_exception();
    }
    if (OnTerminate) {
        try {
            Synchronize([this] { OnTerminate(this); });
        } catch (...) {
            if (!Fatal)
                Fatal = std::current_exception();
        }
    }
    const DWORD exitCode = ReturnValue;
    const bool freeOnTerminate = FreeOnTerminate;
    Finished = true;
    if (freeOnTerminate)
        delete this;
    return exitCode;
}

void TThread::Terminate()
{
    TerminatedFlag = true;
}

DWORD TThread::WaitFor()
{
    const HANDLE thread = Handle();
    if (GetCurrentThreadId() == MainThreadID) {
        const HANDLE handles[] = {thread, Queue->SignalHandle()};
        for (;;) {
            const DWORD result = MsgWaitForMultipleObjects(2,              // nCount
                                                           handles,        // pHandles
                                                           FALSE,          // fWaitAll
                                                           INFINITE,       // dwMilliseconds
                                                           QS_SENDMESSAGE);// dwWakeMask
            if (result == WAIT_OBJECT_0 + 1) {
                CheckSynchronize();
            } else if (result == WAIT_OBJECT_0 + 2) {
                // Peeking delivers the messages other threads send to this
                // thread's windows; a sender blocked on us could not end otherwise.
                MSG message;
                PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
            } else {
                break;  // the thread has ended, or the wait itself failed
            }
        }
    } else {
        WaitForSingleObject(thread, INFINITE);
    }
    DWORD exitCode = 0;
    GetExitCodeThread(thread, &exitCode);
    return exitCode;
}

void TThread::Synchronize(const boost::function<void ()>& method)
{
    if (GetCurrentThreadId() == MainThreadID) {
        method();
        return;
    }
    TMainThreadCall call;
    call.Method = method;
    Queue->Post(&call);
    Queue->WaitDone(&call);
    if (call.Error)
        std::rethrow_exception(call.Error);
}

namespace {
const int SystemPriorities[] = {
    THREAD_PRIORITY_IDLE,         // tpIdle
    THREAD_PRIORITY_LOWEST,       // tpLowest
    THREAD_PRIORITY_BELOW_NORMAL, // tpLower
    THREAD_PRIORITY_NORMAL,       // tpNormal
    THREAD_PRIORITY_ABOVE_NORMAL, // tpHigher
    THREAD_PRIORITY_HIGHEST,      // tpHighest
    THREAD_PRIORITY_TIME_CRITICAL,// tpTimeCritical
};
}  // namespace

TThreadPriority TThread::Priority() const
{
    const int system = GetThreadPriority(Handle());
    const int* const found = std::find(std::begin(SystemPriorities), std::end(SystemPriorities), system);
    return found == std::end(SystemPriorities) ? tpNormal
                                               : static_cast<TThreadPriority>(found - std::begin(SystemPriorities));
}

void TThread::SetPriority(TThreadPriority priority)
{
    SetThreadPriority(Handle(), SystemPriorities[priority]);
}

TThreadList::TList& TThreadList::LockList()
{
    Lock.Acquire();
    return Items;
}

void TThreadList::UnlockList()
{
    Lock.Release();
}

void TThreadList::Add(TThread* thread)
{
    Lock.Acquire();
    Items.push_back(thread);
    Lock.Release();
}

void TThreadList::Remove(TThread* thread)
{
    Lock.Acquire();
    const auto position = std::find(Items.begin(), Items.end(), thread);
    if (position != Items.end())
        Items.erase(position);
    Lock.Release();
}
