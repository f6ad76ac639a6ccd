// Stop requests and exceptions from the fetch's callbacks, on both transports.
#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>

#include <stdexcept>

#include "HttpTestSupport.h"
#include "TestSupport.h"

using namespace httptest;

namespace {

// The plain-function stop check: says stop (or throws) from its n-th call on.
int abortFuncCalls = 0;
int abortFuncStopAt = 0;  // 0: never
bool abortFuncThrows = false;
bool AbortFunc()
{
    ++abortFuncCalls;
    if (abortFuncStopAt == 0 || abortFuncCalls < abortFuncStopAt)
        return false;
    if (abortFuncThrows)
        throw std::range_error("from the stop function");
    return true;
}

void ResetAbortFunc(int stopAt, bool throws)
{
    abortFuncCalls = 0;
    abortFuncStopAt = stopAt;
    abortFuncThrows = throws;
}

// A slow body (48 KB in 2 KB blocks, 20 ms apart), so a stop lands mid-way.
UnicodeString SlowAddress(const UnicodeString& token) { return Origin(srvHttp) + L"/slow/49152/2048/20/" + token; }

}  // namespace

TEST(FetchStop, StopBeforeTheRequestSendsNothing)
{
    struct Case {
        TTransport transport;
        bool byFunction;  // the plain function says stop, else the bound method
    };
    const Case cases[] = {{trProxy, false}, {trProxy, true}, {trDirect, false}, {trDirect, true}};
    testsupport::TTempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << TransportName(c.transport) << (c.byFunction ? " function" : " method"));
        const UnicodeString token = UniqueToken();
        const UnicodeString fileName = folder / token;
        ResetAbortFunc(c.byFunction ? 1 : 0, false);
        TStopSwitch stop;
        stop.Set = !c.byFunction;
        TProgressRecorder recorder;
        EXPECT_FALSE(GetDocumentFromURL(Origin(srvHttp) + L"/file/1000/" + token, fileName,
                                        TransportRecord(c.transport), AbortFunc,
                                        boost::bind(&TStopSwitch::IsSet, &stop), boost::ref(recorder), false));
        // When the function says stop, the method is not asked. The proxy
        // transport asks once; the moniker may ask again while it winds down,
        // and each answer is stop.
        if (c.transport == trProxy) {
            EXPECT_EQ(abortFuncCalls, 1);
            EXPECT_EQ(stop.Polls, c.byFunction ? 0 : 1);
            EXPECT_EQ(FileContent(fileName), "");
        } else {
            EXPECT_GE(abortFuncCalls, 1);
            if (c.byFunction)
                EXPECT_EQ(stop.Polls, 0);
            else
                EXPECT_EQ(stop.Polls, abortFuncCalls);
        }
        EXPECT_TRUE(recorder.Calls.empty());
        EXPECT_TRUE(LoggedRequests(c.transport == trDirect ? "origin" : "proxy", token).empty());
    }
}

TEST(FetchStop, StopDuringTheTransferTakesEffectAtTheNextPoll)
{
    for (TTransport transport : {trProxy, trDirect}) {
        SCOPED_TRACE(TransportName(transport));
        testsupport::TTempFolder folder;
        const UnicodeString fileName = folder / L"partial.bin";
        TStopSwitch stop;
        TProgressCalls calls;
        int pollsWhenStopped = 0;
        // Asks for the stop at the first report of received data.
        TDownloadProgress progress = [&](int percent, long long bytes) {
            calls.emplace_back(percent, bytes);
            if (!stop.Set && bytes > 0) {
                stop.Set = true;
                pollsWhenStopped = stop.Polls;
            }
        };
        EXPECT_FALSE(GetDocumentFromURL(SlowAddress(UniqueToken()), fileName, TransportRecord(transport), nullptr,
                                        boost::bind(&TStopSwitch::IsSet, &stop), progress, false));
        ASSERT_TRUE(stop.Set);
        ASSERT_FALSE(calls.empty());
        EXPECT_GT(calls.back().second, 0);
        EXPECT_LT(calls.back().second, 49152) << "the transfer ended early";
        if (transport == trProxy) {
            // One more poll (the one that stops), nothing read after it: the
            // block in hand is stored and nothing else.
            EXPECT_EQ(stop.Polls, pollsWhenStopped + 1);
            EXPECT_EQ(FileContent(fileName), Pattern(0, static_cast<size_t>(calls.back().second)));
        } else {
            // The very next notification is answered with the stop.
            EXPECT_GT(stop.Polls, pollsWhenStopped);
        }
    }
}

TEST(FetchStop, ExceptionsFromCallbacksLeaveWithTheFileClosed)
{
    enum TThrower { thProgress, thMethod, thFunction };
    struct Case {
        TTransport transport;
        TThrower thrower;
    };
    const Case cases[] = {
        {trProxy, thProgress},  {trProxy, thMethod},  {trProxy, thFunction},
        {trDirect, thProgress}, {trDirect, thMethod}, {trDirect, thFunction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << TransportName(c.transport) << " thrower " << c.thrower);
        testsupport::TTempFolder folder;
        const UnicodeString fileName = folder / L"partial.bin";
        // Each throws once the transfer is under way (the second stop poll).
        ResetAbortFunc(c.thrower == thFunction ? 2 : 0, true);
        int methodCalls = 0;
        TAbortMethod method = [&]() -> bool {
            if (++methodCalls == 2 && c.thrower == thMethod)
                throw std::range_error("from the stop method");
            return false;
        };
        TDownloadProgress progress = [&](int, long long) {
            if (c.thrower == thProgress)
                throw std::range_error("from progress");
        };
        EXPECT_THROW(GetDocumentFromURL(SlowAddress(UniqueToken()), fileName, TransportRecord(c.transport), AbortFunc,
                                        method, progress, false),
                     std::range_error);
        // Closed: the file can go at once.
        if (c.transport == trProxy || FileContent(fileName) != Missing) {
            EXPECT_TRUE(DeleteFileW(fileName.c_str())) << GetLastError();
        }
    }
}

TEST(ProxyTransport, BlockThatCannotBeStoredFailsTheFetch)
{
    // Wine's Z: drive reaches /dev/full, where every write fails as on a full
    // disk: the fetch gives up at the first block it cannot store instead of
    // reading the rest of the document into nowhere.
    const UnicodeString fileName = testsupport::FromUnixPath("/dev/full");
    TProgressRecorder recorder;
    EXPECT_FALSE(GetDocumentFromURL(Origin(srvHttp) + L"/file/5000/" + UniqueToken(), fileName,
                                    TransportRecord(trProxy), nullptr, TAbortMethod(), boost::ref(recorder), false));
    // It stops at the first block.
    EXPECT_EQ(recorder.Calls, (TProgressCalls{{40, 2048}}));
}
