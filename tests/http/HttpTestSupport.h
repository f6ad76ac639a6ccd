// Fixtures of the fetch tests: the local servers that the launcher started,
// the requests they logged, the test pattern they serve, and recorders for
// the fetch's callbacks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "GetDocumentFromURLUnit.h"
#include "ProxyServerInfo.h"
#include "UnicodeString.h"

namespace httptest {

enum TServer { srvHttp, srvHttps, srvUntrustedHttps, srvProxy, srvOpenProxy, srvClosed };

// The port the launcher handed over for a server (srvClosed: one nothing listens on).
int Port(TServer server);
// "http://127.0.0.1:<port>" or "https://..." for an origin server.
UnicodeString Origin(TServer server);
// A text no other request of this run contains, for finding a request in the logs.
UnicodeString UniqueToken();

// A proxy record for one of the local proxies.
TProxyServerInfo ProxyRecord(TServer proxy, bool authorizationRequired = false,
                             const UnicodeString& userName = L"", const UnicodeString& password = L"");
// The password the authenticating proxy accepts (with any user name).
extern const wchar_t* const ProxyPassword;

// One request as a server received it: the request line and the headers, each
// byte of the wire as one character (0..255).
struct TLoggedRequest {
    std::string RequestLine;
    std::vector<std::pair<std::string, std::string>> Headers;
    // The value of the first header of that name (any case), or nullptr.
    const std::string* Header(const std::string& name) const;
};

// The requests a server logged ("origin", "proxy", "open-proxy") whose request
// line contains token.
std::vector<TLoggedRequest> LoggedRequests(const char* log, const UnicodeString& token);

// Bytes offset..offset+count of what the origin serves: byte i is i mod 251.
std::string Pattern(size_t offset, size_t count);
// The file's bytes, or "<missing>" when there is no file.
std::string FileContent(const UnicodeString& path);
const std::string Missing = "<missing>";

typedef std::vector<std::pair<int, long long>> TProgressCalls;

// Collects every progress call; may stop the fetch at a chosen moment.
struct TProgressRecorder {
    TProgressCalls Calls;
    void operator()(int percent, long long bytes) { Calls.emplace_back(percent, bytes); }
};

// A stop switch polled through a bound method; counts the polls.
class TStopSwitch {
public:
    bool IsSet()
    {
        ++Polls;
        return Set;
    }
    bool Set = false;
    int Polls = 0;
};

// One fetch of url into a new file in folder, with every progress call recorded.
struct TFetchRun {
    bool Result = false;
    UnicodeString FileName;
    std::string Content;  // Missing when no file is left
    TProgressCalls Calls;
    int Polls = 0;        // how often the stop check was asked
};
TFetchRun RunFetch(const UnicodeString& folder, const UnicodeString& url, const TProxyServerInfo& proxyInfo,
                   bool addRandomParameter = false);

// The transports, for tables that run a case on both.
enum TTransport { trDirect, trProxy };
const char* TransportName(TTransport transport);
// Direct: no proxy. Proxy: the authenticating proxy with good credentials.
TProxyServerInfo TransportRecord(TTransport transport);

}  // namespace httptest
