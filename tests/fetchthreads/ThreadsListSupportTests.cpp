// The listed fetch thread: in its list from construction until its
// termination handler has run, stopped through the list by its class name,
// and never left behind in the list when its owner deletes it.
#include <gtest/gtest.h>

#include <boost/ref.hpp>
#include <boost/scoped_ptr.hpp>

#include <algorithm>
#include <vector>

#include "FetchThreadSupport.h"
#include "GetDocumentThreads.h"
#include "HttpTestSupport.h"
#include "ThreadTermination.h"

using namespace httptest;
using namespace fetchthreadtests;

namespace {

typedef FetchThreadTest FetchThreadList;

// The name the listed thread reports; the stop cases compare against it.
const wchar_t* const ClassName = L"TGetDocumentThread_ThreadsListSupport";
const TDownloadProgress NoProgress;
const std::vector<bool> NoFinish;

// Searches the items while holding the list's lock, and releases the lock before returning.
bool Listed(const boost::scoped_ptr<TThreadList>& list, const TThread* thread)
{
    const TThreadList::TList& items = list->LockList();
    const bool found = std::find(items.begin(), items.end(), thread) != items.end();
    list->UnlockList();
    return found;
}

size_t ListSize(const boost::scoped_ptr<TThreadList>& list)
{
    // The size is read while the list is locked, and UnlockList pairs with that LockList.
    const size_t size = list->LockList().size();
    list->UnlockList();
    return size;
}

// A slow body (48 KB in 2 KB blocks, 20 ms apart), so a stop lands mid-way.
UnicodeString SlowAddress(const UnicodeString& token) { return Origin(srvHttp) + L"/slow/49152/2048/20/" + token; }

}  // namespace

// Run once for an owned thread and once for a thread that frees itself. Each time the thread must
// be listed right after construction, still listed while OnFinish runs, and gone from the list
// afterwards.
TEST_F(FetchThreadList, ListedFromConstructionUntilItsHandlerRan)
{
    for (bool freeOnTerminate : {false, true}) {
        SCOPED_TRACE(freeOnTerminate ? "frees itself" : "owned");
        boost::scoped_ptr<TThreadList> list(new TThreadList);
        const UnicodeString fileName = Targets / (UniqueToken() + L".bin");
        TGetDocumentThread_ThreadsListSupport* thread = nullptr;
        std::vector<bool> finish;
        bool listedWhenFinishing = false;
        boost::function1<void, bool> onFinish = [&](bool succeeded) {
            finish.push_back(succeeded);
            // Sampled inside OnFinish, so a true value shows the list entry outlives the finish
            // callback.
            listedWhenFinishing = Listed(list, thread);
        };
        thread = new TGetDocumentThread_ThreadsListSupport(list, Origin(srvHttp) + L"/file/5000/" + UniqueToken(),
                                                           fileName, onFinish, TransportRecord(trDirect), NoProgress,
                                                           false, freeOnTerminate, nullptr);
        EXPECT_EQ(thread->ClassName(), ClassName);
        EXPECT_TRUE(Listed(list, thread));
        EXPECT_TRUE(IsThreadRunning(ClassName, list.get()));
        if (freeOnTerminate) {
            // A self-freeing thread must not be waited on after it may have freed itself, so the
            // test pumps messages until the list is empty.
            EXPECT_TRUE(PumpUntil([&] { return ListSize(list) == 0; }));
        } else {
            // For an owned thread the list is already empty when WaitFinish returns, and the test
            // must delete the thread itself.
            EXPECT_TRUE(thread->WaitFinish());
            EXPECT_EQ(ListSize(list), 0u);
            delete thread;
        }
        EXPECT_FALSE(IsThreadRunning(ClassName, list.get()));
        EXPECT_EQ(finish, std::vector<bool>{true});
        EXPECT_TRUE(listedWhenFinishing) << "left the list before OnFinish ran";
        EXPECT_EQ(FileContent(fileName), Pattern(0, 5000));
        EXPECT_EQ(Temp.Files(), std::vector<UnicodeString>());
    }
}

// Sends the stop notification through the list from inside the first progress call that carries
// data. Only the matching name or the empty name stops the thread; a stopped thread reports
// nothing and leaves no file.
TEST_F(FetchThreadList, StoppedThroughTheListByItsClassName)
{
    struct Case {
        const wchar_t* className;
        bool stops;
    };
    // The lower-case spelling shows the match is case-sensitive, and the base class's name shows
    // that only the thread's own class name matches.
    const Case cases[] = {
        {ClassName, true},
        {L"", true},  // every listed thread
        {L"tgetdocumentthread_threadslistsupport", false},
        {L"TGetDocumentThread", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.className));
        boost::scoped_ptr<TThreadList> list(new TThreadList);
        const UnicodeString fileName = Targets / (UniqueToken() + L".bin");
        bool asked = false;
        bool notified = false;
        bool runningAfterwards = false;
        // Asked at the first received data, while the thread waits for this call.
        TDownloadProgress progress = [&](int, long long bytes) {
            // Only the first call with data acts, so each case sends at most one notification.
            if (asked || bytes <= 0)
                return;
            asked = true;
            notified = TerminateNotificationToThreads(list, c.className);
            // Checked while the thread still waits for this call, so it must still be listed
            // whether or not it was told to stop.
            runningAfterwards = IsThreadRunning(ClassName, list.get());
        };
        TFinishRecorder finish;
        TGetDocumentThread_ThreadsListSupport thread(list, SlowAddress(UniqueToken()), fileName, boost::ref(finish),
                                                     TransportRecord(trProxy), progress, false, false, nullptr);
        // A stopped thread gives false; one that was not stopped fetches all 49152 bytes and gives
        // true.
        EXPECT_EQ(thread.WaitFinish(), !c.stops);

        EXPECT_TRUE(asked);
        EXPECT_EQ(notified, c.stops);
        // Asked to stop or not, it counts as running until it has left the list.
        EXPECT_TRUE(runningAfterwards);
        EXPECT_EQ(thread.Aborted, c.stops);
        EXPECT_EQ(ExitCode(thread), c.stops ? 0u : 1u);
        EXPECT_EQ(finish.Calls, c.stops ? NoFinish : std::vector<bool>{true});
        EXPECT_EQ(FileContent(fileName), c.stops ? Missing : Pattern(0, 49152));
        EXPECT_EQ(ListSize(list), 0u);
        EXPECT_FALSE(IsThreadRunning(ClassName, list.get()));
        EXPECT_EQ(Temp.Files(), std::vector<UnicodeString>());
    }
}

TEST_F(FetchThreadList, OwnerDeletesTheThread)
{
    // The owner deletes the thread either before the fetch began or once data has arrived. In both
    // cases the list must end empty, with no OnFinish call and no file.
    for (bool started : {false, true}) {
        SCOPED_TRACE(started ? "during the fetch" : "before it started");
        boost::scoped_ptr<TThreadList> list(new TThreadList);
        const UnicodeString token = UniqueToken();
        const UnicodeString fileName = Targets / (token + L".bin");
        bool dataArrived = false;
        TDownloadProgress progress = [&](int, long long bytes) { dataArrived = dataArrived || bytes > 0; };
        TFinishRecorder finish;
        auto* thread = new TGetDocumentThread_ThreadsListSupport(list, SlowAddress(token), fileName,
                                                                 boost::ref(finish), TransportRecord(trProxy),
                                                                 progress, false, false, nullptr);
        if (started) {
            // dataArrived is set by a progress call, which shows the slow transfer is under way
            // when the delete comes.
            EXPECT_TRUE(PumpUntil([&] { return dataArrived; }));
        }
        delete thread;

        // Gone from the list either way: through its termination handler when
        // it ran, through its destructor when it never started.
        EXPECT_EQ(ListSize(list), 0u);
        EXPECT_FALSE(IsThreadRunning(ClassName, list.get()));
        EXPECT_EQ(finish.Calls, NoFinish);
        EXPECT_EQ(FileContent(fileName), Missing);
        // The token ties the logged requests to this case, so a count of 0 shows no request was
        // sent when the thread was deleted before it started.
        EXPECT_EQ(LoggedRequests("proxy", token).size(), started ? 1u : 0u);
        EXPECT_EQ(Temp.Files(), std::vector<UnicodeString>());
    }
}
