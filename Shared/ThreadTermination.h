// Stopping worker threads in an orderly way, and closing the program when
// another process asks for it.
//
// Which thread runs what:
// - TerminateNotificationToThreads and IsThreadRunning run on any thread;
//   they hold the list's lock for their whole scan and only set flags.
// - TCorrectTerminatedCheckThread: the constructor (registration) runs on the
//   main thread, Execute and DoExecute on the thread, OnTerminateInternal and
//   OnThreadTerminate (removal from the list) on the main thread after
//   Execute. Outcome is written by the thread and read once it has ended.
// - TCloseProgramWaiting: Execute polls its event on the thread; the close
//   itself runs on the main thread through a synchronised call.
//   ApplicationSilentClose is written on the main thread only.
#pragma once

#include <vector>

#include <boost/function.hpp>
#include <boost/noncopyable.hpp>
#include <boost/optional.hpp>
#include <boost/scoped_ptr.hpp>

#include "HandleOwner.h"
#include "Threads.h"
#include "UnicodeString.h"

// Asks every listed thread whose class name is className (exactly, case
// included; an empty name matches every thread) to stop. True when one was
// asked. Waits for none of them.
bool TerminateNotificationToThreads(TThreadList* list, const UnicodeString& className);
bool TerminateNotificationToThreads(boost::scoped_ptr<TThreadList>& list, const UnicodeString& className);
// Asks the listed threads that also occur in threads to stop; threads that are
// not listed are left alone.
bool TerminateNotificationToThreads(TThreadList* list, const std::vector<TThread*>& threads);

// True when a thread of the class className is listed and, for a
// TCorrectTerminatedCheckThread, not yet asked to stop. Threads of other
// classes count as running until they have removed themselves.
bool IsThreadRunning(const UnicodeString& className, TThreadList* list);

// Sets *Target from Source when the block starts and again when it ends,
// unless a value has been set and forgotten in between. A null Target is left
// alone and Source is not asked then.
class TBoolValueSynchronizeInBlock : boost::noncopyable {
public:
    TBoolValueSynchronizeInBlock(bool* target, const boost::function0<bool>& source);
    virtual ~TBoolValueSynchronizeInBlock();

    // Writes value to Target and keeps it there when the block ends.
    void SetAndForget(bool value);

private:
    bool* Target;
    bool Forgotten;
    boost::function0<bool> Source;
};

// A thread that registers itself in a thread list for its lifetime, lets
// outside code see whether it was asked to stop, and keeps Outcome: true
// until Execute starts, then the terminate flag, unless the work reports an
// outcome of its own.
class TCorrectTerminatedCheckThread : public TThread {
public:
    // threadList (may be null) must outlive the thread.
    TCorrectTerminatedCheckThread(boost::scoped_ptr<TThreadList>* threadList, bool freeOnTerminate);
    ~TCorrectTerminatedCheckThread() override;

    bool IsSetTerminated() const { return Terminated(); }
    void OnTerminateInternal(TObject* sender);

protected:
    void Execute() override;
#ifdef _WIN64
    // The work; it may report an outcome through outcome (empty on entry).
    virtual void DoExecute(boost::optional<bool>& outcome) = 0;
#else
    // The 32-bit build does its work in two steps, run one after the other;
    // an outcome reported by the second prevails.
    virtual void DoExecute(boost::optional<bool>& outcome);
    virtual void DoExecuteNext(boost::optional<bool>& outcome);
#endif
    // Main thread, after the thread has left its list.
    virtual void OnThreadTerminate();

    boost::scoped_ptr<TThreadList>* ThreadList;
    bool Outcome;
};

// Waits for the named event and then closes the main form. Its owner asks it
// to stop and waits for it at shutdown; it never frees itself.
class TCloseProgramWaiting : public TThread {
public:
    explicit TCloseProgramWaiting(const UnicodeString& eventName);

    void ForceToCloseApplicationInMainThread();

protected:
    void Execute() override;

private:
    TKernelHandle Event;
};

// Closes the main form from the main thread, marking the close as silent.
void CloseApplicationSilently();

// Set by the two closing operations before the main form is asked to close.
extern bool ApplicationSilentClose;
