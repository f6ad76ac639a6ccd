// Thread termination helpers: see ThreadTermination.h for which thread runs what.
#include "ThreadTermination.h"

#include <algorithm>

#include <boost/bind/bind.hpp>

#include "Application.h"

// Set only by CloseApplicationSilently and never reset here, so once a silent close has begun it
// stays true.
bool ApplicationSilentClose = false;

namespace {
// Holds a thread list's lock for one block.
class TLockedThreadList : boost::noncopyable {
public:
    // The list stays locked from construction until destruction; Items refers into the locked
    // list, which is why copying is forbidden.
    explicit TLockedThreadList(TThreadList* list) : List(list), Items(list->LockList()) {}
    ~TLockedThreadList() { List->UnlockList(); }
    const TThreadList::TList& Get() const { return Items; }

private:
    TThreadList* List;
    TThreadList::TList& Items;
};
}  // namespace

bool TerminateNotificationToThreads(TThreadList* list, const UnicodeString& className)
{
    bool found = false;
    // The lock is held for the whole scan, so the set of threads being examined cannot change
    // midway; Terminate only sets each thread's flag.
    TLockedThreadList locked(list);
    for (TThread* thread : locked.Get()) {
        if (className.IsEmpty() || className == thread->ClassName()) {
            thread->Terminate();
            found = true;
        }
    }
    return found;
}

bool TerminateNotificationToThreads(boost::scoped_ptr<TThreadList>& list, const UnicodeString& className)
{
    return TerminateNotificationToThreads(list.get(), className);
}

bool TerminateNotificationToThreads(TThreadList* list, const std::vector<TThread*>& threads)
{
    bool found = false;
    TLockedThreadList locked(list);
    for (TThread* thread : locked.Get()) {
        // One linear search of threads per listed thread; duplicates in threads are harmless
        // because each listed thread is visited once.
        if (std::find(threads.begin(), threads.end(), thread) != threads.end()) {
            thread->Terminate();
            found = true;
        }
    }
    return found;
}

bool IsThreadRunning(const UnicodeString& className, TThreadList* list)
{
    TLockedThreadList locked(list);
    for (TThread* thread : locked.Get()) {
        if (className != thread->ClassName())
            continue;
        // Only the checked kind can be ruled out by its flag; a thread of any other class counts
        // as running while it is listed.
        const auto* checked = dynamic_cast<const TCorrectTerminatedCheckThread*>(thread);
        if (checked && checked->IsSetTerminated())
            continue;
        return true;
    }
    return false;
}

TBoolValueSynchronizeInBlock::TBoolValueSynchronizeInBlock(bool* target, const boost::function0<bool>& source)
    : Target(target), Forgotten(false), Source(source)
{
    if (Target)
        *Target = Source();
}

TBoolValueSynchronizeInBlock::~TBoolValueSynchronizeInBlock()
{
    if (!Forgotten && Target)
        *Target = Source();
}

// Once forgotten, the destructor leaves Target alone; a later call overwrites it again, so the
// last reported value wins.
void TBoolValueSynchronizeInBlock::SetAndForget(bool value)
{
    if (Target) {
        *Target = value;
        Forgotten = true;
    }
}

TCorrectTerminatedCheckThread::TCorrectTerminatedCheckThread(boost::scoped_ptr<TThreadList>* threadList,
                                                             bool freeOnTerminate)
    : ThreadList(threadList), Outcome(true)
{
    FreeOnTerminate = freeOnTerminate;
    if (ThreadList)
        (*ThreadList)->Add(this);
    // Ties list removal to the end of the run, so a finished thread leaves the list on the main
    // thread.
    OnTerminate = boost::bind(&TCorrectTerminatedCheckThread::OnTerminateInternal, this, boost::placeholders::_1);
}

TCorrectTerminatedCheckThread::~TCorrectTerminatedCheckThread()
{
    // The thread is stopped and waited for before it is unlisted, so it never runs while absent
    // from its list.
    TerminateAndWait();
    // A thread that never ran (its derived constructor failed, or it was
    // deleted before it started) has no termination handler to unlist it.
    if (ThreadList)
        (*ThreadList)->Remove(this);
}

// Outcome is set to the terminate flag on entry and again on exit. With no reported outcome, a
// thread that finished undisturbed ends with false, and one asked to stop ends with true.
void TCorrectTerminatedCheckThread::Execute()
{
    TBoolValueSynchronizeInBlock outcome(&Outcome,
                                         boost::bind(&TCorrectTerminatedCheckThread::IsSetTerminated, this));
    boost::optional<bool> reported;
    DoExecute(reported);
    if (reported)
        outcome.SetAndForget(*reported);
#ifndef _WIN64
    // The second step runs even when the first reported. Its report, if any, overwrites the first;
    // otherwise the first one stands.
    boost::optional<bool> reportedNext;
    DoExecuteNext(reportedNext);
    if (reportedNext)
        outcome.SetAndForget(*reportedNext);
#endif
}

#ifndef _WIN64
void TCorrectTerminatedCheckThread::DoExecute(boost::optional<bool>&) {}
void TCorrectTerminatedCheckThread::DoExecuteNext(boost::optional<bool>&) {}
#endif

void TCorrectTerminatedCheckThread::OnTerminateInternal(TObject*)
{
    // Removal comes before the overridable hook, which therefore always sees the thread already
    // gone from the list.
    if (ThreadList)
        (*ThreadList)->Remove(this);
    OnThreadTerminate();
}

void TCorrectTerminatedCheckThread::OnThreadTerminate() {}

TCloseProgramWaiting::TCloseProgramWaiting(const UnicodeString& eventName)
    : Event(CreateEventW(nullptr,             // lpEventAttributes
                         TRUE,                // bManualReset
                         FALSE,               // bInitialState
                         eventName.c_str()))  // lpName
{
}

void TCloseProgramWaiting::Execute()
{
    // The flag is checked between waits, so a request to stop is noticed within about a quarter
    // second.
    const DWORD PollMilliseconds = 250;
    for (;;) {
        if (Terminated())
            return;
        const DWORD result = WaitForSingleObject(Event.Get(), PollMilliseconds);
        if (result == WAIT_OBJECT_0)
            break;
        // Without an event every wait fails at once; keep the polling pace
        // rather than spinning on a processor until we are told to stop.
        if (result == WAIT_FAILED)
            Sleep(PollMilliseconds);
    }
    // Runs the close on the main thread and returns only after it has been carried out there.
    Synchronize(boost::bind(&TCloseProgramWaiting::ForceToCloseApplicationInMainThread, this));
}

void TCloseProgramWaiting::ForceToCloseApplicationInMainThread()
{
    CloseApplicationSilently();
}

void CloseApplicationSilently()
{
    // The flag is set before the close request so that close handlers can tell a silent close
    // apart.
    ApplicationSilentClose = true;
    Application->CloseMainForm();
}
