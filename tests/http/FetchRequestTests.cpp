// What the fetch puts on the wire: the credentials header, the proxy string,
// the cache-defeating parameter and the address's conversion, as the local
// servers logged it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <random>

#include "HttpTestSupport.h"
#include "TestSupport.h"

using namespace httptest;

namespace {

// Narrows each UTF-16 code unit to its low byte, so é (U+00E9) becomes byte 0xE9. Tests use it to
// build the expected bytes of request lines.
std::string Latin1(const UnicodeString& text)
{
    std::string bytes;
    for (wchar_t ch : text.std())
        bytes += static_cast<char>(ch);
    return bytes;
}

// The parameter name the fetch derives from a clock reading.
std::string RandomParameter(time_t now)
{
    // The seed is the clock reading cast to unsigned, so the same second always yields the same
    // draw. That lets the test recompute the parameter for any second it brackets.
    std::mt19937 generator(static_cast<unsigned>(now));
    std::uniform_int_distribution<int> distribution(INT_MIN, INT_MAX);
    return "Value" + std::to_string(distribution(generator)) + "=0";
}

}  // namespace

TEST(ProxyTransport, CredentialsHeaderAndThe407Rule)
{
    // 185 of these, ":" and the six-character ProxyPassword make 192 bytes of credentials; one
    // more é makes 193.
    const UnicodeString e185(L'\u00e9', 185);  // one byte each in the ANSI code page (1252)
    struct Case {
        const char* name;
        TServer proxy;
        bool authorizationRequired;
        UnicodeString userName;
        UnicodeString password;
        bool result;
        // A nullptr here means the value is not compared byte for byte; the checks further down
        // decide between a length check and an absent header.
        const char* header;  // the Proxy-Authorization value logged; nullptr: none
        // When false, the proxy's log must hold no request with the token.
        bool requestSent;
    };
    const Case cases[] = {
        {"accepted credentials", srvProxy, true, L"updater", ProxyPassword, true, "Basic dXBkYXRlcjpzZWNyZXQ=", true},
        {"refused credentials give 407", srvProxy, true, L"updater", L"wrong", false, "Basic dXBkYXRlcjp3cm9uZw==",
         true},
        // Without credentials the proxy's 407 page is not taken for the document.
        {"no credentials, proxy demands them", srvProxy, false, L"updater", ProxyPassword, false, nullptr, true},
        {"credentials in the ANSI code page", srvOpenProxy, true, L"us\u00e9r", ProxyPassword, true,
         "Basic dXPpcjpzZWNyZXQ=", true},
        {"credentials not asked for are not sent", srvOpenProxy, false, L"updater", ProxyPassword, true, nullptr,
         true},
        {"192 bytes of credentials are sent", srvProxy, true, e185, ProxyPassword, true, nullptr, true},
        {"193 bytes are refused before anything is sent", srvProxy, true, e185 + L"\u00e9", ProxyPassword, false,
         nullptr, false},
    };
    // One folder serves every case; RunFetch gives each fetch its own file name.
    testsupport::TTempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnicodeString token = UniqueToken();
        const TFetchRun run = RunFetch(folder.Path(), Origin(srvHttp) + L"/file/1000/" + token,
                                       ProxyRecord(c.proxy, c.authorizationRequired, c.userName, c.password));
        EXPECT_EQ(run.Result, c.result);
        // A failed fetch must leave the file empty, not hold the proxy's error page.
        EXPECT_EQ(run.Content, c.result ? Pattern(0, 1000) : "");
        // Each proxy server writes its own log, so the lookup follows the server that the case
        // names.
        const std::vector<TLoggedRequest> requests = LoggedRequests(c.proxy == srvProxy ? "proxy" : "open-proxy", token);
        // ASSERT returns from the whole test, so a wrong count here also skips the remaining
        // cases.
        ASSERT_EQ(requests.size(), c.requestSent ? 1u : 0u);
        if (!c.requestSent)
            continue;
        const std::string* header = requests[0].Header("Proxy-Authorization");
        // The header's value is checked exactly; lookup ignores the case of the header name.
        if (c.header) {
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(*header, c.header);
        } else if (c.authorizationRequired) {
            // 192 bytes: one unbroken token of 256 characters ("\xe9\xe9\xe9" is "6enp").
            ASSERT_NE(header, nullptr);
            // 192 bytes encode to 256 base64 characters, 192 / 3 × 4, after the six characters of
            // "Basic ".
            EXPECT_EQ(header->size(), 6u + 256u);
            EXPECT_EQ(header->substr(0, 10), "Basic 6enp");
        } else {
            // A user name and password that are filled in are still not sent when the record does
            // not ask for authorization.
            EXPECT_EQ(header, nullptr);
        }
    }
}

TEST(DirectTransport, IgnoresTheProxyFields)
{
    testsupport::TTempFolder folder;
    const UnicodeString token = UniqueToken();
    // Every proxy field is filled in; only UseProxy is then switched off.
    TProxyServerInfo filled = ProxyRecord(srvProxy, true, L"updater", ProxyPassword);
    filled.UseProxy = false;
    const TFetchRun run = RunFetch(folder.Path(), Origin(srvHttp) + L"/file/1000/" + token, filled);
    EXPECT_TRUE(run.Result);
    const std::vector<TLoggedRequest> requests = LoggedRequests("origin", token);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Proxy-Authorization"), nullptr);
    // Neither proxy may see the request, which shows that the fetch went straight to the origin.
    EXPECT_TRUE(LoggedRequests("proxy", token).empty());
    EXPECT_TRUE(LoggedRequests("open-proxy", token).empty());
}

TEST(ProxyTransport, ProxyStringReachesWinINetAsItStands)
{
    // The port number as text, as the record's Port field holds it.
    const UnicodeString port = IntToStr(Port(srvOpenProxy));
    struct Case {
        const char* name;
        UnicodeString address;
        UnicodeString port;
        bool result;
    };
    const Case cases[] = {
        {"address and port", L"127.0.0.1", port, true},
        {"a host name", L"localhost", port, true},
        // WinINet's per-scheme syntax works only when nothing is put around the text.
        {"per-scheme proxy text", L"http=127.0.0.1", port, true},
        // "127.0.0.1:" names the default port, where no proxy listens.
        {"empty port", L"127.0.0.1", L"", false},
        // "127.0.0.1:<port>:" is read as a host name that does not resolve.
        {"port inside the address and an empty port", L"127.0.0.1:" + port, L"", false},
    };
    testsupport::TTempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnicodeString token = UniqueToken();
        // Address and Port are overwritten from the case; the other fields keep what ProxyRecord
        // sets.
        TProxyServerInfo proxy = ProxyRecord(srvOpenProxy);
        proxy.Address = c.address;
        proxy.Port = c.port;
        const TFetchRun run = RunFetch(folder.Path(), Origin(srvHttp) + L"/file/100/" + token, proxy);
        EXPECT_EQ(run.Result, c.result);
        EXPECT_EQ(run.Content, c.result ? Pattern(0, 100) : "");
        // A failing proxy string must not reach the open proxy at all.
        EXPECT_EQ(LoggedRequests("open-proxy", token).size(), c.result ? 1u : 0u);
    }
}

TEST(Fetch, RandomParameterDefeatsCaches)
{
    struct Case {
        TTransport transport;
        const wchar_t* query;  // already in the address
        bool addRandomParameter;
        const char* separator;  // before the parameter; nullptr: the address is unchanged
    };
    // A bare "?" already starts a query, so the parameter follows it after "&". The separator
    // column gives the character expected before the parameter.
    const Case cases[] = {
        {trDirect, L"", true, "?"},     {trDirect, L"?a=1", true, "&"},  {trDirect, L"?", true, "&"},
        {trDirect, L"?a=1", false, nullptr},
        {trProxy, L"", true, "?"},      {trProxy, L"?a=1", true, "&"},   {trProxy, L"", false, nullptr},
    };
    testsupport::TTempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << TransportName(c.transport) << " " << ToUtf8(c.query) << " "
                                        << c.addRandomParameter);
        const UnicodeString token = UniqueToken();
        const UnicodeString path = L"/file/100/" + token + c.query;
        // The fetch reads the clock somewhere between these two readings, so every second from
        // before to after is a possible seed; usually only one or two.
        const time_t before = time(nullptr);
        const TFetchRun run =
            RunFetch(folder.Path(), Origin(srvHttp) + path, TransportRecord(c.transport), c.addRandomParameter);
        const time_t after = time(nullptr);
        EXPECT_TRUE(run.Result);
        const std::vector<TLoggedRequest> requests =
            LoggedRequests(c.transport == trDirect ? "origin" : "proxy", token);
        ASSERT_EQ(requests.size(), 1u);
        // The direct request names the path; the proxy's the whole address.
        const std::string target = ToUtf8(c.transport == trDirect ? path : Origin(srvHttp) + path);
        std::vector<std::string> expected;
        if (!c.separator) {
            expected.push_back("GET " + target + " HTTP/1.1");
        } else {
            // Collects one candidate request line per second in the bracket.
            for (time_t now = before; now <= after; ++now)
                expected.push_back("GET " + target + c.separator + RandomParameter(now) + " HTTP/1.1");
        }
        // Passes when the logged line matches any candidate; the line itself is printed on
        // failure.
        EXPECT_NE(std::find(expected.begin(), expected.end(), requests[0].RequestLine), expected.end())
            << requests[0].RequestLine;
    }
}

TEST(ProxyTransport, AddressIsSentInTheAnsiCodePage)
{
    // "é" is a byte of code page 1252; "中" has no place there and becomes "?".
    testsupport::TTempFolder folder;
    const UnicodeString token = UniqueToken();
    const TFetchRun run =
        RunFetch(folder.Path(), Origin(srvHttp) + L"/file/100/" + token + L"/\u00e9\u4e2d", TransportRecord(trProxy));
    EXPECT_TRUE(run.Result);
    const std::vector<TLoggedRequest> requests = LoggedRequests("proxy", token);
    ASSERT_EQ(requests.size(), 1u);
    // Origin and token are ASCII, so Latin1 leaves them as they are; é becomes byte 0xE9 and 中
    // becomes "?".
    EXPECT_EQ(requests[0].RequestLine,
              "GET " + Latin1(Origin(srvHttp) + L"/file/100/" + token) + "/\xe9? HTTP/1.1");
}
