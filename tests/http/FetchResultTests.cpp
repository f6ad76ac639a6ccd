// The fetch against real local servers: results, what is left in the file,
// and the progress calls, for each kind of response and on both transports.
#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>

#include "HttpTestSupport.h"
#include "TestSupport.h"

using namespace httptest;

namespace {

// The proxy transport's progress rule: -1/-1 once before the first read when
// the size is unknown; for a known, non-zero size a call whenever the
// truncated percentage changes (0 never counts as a change); 100 and the
// total at the end of a complete body. announced: -1 when no size is sent.
void ExpectProxyProgress(const TProgressCalls& calls, long long announced, long long total, bool complete)
{
    if (announced < 0) {
        EXPECT_EQ(calls, (TProgressCalls{{-1, -1}, {100, total}}));
        return;
    }
    if (announced == 0) {
        EXPECT_EQ(calls, (TProgressCalls{{100, total}}));
        return;
    }
    TProgressCalls changes = calls;
    if (complete) {
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), std::make_pair(100, total)) << "the end of the body";
        changes.pop_back();
    }
    int lastPercent = 0;
    long long lastBytes = 0;
    for (const auto& call : changes) {
        EXPECT_EQ(call.first, static_cast<int>(call.second * 100.0 / announced)) << "at " << call.second;
        EXPECT_NE(call.first, lastPercent) << "only changes are reported";
        EXPECT_GT(call.second, lastBytes);
        lastPercent = call.first;
        lastBytes = call.second;
    }
    // The last block's percentage is reported too (so a body of exactly the
    // announced size reports 100 twice).
    const int finalPercent = static_cast<int>(total * 100.0 / announced);
    if (finalPercent != 0) {
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back(), std::make_pair(finalPercent, total));
    }
}

}  // namespace

TEST(ProxyTransport, ResultsFileAndProgressByResponse)
{
    struct Case {
        const wchar_t* path;
        long long announced;  // -1: no Content-Length
        bool result;
        size_t received;  // pattern bytes left in the file (all of them when complete)
        bool complete;    // the body reached its end
    };
    const Case cases[] = {
        {L"/file/5000", 5000, true, 5000, true},
        {L"/file/300000", 300000, true, 300000, true},
        {L"/file/2048", 2048, true, 2048, true},
        {L"/nolength/5000", -1, true, 5000, true},
        {L"/nolength/0", -1, true, 0, true},
        {L"/zerolength", 0, true, 0, true},
        // Fewer bytes than announced is a broken transfer, not a document.
        {L"/shorter/5000/3000", 5000, false, 3000, false},
        {L"/cut/5000/3000", 5000, false, 3000, false},
    };
    testsupport::TTempFolder folder;
    for (TServer origin : {srvHttp, srvHttps}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(ToUtf8(Origin(origin) + c.path));
            const TFetchRun run = RunFetch(folder.Path(), Origin(origin) + c.path + L"/" + UniqueToken(),
                                           TransportRecord(trProxy));
            EXPECT_EQ(run.Result, c.result);
            if (c.complete) {
                EXPECT_EQ(run.Content, Pattern(0, c.received));
            } else {
                // What arrived before the break, and nothing else.
                EXPECT_LE(run.Content.size(), c.received);
                EXPECT_EQ(run.Content, Pattern(0, run.Content.size()));
            }
            ExpectProxyProgress(run.Calls, c.announced, static_cast<long long>(run.Content.size()), c.complete);
        }
    }
}

TEST(ProxyTransport, BodyLongerThanAnnounced)
{
    // Whatever the platform reads beyond the announced size is kept, and the
    // percentages then go beyond 100.
    testsupport::TTempFolder folder;
    for (TServer origin : {srvHttp, srvHttps}) {
        SCOPED_TRACE(ToUtf8(Origin(origin)));
        const TFetchRun run = RunFetch(folder.Path(), Origin(origin) + L"/longer/5000/1000/" + UniqueToken(),
                                       TransportRecord(trProxy));
        EXPECT_TRUE(run.Result);
        ASSERT_GE(run.Content.size(), 5000u);
        EXPECT_EQ(run.Content, Pattern(0, run.Content.size()));
        ExpectProxyProgress(run.Calls, 5000, static_cast<long long>(run.Content.size()), true);
    }
}

TEST(ProxyTransport, FailuresAndWhatTheyLeave)
{
    testsupport::TTempFolder folder;
    struct Case {
        const char* name;
        UnicodeString url;
        TProxyServerInfo proxy;
    };
    TProxyServerInfo closedProxy = TransportRecord(trProxy);
    closedProxy.Port = IntToStr(Port(srvClosed));
    TProxyServerInfo wrongPassword = TransportRecord(trProxy);
    wrongPassword.Password = L"wrong";
    // Each leaves the emptied file and reports no progress.
    const Case cases[] = {
        {"error status from the origin", Origin(srvHttp) + L"/status/404", TransportRecord(trProxy)},
        {"error status over https", Origin(srvHttps) + L"/status/500", TransportRecord(trProxy)},
        {"credentials refused (407)", Origin(srvHttp) + L"/file/100", wrongPassword},
        {"no proxy at the port", Origin(srvHttp) + L"/file/100", closedProxy},
        {"certificate from an unknown CA", Origin(srvUntrustedHttps) + L"/file/100", TransportRecord(trProxy)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFetchRun run = RunFetch(folder.Path(), c.url + L"/" + UniqueToken(), c.proxy);
        EXPECT_FALSE(run.Result);
        EXPECT_EQ(run.Content, "");
        EXPECT_TRUE(run.Calls.empty());
    }
}

TEST(ProxyTransport, FileThatCannotBeOpenedIsLeftAlone)
{
    testsupport::TTempFolder folder;
    const UnicodeString token = UniqueToken();
    const UnicodeString fileName = folder / L"missing-folder\\" + token;
    TStopSwitch stop;
    EXPECT_FALSE(GetDocumentFromURL(Origin(srvHttp) + L"/file/100/" + token, fileName, TransportRecord(trProxy),
                                    nullptr, boost::bind(&TStopSwitch::IsSet, &stop), TDownloadProgress(), false));
    EXPECT_EQ(FileContent(fileName), Missing);
    EXPECT_EQ(stop.Polls, 0);
    EXPECT_TRUE(LoggedRequests("proxy", token).empty());
}

TEST(ProxyTransport, ExistingFileIsTruncatedFirst)
{
    testsupport::TTempFolder folder;
    const UnicodeString fileName = folder / L"existing.bin";
    testsupport::WriteFileBytes(fileName, std::string(10000, 'x'));
    TProxyServerInfo wrongPassword = TransportRecord(trProxy);
    wrongPassword.Password = L"wrong";
    EXPECT_FALSE(GetDocumentFromURL(Origin(srvHttp) + L"/file/100/" + UniqueToken(), fileName, wrongPassword, nullptr,
                                    TAbortMethod(), TDownloadProgress(), false));
    EXPECT_EQ(FileContent(fileName), "");
    EXPECT_TRUE(GetDocumentFromURL(Origin(srvHttp) + L"/file/100/" + UniqueToken(), fileName, TransportRecord(trProxy),
                                   nullptr, TAbortMethod(), TDownloadProgress(), false));
    EXPECT_EQ(FileContent(fileName), Pattern(0, 100));
}

TEST(DirectTransport, ResultsAndFile)
{
    // The moniker decides how it reports; the fetch passes its result on and
    // ends its progress with 100 at the end of the data.
    struct Case {
        const wchar_t* path;
        size_t size;
    };
    const Case cases[] = {
        {L"/file/5000", 5000},
        {L"/file/300000", 300000},
        {L"/nolength/5000", 5000},
        {L"/zerolength", 0},
    };
    testsupport::TTempFolder folder;
    for (TServer origin : {srvHttp, srvHttps}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(ToUtf8(Origin(origin) + c.path));
            const TFetchRun run =
                RunFetch(folder.Path(), Origin(origin) + c.path + L"/" + UniqueToken(), TransportRecord(trDirect));
            EXPECT_TRUE(run.Result);
            EXPECT_EQ(run.Content, Pattern(0, c.size));
            ASSERT_FALSE(run.Calls.empty());
            EXPECT_EQ(run.Calls.back().first, 100);
            EXPECT_GT(run.Polls, 0) << "the stop check is asked along the way";
        }
    }
}

// (How the moniker treats a connection reset mid-body varies from run to run
// under Wine, so that case is only pinned on the proxy transport.)
TEST(DirectTransport, Failures)
{
    testsupport::TTempFolder folder;
    struct Case {
        const char* name;
        UnicodeString url;
    };
    const Case cases[] = {
        {"certificate from an unknown CA", Origin(srvUntrustedHttps) + L"/file/100"},
        {"nothing listens", UnicodeString::sprintf(L"http://127.0.0.1:%i/file/100", Port(srvClosed))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFetchRun run = RunFetch(folder.Path(), c.url + L"/" + UniqueToken(), TransportRecord(trDirect));
        EXPECT_FALSE(run.Result);
    }
}
