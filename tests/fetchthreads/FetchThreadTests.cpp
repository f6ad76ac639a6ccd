// The fetch thread against the local servers: outcomes and the files they
// leave, progress on the main thread, stop requests, the shared lock, and
// threads that free themselves.
#include <gtest/gtest.h>

#include <boost/ref.hpp>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FetchThreadSupport.h"
#include "GetDocumentThreads.h"
#include "HttpTestSupport.h"
#include "SysUtils.h"

using namespace httptest;
using namespace fetchthreadtests;

namespace {

typedef FetchThreadTest FetchThread;

const boost::function0<bool> NoStopCheck;
const TDownloadProgress NoProgress;
const std::vector<bool> NoFinish;

// The proxy record of a transport whose fetch cannot reach anything: the
// direct transport then aims at a closed origin port, the proxy transport at
// a closed proxy port (an open proxy would answer with an error page, which
// the proxy transport stores like a document).
TProxyServerInfo UnreachableRecord(TTransport transport)
{
    return transport == trDirect ? TProxyServerInfo() : ProxyRecord(srvClosed, true, L"updater", ProxyPassword);
}

// The log that records a transport's requests.
const char* RequestLog(TTransport transport) { return transport == trDirect ? "origin" : "proxy"; }

// Only the system's temporary name "tmp....tmp" is expected in the folder.
bool IsFetchTemporaryName(const UnicodeString& name)
{
    return name.Length() > 7 && name.SubString(1, 3).CompareIC(L"tmp") == 0 &&
           ExtractFileExt(name).CompareIC(L".tmp") == 0;
}

// A slow body (48 KB in 2 KB blocks, 20 ms apart), so a stop lands mid-way.
const long long SlowSize = 49152;
UnicodeString SlowAddress(const UnicodeString& token) { return Origin(srvHttp) + L"/slow/49152/2048/20/" + token; }

}  // namespace

TEST_F(FetchThread, OutcomeAndTheFilesItLeaves)
{
    enum TTarget { tgNew, tgInMissingFolders, tgExisting, tgEmptyName };
    enum TContent { ctBody, ctOld, ctMissing };
    struct Case {
        const char* name;
        TTransport transport;
        TServer origin;
        bool reachable;
        TTarget target;
        bool succeeds;     // exit code 1, WaitFinish true, OnFinish(true)
        TContent content;  // left at the target (tgEmptyName: nothing to look at)
    };
    const Case cases[] = {
        {"direct, new file", trDirect, srvHttp, true, tgNew, true, ctBody},
        {"proxy, folders made", trProxy, srvHttp, true, tgInMissingFolders, true, ctBody},
        {"https, old file replaced", trDirect, srvHttps, true, tgExisting, true, ctBody},
        {"proxy, old file replaced", trProxy, srvHttp, true, tgExisting, true, ctBody},
        {"direct, empty name: fetched and discarded", trDirect, srvHttp, true, tgEmptyName, true, ctMissing},
        {"proxy, empty name: fetched and discarded", trProxy, srvHttp, true, tgEmptyName, true, ctMissing},
        {"direct, empty name, fetch fails", trDirect, srvClosed, false, tgEmptyName, false, ctMissing},
        {"direct, fetch fails: old file kept", trDirect, srvClosed, false, tgExisting, false, ctOld},
        {"proxy, fetch fails: nothing made", trProxy, srvHttp, false, tgNew, false, ctMissing},
        // No failed move: Wine's shell reports a move that fails as success
        // (Windows does not), so its false result cannot be shown here.
    };
    const size_t size = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnicodeString token = UniqueToken();
        UnicodeString fileName;
        switch (c.target) {
        case tgNew: fileName = Targets / (token + L".bin"); break;
        case tgInMissingFolders: fileName = Targets / (token + L"\\one\\two\\document.bin"); break;
        case tgExisting:
            fileName = Targets / (token + L".bin");
            testsupport::WriteFileBytes(fileName, "old");
            break;
        case tgEmptyName: break;
        }
        const UnicodeString url = Origin(c.origin) + UnicodeString::sprintf(L"/file/%i/", static_cast<int>(size)) + token;
        TFinishRecorder finish;
        TGetDocumentThread thread(url, fileName, boost::ref(finish),
                                  c.reachable ? TransportRecord(c.transport) : UnreachableRecord(c.transport),
                                  NoStopCheck, NoProgress, false, false, nullptr);
        EXPECT_EQ(thread.WaitFinish(), c.succeeds);

        EXPECT_EQ(ExitCode(thread), c.succeeds ? 1u : 0u);
        EXPECT_EQ(thread.Succeeded, c.succeeds);
        EXPECT_FALSE(thread.Aborted);
        EXPECT_EQ(finish.Calls, std::vector<bool>{c.succeeds});
        if (c.target != tgEmptyName) {
            const std::string expected =
                c.content == ctBody ? Pattern(0, size) : c.content == ctOld ? std::string("old") : Missing;
            EXPECT_EQ(FileContent(fileName), expected);
        }
        if (c.reachable) {
            EXPECT_EQ(LoggedRequests(RequestLog(c.transport), token).size(), 1u) << "the document was not fetched";
        }
        EXPECT_EQ(Temp.Files(), std::vector<UnicodeString>()) << "a temporary file was left";
    }
}

TEST_F(FetchThread, ProgressRunsOnTheMainThreadWhileTheThreadWaits)
{
    for (TTransport transport : {trProxy, trDirect}) {
        SCOPED_TRACE(TransportName(transport));
        const UnicodeString fileName = Targets / (UniqueToken() + L".bin");
        TProgressCalls calls;
        bool allOnMainThread = true;
        std::vector<UnicodeString> temporaryFiles;  // what the folder held at the first call
        bool fileStill = true;  // the temporary file did not change while a call ran
        TDownloadProgress progress = [&](int percent, long long bytes) {
            calls.emplace_back(percent, bytes);
            allOnMainThread = allOnMainThread && GetCurrentThreadId() == MainThreadID;
            const std::vector<UnicodeString> files = Temp.Files();
            if (calls.size() == 1)
                temporaryFiles = files;
            if (files.size() != 1)
                return;
            // Were the thread not waiting for this call, it would go on
            // storing blocks meanwhile.
            const UnicodeString path = Temp.Path() + L"\\" + files[0];
            const long long before = FileSize(path);
            Sleep(50);
            fileStill = fileStill && FileSize(path) == before;
        };
        TFinishRecorder finish;
        TGetDocumentThread thread(Origin(srvHttp) + L"/file/5000/" + UniqueToken(), fileName, boost::ref(finish),
                                  TransportRecord(transport), NoStopCheck, progress, false, false, nullptr);
        EXPECT_TRUE(thread.WaitFinish());

        ASSERT_FALSE(calls.empty());
        EXPECT_TRUE(allOnMainThread);
        EXPECT_TRUE(fileStill);
        ASSERT_EQ(temporaryFiles.size(), 1u);
        EXPECT_TRUE(IsFetchTemporaryName(temporaryFiles[0])) << ToUtf8(temporaryFiles[0]);
        if (transport == trProxy)
            EXPECT_EQ(calls, (TProgressCalls{{40, 2048}, {81, 4096}, {100, 5000}, {100, 5000}}));
        else
            EXPECT_EQ(calls.back(), std::make_pair(100, 5000LL));
        EXPECT_EQ(finish.Calls, std::vector<bool>{true});
        EXPECT_EQ(FileContent(fileName), Pattern(0, 5000));
        EXPECT_EQ(Temp.Files(), std::vector<UnicodeString>());
    }
}

TEST_F(FetchThread, StopRequests)
{
    enum TStop {
        stNone,
        stCheckFalse,          // StopCheck set, always false
        stCheckTrue,           // StopCheck true from the start
        stCheckTrueOnceMoved,  // false during the fetch and before the move, true after it
        stTerminate,           // the terminate flag, set at the first received data
    };
    struct Case {
        TTransport transport;
        TStop stop;
        bool moved;
        bool succeeded;
        bool aborted;
    };
    const Case cases[] = {
        {trDirect, stNone, true, true, false},
        {trProxy, stNone, true, true, false},
        {trDirect, stCheckFalse, true, true, false},
        {trProxy, stCheckFalse, true, true, false},
        {trDirect, stCheckTrue, false, false, true},
        {trProxy, stCheckTrue, false, false, true},
        {trDirect, stCheckTrueOnceMoved, true, true, true},
        {trProxy, stCheckTrueOnceMoved, true, true, true},
        {trDirect, stTerminate, false, false, true},
        {trProxy, stTerminate, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << TransportName(c.transport) << " stop " << c.stop);
        const UnicodeString fileName = Targets / (UniqueToken() + L".bin");
        boost::function0<bool> stopCheck;
        switch (c.stop) {
        case stNone:
        case stTerminate: break;
        case stCheckFalse: stopCheck = [] { return false; }; break;
        case stCheckTrue: stopCheck = [] { return true; }; break;
        case stCheckTrueOnceMoved: stopCheck = [fileName] { return FileExists(fileName); }; break;
        }
        TGetDocumentThread* thread = nullptr;
        long long lastBytes = -1;
        TDownloadProgress progress = [&](int, long long bytes) {
            lastBytes = bytes;
            if (c.stop == stTerminate && bytes > 0)
                thread->Terminate();
        };
        TFinishRecorder finish;
        TGetDocumentThread fetch(SlowAddress(UniqueToken()), fileName, boost::ref(finish), TransportRecord(c.transport),
                                 stopCheck, progress, false, false, nullptr);
        thread = &fetch;
        const bool expectedResult = c.succeeded && !c.aborted;
        EXPECT_EQ(fetch.WaitFinish(), expectedResult);

        EXPECT_EQ(ExitCode(fetch), expectedResult ? 1u : 0u);
        EXPECT_EQ(fetch.Succeeded, c.succeeded);
        EXPECT_EQ(fetch.Aborted, c.aborted);
        // A stopped thread does not report at all.
        EXPECT_EQ(finish.Calls, c.aborted ? NoFinish : std::vector<bool>{true});
        EXPECT_EQ(FileContent(fileName), c.moved ? Pattern(0, SlowSize) : Missing);
        if (c.stop == stTerminate) {
            EXPECT_LT(lastBytes, SlowSize) << "the transfer was not stopped mid-way";
        }
        EXPECT_EQ(Temp.Files(), std::vector<UnicodeString>());
    }
}

TEST_F(FetchThread, ErrorFromProgressLeavesNoTemporaryFile)
{
    // The error reaches the thread through the synchronised call and ends
    // the fetch; the class library keeps it for the owner.
    for (TTransport transport : {trProxy, trDirect}) {
        SCOPED_TRACE(TransportName(transport));
        const UnicodeString fileName = Targets / (UniqueToken() + L".bin");
        TDownloadProgress progress = [](int, long long) { throw std::runtime_error("from progress"); };
        TFinishRecorder finish;
        TGetDocumentThread thread(SlowAddress(UniqueToken()), fileName, boost::ref(finish), TransportRecord(transport),
                                  NoStopCheck, progress, false, false, nullptr);
        EXPECT_FALSE(thread.WaitFinish());
        EXPECT_TRUE(thread.FatalException() != nullptr);
        EXPECT_EQ(ExitCode(thread), 0u);
        EXPECT_EQ(finish.Calls, std::vector<bool>{false});
        EXPECT_EQ(FileContent(fileName), Missing);
        EXPECT_EQ(Temp.Files(), std::vector<UnicodeString>());
    }
}

TEST_F(FetchThread, SharedLockKeepsReplaceAndMoveApart)
{
    // Two threads aim at one file that already exists. The test holds their
    // shared lock until both have fetched and reached the move: the old file
    // stays untouched meanwhile. Once the lock is free, one moves its file
    // into place and the other deletes it and moves its own.
    const UnicodeString fileName = Targets / L"shared.bin";
    testsupport::WriteFileBytes(fileName, "old");
    TCriticalSection lock;
    lock.Acquire();

    const size_t sizes[] = {3000, 7000};
    struct TProbe {
        std::atomic<bool> EndReported{false};  // the fetch's final progress call has run
        std::atomic<bool> AtMove{false};       // the check before the move has been asked
        TFinishRecorder Finish;
    };
    TProbe probes[2];
    std::vector<std::unique_ptr<TGetDocumentThread>> threads;
    for (int i = 0; i < 2; ++i) {
        TProbe& probe = probes[i];
        // Without a length the proxy transport reports 100 once, at the end of
        // the body; the stop check that follows is the one before the move.
        TDownloadProgress progress = [&probe](int percent, long long) {
            if (percent == 100)
                probe.EndReported = true;
        };
        boost::function0<bool> stopCheck = [&probe] {
            if (probe.EndReported)
                probe.AtMove = true;
            return false;
        };
        const UnicodeString url =
            Origin(srvHttp) + UnicodeString::sprintf(L"/nolength/%i/", static_cast<int>(sizes[i])) + UniqueToken();
        threads.emplace_back(new TGetDocumentThread(url, fileName, boost::ref(probe.Finish), TransportRecord(trProxy),
                                                    stopCheck, progress, false, false, &lock));
    }
    // No ASSERT before the release: the threads could not end while the lock is held.
    EXPECT_TRUE(PumpUntil([&] { return probes[0].AtMove && probes[1].AtMove; }));
    // Time enough for a thread that ignored the lock to replace the file.
    PumpFor(200);
    EXPECT_EQ(FileContent(fileName), "old");
    EXPECT_TRUE(IsRunning(*threads[0]));
    EXPECT_TRUE(IsRunning(*threads[1]));

    lock.Release();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(threads[i]->WaitFinish());
        EXPECT_EQ(probes[i].Finish.Calls, std::vector<bool>{true});
    }
    const std::string content = FileContent(fileName);
    EXPECT_TRUE(content == Pattern(0, sizes[0]) || content == Pattern(0, sizes[1]))
        << "not one whole document: " << content.size() << " bytes";
    EXPECT_EQ(Temp.Files(), std::vector<UnicodeString>());
}

namespace {

// Counts its destructions, to see a thread free itself.
class TCountedFetchThread : public TGetDocumentThread {
public:
    TCountedFetchThread(const UnicodeString& url, const UnicodeString& fileName, TFinishRecorder& finish,
                        std::atomic<int>& destroyed)
        : TGetDocumentThread(url, fileName, boost::ref(finish), TransportRecord(trDirect), NoStopCheck, NoProgress,
                             false, true, nullptr),
          Destroyed(destroyed)
    {
    }
    ~TCountedFetchThread() override { ++Destroyed; }

private:
    std::atomic<int>& Destroyed;
};

}  // namespace

TEST_F(FetchThread, ThreadThatFreesItself)
{
    // WaitFinish waits on a handle of its own, so it may wait for such a
    // thread as long as it is called while the thread still exists.
    for (bool waitFinish : {false, true}) {
        SCOPED_TRACE(waitFinish ? "WaitFinish" : "message loop");
        const UnicodeString fileName = Targets / (UniqueToken() + L".bin");
        TFinishRecorder finish;
        std::atomic<int> destroyed{0};
        TGetDocumentThread* thread =
            new TCountedFetchThread(Origin(srvHttp) + L"/file/5000/" + UniqueToken(), fileName, finish, destroyed);
        if (waitFinish) {
            EXPECT_TRUE(thread->WaitFinish());
        }
        ASSERT_TRUE(PumpUntil([&] { return destroyed == 1; }));
        EXPECT_EQ(finish.Calls, std::vector<bool>{true});
        EXPECT_EQ(FileContent(fileName), Pattern(0, 5000));
        EXPECT_EQ(Temp.Files(), std::vector<UnicodeString>());
    }
}
