// TThread, TThreadList and TCriticalSection on real threads.
//
// The tests run on the main thread; the workers touch shared test state only
// inside synchronised calls or through atomics, and failures seen on a worker
// are counted there and asserted here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include "Application.h"
#include "SyncObjs.h"
#include "ThreadTestSupport.h"
#include "Threads.h"

using threadtests::PumpUntil;
using threadtests::TLambdaThread;
using threadtests::TRecordingWindow;

// tpNormal must be the fourth enumerator, after three lower levels; the Priority test's list
// relies on that order.
static_assert(tpNormal == 3, "the normal priority is the fourth level");

TEST(Thread, SynchronizeRunsOnTheMainThreadWhileTheWorkerWaits)
{
    // Every expectation below compares against MainThreadID, so this test must itself run on that
    // thread.
    ASSERT_EQ(GetCurrentThreadId(), MainThreadID);
    std::vector<DWORD> runOn;           // main thread only
    int notBlocked = 0;                  // worker only, read after WaitFor
    UnicodeString errorSeenByWorker;     // worker only, read after WaitFor
    TLambdaThread thread([&](TLambdaThread& self) {
        for (int i = 0; i < 5; ++i) {
            bool ran = false;
            // Each call records the thread it runs on, which must be the main thread, and ends by
            // setting ran.
            self.Synchronize([&] {
                runOn.push_back(GetCurrentThreadId());
                Sleep(20);  // the worker must still be waiting when this ends
                ran = true;
            });
            // ran is set as the call's last step, so false here means Synchronize returned before
            // the main thread had finished the call.
            if (!ran)
                ++notBlocked;
        }
        try {
            // The exception raised inside the call on the main thread is carried back and raised
            // again on the worker, which catches it with its message intact.
            self.Synchronize([] { throw Exception(L"raised on the main thread"); });
        } catch (const Exception& error) {
            errorSeenByWorker = error.Message;
        }
    });
    // WaitFor must serve the worker's pending synchronised calls while it waits, or the worker and
    // the main thread would each wait for the other.
    thread.WaitFor();

    EXPECT_EQ(runOn, std::vector<DWORD>(5, MainThreadID));
    EXPECT_EQ(notBlocked, 0);
    EXPECT_EQ(errorSeenByWorker, UnicodeString(L"raised on the main thread"));
    // The error was caught inside Execute, so nothing escaped to be kept as the fatal exception.
    EXPECT_FALSE(thread.FatalException());

    // Called on the main thread itself, the method just runs.
    bool ranDirectly = false;
    thread.Synchronize([&] { ranDirectly = true; });
    EXPECT_TRUE(ranDirectly);
}

// The main thread may wait for a worker in several ways; each must keep
// serving the worker's synchronised calls and its end-of-thread handler.
TEST(Thread, EveryWayOfWaitingServesSynchronisedCallsAndOnTerminate)
{
    // Each style gets a fresh thread and must end with all 100 calls served and OnTerminate run
    // once, on the main thread, after Execute.
    enum TWaitStyle { wsWaitFor, wsMessageLoop, wsHandleWaitWithProcessMessages };
    struct Case {
        const char* name;
        TWaitStyle style;
    };
    const Case cases[] = {
        {"WaitFor", wsWaitFor},
        {"the application's message loop", wsMessageLoop},
        {"30 ms waits on the handle with ProcessMessages between", wsHandleWaitWithProcessMessages},
    };
    const int Calls = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int served = 0;                  // main thread only
        // Atomic because the worker writes it and the main thread reads it inside OnTerminate.
        std::atomic<bool> executeEnded{false};
        int onTerminateRuns = 0;
        // -1 shows that OnTerminate never ran.
        int servedWhenTerminated = -1;
        bool endedBeforeOnTerminate = false;
        DWORD onTerminateThread = 0;
        TObject* sender = nullptr;

        TLambdaThread thread([&](TLambdaThread& self) {
            for (int i = 0; i < Calls; ++i)
                self.Synchronize([&] { ++served; });
            // 7 becomes the thread's exit code, which every way of waiting must report.
            self.SetReturnValue(7);
            executeEnded = true;
        });
        // Set straight after construction; the thread only starts on the main thread's next turn,
        // so the handler is in place before Execute runs.
        thread.OnTerminate = [&](TObject* s) {
            ++onTerminateRuns;
            servedWhenTerminated = served;
            // True only if Execute had already returned when the handler was called.
            endedBeforeOnTerminate = executeEnded;
            onTerminateThread = GetCurrentThreadId();
            sender = s;
        };

        DWORD exitCode = 0;
        switch (c.style) {
        case wsWaitFor:
            exitCode = thread.WaitFor();
            break;
        case wsMessageLoop: {
            // A 10-second thread timer bounds the loop, so a thread that is never served fails the
            // assertion below instead of hanging.
            const UINT_PTR guard = SetTimer(nullptr, 0, 10000, nullptr);
            MSG message;
            // Stops as soon as OnTerminate has run; GetMessageW returns 0 on WM_QUIT and -1 on
            // error, and both also end the loop.
            while (onTerminateRuns == 0 && GetMessageW(&message, nullptr, 0, 0) > 0) {
                if (message.message == WM_TIMER && message.wParam == guard)
                    break;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            KillTimer(nullptr, guard);
            ASSERT_EQ(onTerminateRuns, 1) << "the message loop did not serve the thread";
            // The loop gives no exit code, so WaitFor still collects it.
            exitCode = thread.WaitFor();
            break;
        }
        case wsHandleWaitWithProcessMessages:
            // Each 30 ms timeout lets ProcessMessages serve the queued calls and OnTerminate; the
            // checks below need OnTerminate to have run before the handle is signalled.
            while (WaitForSingleObject(thread.Handle(), 30) == WAIT_TIMEOUT)
                Application->ProcessMessages();
            // WaitFor is never called in this style, so the exit code is read from the handle.
            ASSERT_TRUE(GetExitCodeThread(thread.Handle(), &exitCode));
            break;
        }

        EXPECT_EQ(served, Calls);
        EXPECT_EQ(onTerminateRuns, 1);
        // OnTerminate saw all 100 increments, so it ran after the last synchronised call.
        EXPECT_EQ(servedWhenTerminated, Calls);
        EXPECT_TRUE(endedBeforeOnTerminate);
        EXPECT_EQ(onTerminateThread, MainThreadID);
        // The sender passed to OnTerminate is the thread object itself.
        EXPECT_EQ(sender, &thread);
        EXPECT_EQ(exitCode, 7u);
    }
}

// A worker that sends a message to a main-thread window while the main thread
// waits for it must not dead-lock: WaitFor delivers sent messages.
TEST(Thread, WaitForDeliversMessagesSentByTheWorker)
{
    TRecordingWindow window;
    const HWND target = window.Handle();
    // Only the handle is captured; SendMessageW blocks the worker until the window procedure on
    // the main thread has handled each message.
    TLambdaThread thread([target](TLambdaThread&) {
        for (int i = 0; i < 3; ++i)
            SendMessageW(target, WM_APP + 5, 0, 0);
    });
    thread.WaitFor();
    // All three messages arrive in order, each delivered while the main thread was inside WaitFor.
    EXPECT_EQ(window.Received(), std::vector<UINT>(3, WM_APP + 5));
}

namespace {
// Sets its field in the constructor body only after a pause; a thread that
// started before the constructor had finished would read 0 (or call a pure
// virtual Execute).
class TSlowlyConstructedThread : public TThread {
public:
    // The body runs after TThread's constructor; the pause gives a thread that started too early
    // time to read Prepared as 0.
    TSlowlyConstructedThread()
    {
        Sleep(300);
        Prepared = 42;
    }
    ~TSlowlyConstructedThread() override { TerminateAndWait(); }

protected:
    // The value read becomes the exit code, so a result of 42 shows Execute ran after Prepared was
    // set.
    void Execute() override { ReturnValue = Prepared; }

private:
    DWORD Prepared = 0;
};

// Throws once TLambdaThread is fully built, so its destructor runs during unwinding while the
// thread has not yet started.
class TThrowingConstructorThread : public TLambdaThread {
public:
    explicit TThrowingConstructorThread(std::function<void (TLambdaThread&)> work) : TLambdaThread(std::move(work))
    {
        throw EConvertError(L"bad argument");
    }
};
}  // namespace

TEST(Thread, StartsOnlyAfterTheMostDerivedConstructorHasFinished)
{
    TSlowlyConstructedThread thread;
    // WaitFor returns the exit code, which is whatever Execute read from Prepared.
    EXPECT_EQ(thread.WaitFor(), 42u);
}

TEST(Thread, AThreadThatNeverStartedNeverRunsExecute)
{
    struct Case {
        const char* name;
        bool constructorThrows;
    };
    const Case cases[] = {
        {"deleted before the main thread turned", false},
        {"the derived constructor raised an error", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> executed{false};
        // Atomic because an Execute that did start would write it from another thread.
        const auto work = [&](TLambdaThread&) { executed = true; };
        if (c.constructorThrows)
            EXPECT_THROW(TThrowingConstructorThread{work}, EConvertError);
        else
            delete new TLambdaThread(work);
        // Nothing is left in the main thread's queue for them.
        CheckSynchronize();
        // Read only after CheckSynchronize, so a start that was still queued has had its turn.
        EXPECT_FALSE(executed);
    }
}

namespace {
// The helper thread writes these and the main thread reads them only after waiting on its handle.
struct TCreationOffMainThread {
    bool refused = false;
    bool created = false;
};

// Runs on a plain system thread, not the main one, where building a TLambdaThread must raise
// EThread before created is set.
DWORD WINAPI CreateThreadObject(void* parameter)
{
    auto* result = static_cast<TCreationOffMainThread*>(parameter);
    try {
        TLambdaThread thread([](TLambdaThread&) {});
        result->created = true;
    } catch (const EThread&) {
        result->refused = true;
    }
    return 0;
}
}  // namespace

TEST(Thread, CanOnlyBeCreatedOnTheMainThread)
{
    TCreationOffMainThread outcome;
    // Started directly with CreateThread, so no TThread is involved in creating the helper thread
    // itself.
    TKernelHandle other(CreateThread(nullptr, 0, CreateThreadObject, &outcome, 0, nullptr));
    ASSERT_TRUE(other);
    // Waiting for the helper's end orders the reads of outcome after its writes.
    WaitForSingleObject(other.Get(), INFINITE);
    EXPECT_TRUE(outcome.refused);
    EXPECT_FALSE(outcome.created);
}

TEST(Thread, ExitCodeIsTheReturnValue)
{
    // Covers zero and values spread across the DWORD range, each expected back unchanged as the
    // exit code.
    const DWORD values[] = {0, 1, 42, 0xFFFFFFFEu};
    for (const DWORD value : values) {
        SCOPED_TRACE(value);
        TLambdaThread thread([value](TLambdaThread& self) { self.SetReturnValue(value); });
        EXPECT_EQ(thread.WaitFor(), value);
        DWORD exitCode = 0;
        // The exit code read from the handle must match what WaitFor returned.
        ASSERT_TRUE(GetExitCodeThread(thread.Handle(), &exitCode));
        EXPECT_EQ(exitCode, value);
        // ThreadID must be the id the system reports for the same handle.
        EXPECT_EQ(GetThreadId(thread.Handle()), thread.ThreadID());
    }
}

TEST(Thread, AnErrorEscapingExecuteOrOnTerminateIsKeptAndTheProcessGoesOn)
{
    struct Case {
        const char* name;
        std::function<void ()> raiseInExecute;   // empty: Execute ends normally
        std::function<void ()> raiseInOnTerminate;
        std::function<bool (std::exception_ptr)> isTheError;
    };
    // Each checker raises the kept error again and accepts only its case's type with the message
    // "broken" or the value 13.
    const auto isException = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            return e.Message == L"broken";
        } catch (...) {
            return false;
        }
    };
    const auto isRuntimeError = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::runtime_error& e) {
            return std::string(e.what()) == "broken";
        } catch (...) {
            return false;
        }
    };
    const auto isInt = [](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (int e) {
            return e == 13;
        } catch (...) {
            return false;
        }
    };
    const Case cases[] = {
        {"class library error in Execute", [] { throw Exception(L"broken"); }, {}, isException},
        {"standard error in Execute", [] { throw std::runtime_error("broken"); }, {}, isRuntimeError},
        {"not an exception class", [] { throw 13; }, {}, isInt},
        {"error in OnTerminate", {}, [] { throw Exception(L"broken"); }, isException},
        {"Execute's error is kept over OnTerminate's", [] { throw 13; }, [] { throw Exception(L"broken"); },
         isInt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool onTerminateRan = false;
        TLambdaThread thread([&](TLambdaThread& self) {
            // 5 before the possible throw and 6 after it, so the exit code shows whether Execute
            // was cut short.
            self.SetReturnValue(5);
            if (c.raiseInExecute)
                c.raiseInExecute();
            self.SetReturnValue(6);
        });
        thread.OnTerminate = [&](TObject*) {
            onTerminateRan = true;
            if (c.raiseInOnTerminate)
                c.raiseInOnTerminate();
        };
        // An error in Execute leaves the 5 set before it as the exit code.
        EXPECT_EQ(thread.WaitFor(), c.raiseInExecute ? 5u : 6u);
        // OnTerminate still runs after Execute raised.
        EXPECT_TRUE(onTerminateRan);
        // The escaped error is kept on the object, not raised again, and the loop goes on to the
        // next case.
        ASSERT_TRUE(thread.FatalException());
        EXPECT_TRUE(c.isTheError(thread.FatalException()));
    }
}

TEST(Thread, FreeOnTerminateDeletesTheObjectOnItsThreadAfterOnTerminate)
{
    struct Case {
        const char* name;
        bool withOnTerminate;
    };
    const Case cases[] = {{"with OnTerminate", true}, {"without OnTerminate", false}};

    // Records its own destruction.
    class TSelfFreeingThread : public TLambdaThread {
    public:
        // The work is empty, so Execute ends at once.
        TSelfFreeingThread(std::atomic<DWORD>* destroyedOn) : TLambdaThread([](TLambdaThread&) {}), DestroyedOn(destroyedOn) {}
        // Written on whichever thread destroys the object and polled by the main thread, hence the
        // atomic.
        ~TSelfFreeingThread() override { *DestroyedOn = GetCurrentThreadId(); }

    private:
        std::atomic<DWORD>* DestroyedOn;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<DWORD> destroyedOn{0};
        bool destroyedBeforeOnTerminate = false;
        bool onTerminateRan = false;
        // Never deleted here: FreeOnTerminate hands the deletion to the thread.
        auto* thread = new TSelfFreeingThread(&destroyedOn);
        // Still before the start: that comes with the main thread's next turn.
        thread->FreeOnTerminate = true;
        if (c.withOnTerminate) {
            thread->OnTerminate = [&](TObject*) {
                onTerminateRan = true;
                // A nonzero value here would mean the object was destroyed before its own
                // OnTerminate.
                destroyedBeforeOnTerminate = destroyedOn != 0;
            };
        }
        // Pumping serves the thread's start and OnTerminate; it stops once the destructor has
        // recorded its thread.
        ASSERT_TRUE(PumpUntil([&] { return destroyedOn != 0; }));
        // The deletion happens on the worker thread, not on the main thread.
        EXPECT_NE(destroyedOn, MainThreadID);
        EXPECT_EQ(onTerminateRan, c.withOnTerminate);
        EXPECT_FALSE(destroyedBeforeOnTerminate);
    }
}

TEST(Thread, DestroyingARunningThreadStopsItAndServesItWhileWaiting)
{
    std::atomic<int> served{0};
    bool onTerminateRan = false;
    auto* thread = new TLambdaThread([&](TLambdaThread& self) {
        // Each round needs the main thread, so the worker cannot end without being served.
        while (!self.StopRequested())
            self.Synchronize([&] { ++served; });
    });
    thread->OnTerminate = [&](TObject*) { onTerminateRan = true; };
    // At least ten served calls show the worker is running and being served.
    ASSERT_TRUE(PumpUntil([&] { return served >= 10; }));
    // Nothing has asked for a stop yet; only the delete below does.
    EXPECT_FALSE(thread->StopRequested());
    // The destructor requests termination and waits, serving the worker's pending call and
    // OnTerminate meanwhile; without that the wait would never end.
    delete thread;
    // OnTerminate ran before delete returned.
    EXPECT_TRUE(onTerminateRan);
}

TEST(Thread, Priority)
{
    // Keeps running until destroyed, so its priority can be set and read back on a live thread.
    TLambdaThread thread([](TLambdaThread& self) {
        while (!self.StopRequested())
            Sleep(1);
    });
    // A new thread starts at the normal level.
    EXPECT_EQ(thread.Priority(), tpNormal);
    const TThreadPriority priorities[] = {tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical};
    for (const TThreadPriority priority : priorities) {
        SCOPED_TRACE(priority);
        thread.SetPriority(priority);
        EXPECT_EQ(thread.Priority(), priority);
    }
    // Left at normal again before the destructor stops the thread.
    thread.SetPriority(tpNormal);
}

TEST(CriticalSection, SerialisesReadModifyWriteUnderContention)
{
    TCriticalSection lock;
    int counter = 0;  // guarded by lock
    const int Threads = 4;
    const int Increments = 20000;
    std::vector<std::unique_ptr<TLambdaThread>> threads;
    for (int t = 0; t < Threads; ++t) {
        const bool enterLeave = t % 2 == 1;  // both spellings of the same lock
        threads.emplace_back(new TLambdaThread([&, enterLeave](TLambdaThread&) {
            for (int i = 0; i < Increments; ++i) {
                // Enter/Leave and Acquire/Release take the same lock, so the two kinds of thread
                // exclude each other.
                enterLeave ? lock.Enter() : lock.Acquire();
                // The read and the write are separate steps, so a lock that failed to exclude
                // would lose increments.
                const int seen = counter;
                if (i % 64 == 0)
                    SwitchToThread();  // invite the others in while the value is held
                counter = seen + 1;
                enterLeave ? lock.Leave() : lock.Release();
            }
        }));
    }
    for (auto& thread : threads)
        thread->WaitFor();
    // 4 threads times 20000 = 80000; any lost update leaves the count lower.
    EXPECT_EQ(counter, Threads * Increments);
}

TEST(ThreadList, AddAndRemoveFromManyThreadsKeepTheListConsistent)
{
    TThreadList list;
    std::atomic<int> inconsistencies{0};
    const int Threads = 4;
    const int Rounds = 2000;
    std::vector<std::unique_ptr<TLambdaThread>> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back(new TLambdaThread([&](TLambdaThread& self) {
            for (int i = 0; i < Rounds; ++i) {
                // Each round adds the thread, checks under the list lock that it appears once and
                // that the list holds no more than one entry per thread, then removes it.
                list.Add(&self);
                {
                    TThreadList::TList& items = list.LockList();
                    if (std::count(items.begin(), items.end(), &self) != 1 || items.size() > Threads)
                        ++inconsistencies;
                    list.UnlockList();
                }
                list.Remove(&self);
            }
        }));
    }
    for (auto& thread : threads)
        thread->WaitFor();
    EXPECT_EQ(inconsistencies, 0);
    // LockList hands out the list and must be paired with UnlockList, done on the next line.
    EXPECT_TRUE(list.LockList().empty());
    list.UnlockList();

    // Removing a thread that is not listed changes nothing.
    list.Add(threads[0].get());
    list.Remove(threads[1].get());
    // threads[0] stays the only entry.
    EXPECT_EQ(list.LockList(), TThreadList::TList{threads[0].get()});
    list.UnlockList();
}
