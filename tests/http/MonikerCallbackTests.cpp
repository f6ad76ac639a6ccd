// The moniker's status callback driven directly: notifications in, progress
// calls and abort answers out. No network is involved.
#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>

#include <stdexcept>
#include <vector>

#include "GetDocumentFromURLUnit.h"
#include "HttpTestSupport.h"

using namespace httptest;

namespace {

// The plain-function stop check needs state outside any object.
int abortFuncCalls = 0;
bool abortFuncAnswer = false;
// AbortFunc counts each call, so a case can tell whether the callback asked the plain function at
// all and not only what it answered.
bool AbortFunc()
{
    ++abortFuncCalls;
    return abortFuncAnswer;
}

// The four arguments of one OnProgress call, in the order OnProgress takes them.
struct TNotification {
    ULONG progress;
    ULONG maximum;
    ULONG status;
    const wchar_t* text;
};

// Short names for the statuses that the cases below expect to move the progress callback; any
// other status is expected to leave it silent.
const ULONG Begin = BINDSTATUS_BEGINDOWNLOADDATA;
const ULONG Downloading = BINDSTATUS_DOWNLOADINGDATA;
const ULONG End = BINDSTATUS_ENDDOWNLOADDATA;
// The status under which, going by the cases below, the counts come in the text argument as
// "done,total" and not in the two ULONG arguments.
const ULONG Progress64 = 56;

}  // namespace

// Each case feeds its notifications to a fresh callback and compares the exact sequence of
// (percent, bytes) calls. Percent is done*100/total, cut toward zero: 999 of 1000 gives 99, and
// 3000000000 of 4000000000 gives 75, so the product must not overflow 32 bits. Equal counts, 0 of
// 0 among them, report (-1, -1). The end status reports (100, maximum). Once a 64-bit notification
// has come, even a malformed one, equal counts report nothing, while 2 of 4 still gives (50, 2).
TEST(MonikerCallback, TranslatesNotificationsIntoProgress)
{
    struct Case {
        const char* name;
        std::vector<TNotification> notifications;
        TProgressCalls expected;
    };
    const Case cases[] = {
        {"0 of 0 means unknown", {{0, 0, Downloading, L""}}, {{-1, -1}}},
        {"equal non-zero counts mean unknown", {{500, 500, Begin, L""}}, {{-1, -1}}},
        {"a share of a known maximum", {{250, 1000, Downloading, L""}}, {{25, 250}}},
        {"repeated percentages are all passed on",
         {{250, 1000, Downloading, L""}, {251, 1000, Downloading, L""}},
         {{25, 250}, {25, 251}}},
        {"truncated toward zero", {{999, 1000, Downloading, L""}}, {{99, 999}}},
        {"no maximum, different counts", {{250, 0, Downloading, L""}}, {}},
        {"counts are unsigned 32-bit", {{3000000000u, 4000000000u, Downloading, L""}}, {{75, 3000000000LL}}},
        {"end with no maximum", {{0, 0, End, L""}}, {{100, 0}}},
        {"end reports the maximum", {{10, 5000, End, L""}}, {{100, 5000}}},
        {"64-bit counts", {{0, 0, Progress64, L"1024,4096"}}, {{25, 1024}}},
        {"64-bit counts beyond 32 bits", {{0, 0, Progress64, L"6000000000,12000000000"}}, {{50, 6000000000LL}}},
        {"64-bit empty pieces are dropped", {{0, 0, Progress64, L",1024,,4096"}}, {{25, 1024}}},
        {"64-bit total of 0", {{0, 0, Progress64, L"1024,0"}}, {}},
        {"64-bit single number", {{0, 0, Progress64, L"1024"}}, {}},
        {"64-bit text that is no number", {{0, 0, Progress64, L"a,b"}}, {}},
        {"after 64-bit counts, equal counts say nothing",
         {{0, 0, Progress64, L"1024,4096"}, {0, 0, Downloading, L""}, {7, 7, Begin, L""}, {2, 4, Downloading, L""}},
         {{25, 1024}, {50, 2}}},
        {"a malformed 64-bit notification still counts as one",
         {{0, 0, Progress64, L"x"}, {0, 0, Downloading, L""}},
         {}},
        {"other notifications are ignored",
         {{1, 1, BINDSTATUS_CONNECTING, L""}, {1, 1, BINDSTATUS_SENDINGREQUEST, L""},
          {1, 1, BINDSTATUS_MIMETYPEAVAILABLE, L"text/plain"}},
         {}},
    };
    // A new recorder and callback for each case, so what a 64-bit notification leaves behind
    // cannot carry into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProgressRecorder recorder;
        // boost::ref makes the callback call this recorder itself, so its Calls can be checked
        // afterwards; without it the callback would store and fill a copy.
        TURLDownloadToFileCallback callback(nullptr, TAbortMethod(), boost::ref(recorder));
        for (const TNotification& n : c.notifications)
            EXPECT_EQ(callback.OnProgress(n.progress, n.maximum, n.status, n.text), S_OK);
        // Compares the whole sequence, so a missing, extra or reordered call fails the case just
        // as a wrong value does.
        EXPECT_EQ(recorder.Calls, c.expected);
    }
}

// Every mix of plain function and bound method, each set or unset and answering stop or go, is
// tried on each of the three entry points that must consult them. The plain function is asked
// first; when it says stop, the method is not polled.
TEST(MonikerCallback, StopChecksCancelFromEveryNotificationThatCan)
{
    struct Case {
        bool funcSet;
        bool funcAnswer;
        bool methodSet;
        bool methodAnswer;
        HRESULT expected;
        int funcCalls;
        int methodCalls;
    };
    const Case cases[] = {
        {false, false, false, false, S_OK, 0, 0},
        {true, false, false, false, S_OK, 1, 0},
        {true, true, false, false, E_ABORT, 1, 0},
        {false, false, true, false, S_OK, 0, 1},
        {false, false, true, true, E_ABORT, 0, 1},
        {true, false, true, true, E_ABORT, 1, 1},
        // The plain function answers first; the method is then not asked.
        {true, true, true, true, E_ABORT, 1, 0},
        {true, true, true, false, E_ABORT, 1, 0},
    };
    // The three entry points expected to run the stop checks; each gets its own callback and fresh
    // counters.
    enum { onStartBinding, onProgress, getBindInfo };
    for (const Case& c : cases) {
        for (int notification : {onStartBinding, onProgress, getBindInfo}) {
            SCOPED_TRACE(testing::Message() << "func " << c.funcSet << "/" << c.funcAnswer << ", method " << c.methodSet
                                            << "/" << c.methodAnswer << ", notification " << notification);
            // The plain function's state is global, so it is reset for each case and entry point
            // before the callback is built.
            abortFuncCalls = 0;
            abortFuncAnswer = c.funcAnswer;
            TStopSwitch stop;
            // What IsSet will return; its Polls then shows how often the bound method was asked.
            stop.Set = c.methodAnswer;
            // No progress callback: the stop checks work without one.
            TURLDownloadToFileCallback callback(c.funcSet ? AbortFunc : nullptr,
                                                c.methodSet ? TAbortMethod(boost::bind(&TStopSwitch::IsSet, &stop))
                                                            : TAbortMethod(),
                                                TDownloadProgress());
            // E_FAIL is a starting value no case expects, so an entry point that was never called
            // cannot pass.
            HRESULT answer = E_FAIL;
            // Marker values: GetBindInfo must leave both flags and structure as the caller filled
            // them.
            DWORD bindFlags = 0x5A5A;
            BINDINFO bindInfo = {};
            bindInfo.cbSize = 0x77;
            switch (notification) {
            case onStartBinding: answer = callback.OnStartBinding(0, nullptr); break;
            case onProgress: answer = callback.OnProgress(10, 100, Downloading, L""); break;
            case getBindInfo:
                answer = callback.GetBindInfo(&bindFlags, &bindInfo);
                // The moniker's defaults stay: nothing is written.
                EXPECT_EQ(bindFlags, 0x5A5Au);
                EXPECT_EQ(bindInfo.cbSize, 0x77u);
                break;
            }
            EXPECT_EQ(answer, c.expected);
            EXPECT_EQ(abortFuncCalls, c.funcCalls);
            EXPECT_EQ(stop.Polls, c.methodCalls);
        }
    }
}

// Refuses every interface and leaves the out pointer as it was (the 0x1234 marker). AddRef and
// Release always answer 1. The unused notifications return E_NOTIMPL, or S_OK for OnLowResource,
// and write nothing.
TEST(MonikerCallback, FixedAnswers)
{
    TURLDownloadToFileCallback callback(nullptr, TAbortMethod(), TDownloadProgress());
    void* object = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(callback.QueryInterface(IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(callback.QueryInterface(IID_IBindStatusCallback, &object), E_NOINTERFACE);
    EXPECT_EQ(object, reinterpret_cast<void*>(0x1234));
    // No counting: the object lives on the fetch's stack.
    EXPECT_EQ(callback.AddRef(), 1u);
    EXPECT_EQ(callback.AddRef(), 1u);
    EXPECT_EQ(callback.Release(), 1u);
    EXPECT_EQ(callback.Release(), 1u);
    // Marker: GetPriority must not write through the pointer it is given.
    LONG priority = 42;
    EXPECT_EQ(callback.GetPriority(&priority), E_NOTIMPL);
    EXPECT_EQ(priority, 42);
    EXPECT_EQ(callback.OnLowResource(0), S_OK);
    EXPECT_EQ(callback.OnStopBinding(S_OK, nullptr), E_NOTIMPL);
    EXPECT_EQ(callback.OnDataAvailable(0, 0, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(callback.OnObjectAvailable(IID_IUnknown, nullptr), E_NOTIMPL);
}

// An exception from a callback must not unwind through the moniker: the
// callback cancels the transfer and hands the exception over afterwards.
TEST(MonikerCallback, ExceptionsAreHeldUntilTheTransferHasEnded)
{
    // Which callback throws, and at which entry point the first throw happens.
    struct Case {
        const char* name;
        bool throwFromProgress;
        int notification;  // 0 OnStartBinding, 1 OnProgress, 2 GetBindInfo
    };
    const Case cases[] = {
        {"progress throws", true, 1},
        {"stop check throws at the start", false, 0},
        {"stop check throws during the transfer", false, 1},
        {"stop check throws when asked for bind options", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int progressCalls = 0;
        int stopCalls = 0;
        // Counts its calls and throws only in the progress case, so that case gets past the stop
        // check to the progress call.
        TDownloadProgress progress = [&](int, long long) {
            ++progressCalls;
            if (c.throwFromProgress)
                throw std::range_error("from progress");
        };
        // Throws in each case but the progress one. There it returns false, so that OnProgress
        // goes on to the progress call.
        TAbortMethod stopCheck = [&]() -> bool {
            ++stopCalls;
            if (!c.throwFromProgress)
                throw std::range_error("from stop check");
            return false;
        };
        // No plain function, so the bound stop check is the first thing each entry point calls.
        TURLDownloadToFileCallback callback(nullptr, stopCheck, progress);
        DWORD bindFlags = 0;
        BINDINFO bindInfo = {};
        HRESULT first = S_OK;
        switch (c.notification) {
        case 0: first = callback.OnStartBinding(0, nullptr); break;
        case 1: first = callback.OnProgress(1, 10, Downloading, L""); break;
        case 2: first = callback.GetBindInfo(&bindFlags, &bindInfo); break;
        }
        // The exception is caught inside the entry point and turned into a cancel; nothing
        // propagates to the caller.
        EXPECT_EQ(first, E_ABORT);
        // Counts taken after the first throw, to show that later notifications call neither
        // callback.
        const int progressBefore = progressCalls;
        const int stopBefore = stopCalls;
        // Once an exception is held, everything cancels without calling out.
        EXPECT_EQ(callback.OnProgress(2, 10, Downloading, L""), E_ABORT);
        EXPECT_EQ(callback.OnStartBinding(0, nullptr), E_ABORT);
        EXPECT_EQ(progressCalls, progressBefore);
        EXPECT_EQ(stopCalls, stopBefore);
        // The held exception comes back with its own type, not as a generic error.
        EXPECT_THROW(callback.RethrowPendingException(), std::range_error);
        // Handed over once only.
        EXPECT_NO_THROW(callback.RethrowPendingException());
    }
}
