// Stopping listed threads, the outcome-keeping thread base and its scope
// guard, and closing the program on a named event.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Application.h"
#include "Forms.h"
#include "ThreadTermination.h"
#include "ThreadTestSupport.h"


namespace {

// A listed thread of a class other than TCorrectTerminatedCheckThread, in the
// manner of the fetch threads: it is listed from its construction until its
// end-of-thread handler has run, and runs until asked to stop.
class TListedWorker : public TThread {
public:
    // Listed from construction; the handler removes it when the thread ends.
    explicit TListedWorker(boost::scoped_ptr<TThreadList>& list) : List(list)
    {
        List->Add(this);
        OnTerminate = [this](TObject*) { List->Remove(this); };
    }
    ~TListedWorker() override
    {
        // Removes itself again after stopping, so the list never keeps a pointer to a destroyed
        // worker whether or not the handler ran.
        TerminateAndWait();
        List->Remove(this);
    }
    bool StopRequested() const { return Terminated(); }

protected:
    void Execute() override
    {
        while (!Terminated())
            Sleep(2);
    }

private:
    // A reference to the holder, which must outlive the worker.
    boost::scoped_ptr<TThreadList>& List;
};

// Named like the fetch threads' list variant; the anonymous namespace keeps
// it apart from the real class, and the class name ignores namespaces.
class TGetDocumentThread_ThreadsListSupport : public TListedWorker {
public:
    using TListedWorker::TListedWorker;
};

// Runs until asked to stop, or not at all, and reports what its case says.
class TCheckedWorker : public TCorrectTerminatedCheckThread {
public:
    TCheckedWorker(boost::scoped_ptr<TThreadList>* list, bool runUntilStopped, boost::optional<bool> report)
        : TCorrectTerminatedCheckThread(list, false), RunUntilStopped(runUntilStopped), Report(report)
    {
    }
    ~TCheckedWorker() override { TerminateAndWait(); }

    bool GetOutcome() const { return Outcome; }
    // Outcome as DoExecute begins; the outcome test expects this to match whether Terminate was
    // called beforehand.
    bool OutcomeDuringWork = true;
    int OnThreadTerminateRuns = 0;
    bool ListedWhenTerminateRan = true;
    // Lets the tests check which thread ran the end-of-thread handler.
    DWORD OnThreadTerminateThread = 0;

protected:
    void DoExecute(boost::optional<bool>& outcome) override
    {
        OutcomeDuringWork = Outcome;
        // Leaves as soon as stopping is requested, or at once when it should not run.
        while (RunUntilStopped && !IsSetTerminated())
            Sleep(2);
        // boost::none leaves the outcome to the base class.
        outcome = Report;
    }
    void OnThreadTerminate() override
    {
        ++OnThreadTerminateRuns;
        OnThreadTerminateThread = GetCurrentThreadId();
        // No list was given, so there is no membership to check.
        if (!ThreadList)
            return;
        TThreadList::TList& items = (*ThreadList)->LockList();
        // Records whether the thread was still listed while its handler ran.
        ListedWhenTerminateRan = std::find(items.begin(), items.end(), this) != items.end();
        (*ThreadList)->UnlockList();
    }

private:
    bool RunUntilStopped;
    boost::optional<bool> Report;
};

std::vector<TThread*> Listed(boost::scoped_ptr<TThreadList>& list)
{
    // Copies the items under the lock, then releases it, so the caller gets a snapshot.
    const std::vector<TThread*> items = list->LockList();
    list->UnlockList();
    return items;
}

}  // namespace

TEST(TerminateNotificationToThreads, StopsTheListedThreadsOfTheNamedClass)
{
    // Indexes into the threads array and into each case's stopped vector.
    enum { workerA1, workerA2, fetchThread, threadCount };
    struct Case {
        const wchar_t* className;
        bool throughHolder;
        bool expected;
        std::vector<bool> stopped;  // by index above
    };
    // An empty name stops every listed thread; otherwise the class name must match exactly and
    // case-sensitively, so neither a base class nor a prefix matches.
    const Case cases[] = {
        {L"", false, true, {true, true, true}},
        {L"", true, true, {true, true, true}},
        {L"TListedWorker", false, true, {true, true, false}},
        {L"TGetDocumentThread_ThreadsListSupport", true, true, {false, false, true}},
        {L"TGetDocumentThread_ThreadsListSupport", false, true, {false, false, true}},
        {L"tgetdocumentthread_threadslistsupport", false, false, {false, false, false}},
        {L"TGETDOCUMENTTHREAD_THREADSLISTSUPPORT", true, false, {false, false, false}},
        {L"TThread", false, false, {false, false, false}},
        {L"TListed", false, false, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.className) + (c.throughHolder ? " (holder)" : " (list)"));
        boost::scoped_ptr<TThreadList> list(new TThreadList);
        std::unique_ptr<TListedWorker> threads[threadCount] = {
            std::unique_ptr<TListedWorker>(new TListedWorker(list)),
            std::unique_ptr<TListedWorker>(new TListedWorker(list)),
            std::unique_ptr<TListedWorker>(new TGetDocumentThread_ThreadsListSupport(list)),
        };
        // Both overloads, taking the holder or the raw list, must behave the same.
        const bool result = c.throughHolder ? TerminateNotificationToThreads(list, c.className)
                                            : TerminateNotificationToThreads(list.get(), c.className);
        EXPECT_EQ(result, c.expected);
        for (int i = 0; i < threadCount; ++i)
            EXPECT_EQ(threads[i]->StopRequested(), c.stopped[i]) << "thread " << i;
        // Nobody waited: every thread is still listed.
        EXPECT_EQ(Listed(list).size(), size_t(threadCount));
    }

    boost::scoped_ptr<TThreadList> empty(new TThreadList);
    // An empty list gives false even for the match-all name.
    EXPECT_FALSE(TerminateNotificationToThreads(empty, L""));
    EXPECT_FALSE(TerminateNotificationToThreads(empty.get(), L"TListedWorker"));
}

TEST(TerminateNotificationToThreads, StopsOnlyThreadsThatAreListedAndGiven)
{
    boost::scoped_ptr<TThreadList> list(new TThreadList);
    boost::scoped_ptr<TThreadList> otherList(new TThreadList);
    TListedWorker listedOnly(list);
    TListedWorker listedAndGiven(list);
    TListedWorker givenOnly(otherList);

    // A thread given but not listed is not stopped, and an empty selection gives false.
    EXPECT_FALSE(TerminateNotificationToThreads(list.get(), std::vector<TThread*>{&givenOnly}));
    EXPECT_FALSE(TerminateNotificationToThreads(list.get(), std::vector<TThread*>{}));
    EXPECT_FALSE(givenOnly.StopRequested());

    // True because at least one given thread was also listed.
    EXPECT_TRUE(TerminateNotificationToThreads(list.get(), std::vector<TThread*>{&givenOnly, &listedAndGiven}));
    EXPECT_TRUE(listedAndGiven.StopRequested());
    EXPECT_FALSE(listedOnly.StopRequested());
    EXPECT_FALSE(givenOnly.StopRequested());
}

TEST(IsThreadRunning, CheckedThreadsStopCountingWhenAskedOthersWhenUnlisted)
{
    boost::scoped_ptr<TThreadList> list(new TThreadList);
    TCheckedWorker checked1(&list, true, boost::none);
    TCheckedWorker checked2(&list, true, boost::none);
    TGetDocumentThread_ThreadsListSupport fetch(list);
    const UnicodeString checkedName = L"TCheckedWorker";
    const UnicodeString fetchName = L"TGetDocumentThread_ThreadsListSupport";

    // Class names match exactly; an empty or lower-case name finds nothing.
    EXPECT_TRUE(IsThreadRunning(checkedName, list.get()));
    EXPECT_TRUE(IsThreadRunning(fetchName, list.get()));
    EXPECT_FALSE(IsThreadRunning(L"", list.get()));
    EXPECT_FALSE(IsThreadRunning(L"tcheckedworker", list.get()));

    checked1.Terminate();
    // One checked thread still running keeps the answer true.
    EXPECT_TRUE(IsThreadRunning(checkedName, list.get()));
    checked2.Terminate();
    // Both are still listed (their handlers need the main thread), yet asked to stop.
    EXPECT_EQ(Listed(list).size(), 3u);
    // Checked threads stop counting once asked to stop, even while still listed.
    EXPECT_FALSE(IsThreadRunning(checkedName, list.get()));

    fetch.Terminate();
    // Other classes count until they leave the list.
    EXPECT_TRUE(IsThreadRunning(fetchName, list.get()));
    // Waiting lets its handler run and remove it from the list.
    fetch.WaitFor();
    EXPECT_FALSE(IsThreadRunning(fetchName, list.get()));
}

TEST(TCorrectTerminatedCheckThread, OutcomeFollowsTheReportOrElseTheTerminateFlag)
{
    struct Case {
        const char* name;
        bool stopped;
        boost::optional<bool> report;
        bool expected;
    };
    // A reported value always wins; with nothing reported the outcome equals whether Terminate was
    // called.
    const Case cases[] = {
        {"nothing reported, asked to stop", true, boost::none, true},
        {"nothing reported, not asked", false, boost::none, false},
        {"false reported, asked to stop", true, false, false},
        {"false reported, not asked", false, false, false},
        {"true reported, asked to stop", true, true, true},
        {"true reported, not asked", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boost::scoped_ptr<TThreadList> list(new TThreadList);
        TCheckedWorker thread(&list, c.stopped, c.report);
        // The outcome starts as true before any work runs.
        EXPECT_TRUE(thread.GetOutcome()) << "before Execute starts";
        EXPECT_EQ(Listed(list), std::vector<TThread*>{&thread});
        if (c.stopped)
            thread.Terminate();
        thread.WaitFor();

        EXPECT_EQ(thread.GetOutcome(), c.expected);
        EXPECT_EQ(thread.OutcomeDuringWork, c.stopped) << "the flag as the work began";
        EXPECT_TRUE(Listed(list).empty());
        // The handler runs once, on the main thread, after the thread has left the list.
        EXPECT_EQ(thread.OnThreadTerminateRuns, 1);
        EXPECT_FALSE(thread.ListedWhenTerminateRan);
        EXPECT_EQ(thread.OnThreadTerminateThread, MainThreadID);
    }
}

TEST(TCorrectTerminatedCheckThread, WithoutAListAndWhenItNeverStarted)
{
    // No list: nothing to register with or leave.
    TCheckedWorker unlisted(nullptr, false, true);
    unlisted.WaitFor();
    EXPECT_TRUE(unlisted.GetOutcome());
    EXPECT_EQ(unlisted.OnThreadTerminateRuns, 1);

    // Deleted before it started: it leaves the list all the same.
    boost::scoped_ptr<TThreadList> list(new TThreadList);
    // Construction registers it; destruction must unregister it even though it never ran.
    delete new TCheckedWorker(&list, false, boost::none);
    EXPECT_TRUE(Listed(list).empty());
}

TEST(TBoolValueSynchronizeInBlock, SetsTheTargetAtBothEndsUnlessForgotten)
{
    struct Case {
        const char* name;
        bool withTarget;
        boost::optional<bool> setAndForget;
        bool sourceAtStart;
        bool sourceAtEnd;
        bool expectedAtStart;
        bool expectedAtEnd;
        int expectedSourceCalls;
    };
    // E.g. "true set and forgotten": the source gives false at the start, SetAndForget(true)
    // writes true, and the guard skips its end call, so one source call and a final value of true.
    const Case cases[] = {
        {"nothing set", true, boost::none, true, false, true, false, 2},
        {"nothing set, source steady", true, boost::none, false, false, false, false, 2},
        {"true set and forgotten", true, true, false, false, false, true, 1},
        {"false set and forgotten", true, false, true, true, true, false, 1},
        {"no target", false, boost::none, true, true, false, false, 0},
        {"no target, set and forget", false, true, true, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        bool value = false;
        bool atStart = false;
        // The first call returns the start value, every later call the end value.
        const auto source = [&] { return ++calls == 1 ? c.sourceAtStart : c.sourceAtEnd; };
        {
            // The guard writes the source's value into the target when constructed and again when
            // destroyed; without a target the source is never called.
            TBoolValueSynchronizeInBlock guard(c.withTarget ? &value : nullptr, source);
            atStart = value;
            if (c.setAndForget)
                guard.SetAndForget(*c.setAndForget);
        }
        EXPECT_EQ(atStart, c.expectedAtStart);
        EXPECT_EQ(value, c.expectedAtEnd);
        EXPECT_EQ(calls, c.expectedSourceCalls);
    }
}

// A main form that counts the close requests reaching it instead of closing.
class TCloseCountingForm : public TForm {
public:
    using TForm::TForm;
    int CloseRequests = 0;
    // WM_CLOSE is counted and swallowed, so the form stays open and requests can be counted.
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == WM_CLOSE)
            ++CloseRequests;
        else
            TForm::Dispatch(message);
    }
};

class CloseProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flag is global, so it is reset at both ends to keep tests apart.
        ApplicationSilentClose = false;
        Application->CreateForm(MainForm);
        // Asking for the handle makes sure the form has a window before close messages are posted
        // to it.
        MainForm->Handle();
    }
    void TearDown() override
    {
        if (MainForm)
            MainForm->Free();
        ApplicationSilentClose = false;
    }
    // Close requests that reached the main form so far.
    int CloseRequests()
    {
        // Posted close requests are delivered only when messages are processed.
        Application->ProcessMessages();
        return MainForm ? MainForm->CloseRequests : 0;
    }
    static UnicodeString UniqueEventName()
    {
        static int counter = 0;
        // The process id separates concurrent runs; the counter separates tests within one run.
        return UnicodeString::sprintf(L"UpdaterTests.Close.%lu.%i", GetCurrentProcessId(), ++counter);
    }

    TCloseCountingForm* MainForm = nullptr;
};

TEST_F(CloseProgram, SignalledEventClosesTheMainFormSilently)
{
    const UnicodeString name = UniqueEventName();
    TCloseProgramWaiting watcher(name);
    // Another process would do just this.
    TKernelHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    ASSERT_TRUE(event);
    ASSERT_TRUE(SetEvent(event.Get()));
    // The watcher ends after acting on the event, so the flag and the close request are in place.
    watcher.WaitFor();
    EXPECT_TRUE(ApplicationSilentClose);
    EXPECT_EQ(CloseRequests(), 1);
}

TEST_F(CloseProgram, WatcherAskedToStopClosesNothing)
{
    struct Case {
        const char* name;
        UnicodeString eventName;
    };
    const Case cases[] = {
        {"event never signalled", UniqueEventName()},
        {"event could not be created", L"UpdaterTests\\no such namespace\\close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCloseProgramWaiting watcher(c.eventName);
        CheckSynchronize();  // starts it
        // Still running after 300 ms shows it waits for Terminate instead of ending on its own.
        ASSERT_EQ(WaitForSingleObject(watcher.Handle(), 300), DWORD(WAIT_TIMEOUT)) << "the watcher ended by itself";
        watcher.Terminate();
        watcher.WaitFor();
        EXPECT_FALSE(ApplicationSilentClose);
        EXPECT_EQ(CloseRequests(), 0);
    }
}

TEST_F(CloseProgram, CloseApplicationSilentlyAsksTheMainFormToClose)
{
    CloseApplicationSilently();
    EXPECT_TRUE(ApplicationSilentClose);
    EXPECT_EQ(CloseRequests(), 1);

    // Without a main form there is nothing to ask.
    MainForm->Free();
    MainForm = nullptr;
    // Must return quietly when no main form exists.
    CloseApplicationSilently();
    EXPECT_EQ(Application->MainForm(), nullptr);
}
