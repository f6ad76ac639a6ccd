/*
 * Connects the fetch tests to local servers that a launcher starts and describes through
 * environment variables. Port and Origin turn a TServer into an address, UniqueToken marks each
 * request so that LoggedRequests can find it again in a server's JSON-lines log, and ProxyRecord
 * and TransportRecord build the connection record for each transport. RunFetch calls
 * GetDocumentFromURL and gathers the result, the file's bytes, the progress calls and the stop
 * polls, which tests compare against Pattern. A global gtest environment adds the launcher's CA to
 * the machine's Root store before any test runs. Port throws when a test is run without the
 * launcher.
 */
#include "HttpTestSupport.h"

#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <boost/bind/bind.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "SysUtils.h"
#include "TestSupport.h"

namespace httptest {

// Tests use this as the password the authenticating proxy accepts; TransportRecord also sends it
// for the proxy transport.
const wchar_t* const ProxyPassword = L"secret";

int Port(TServer server)
{
    // Indexed by the TServer value, so this order must follow the order of the enumeration.
    static const wchar_t* const names[] = {
        L"UPDATER_TEST_HTTP_PORT", L"UPDATER_TEST_HTTPS_PORT", L"UPDATER_TEST_UNTRUSTED_HTTPS_PORT",
        L"UPDATER_TEST_PROXY_PORT", L"UPDATER_TEST_OPEN_PROXY_PORT", L"UPDATER_TEST_CLOSED_PORT",
    };
    // ToIntDef yields 0 both for an unset variable and for one that is not a number, and either
    // way the next line throws.
    const int port = testsupport::GetEnv(names[server]).ToIntDef(0);
    if (port == 0)
        throw std::runtime_error("run the fetch tests through their launcher (no port for " +
                                 ToUtf8(names[server]) + ")");
    return port;
}

UnicodeString Origin(TServer server)
{
    return UnicodeString::sprintf(L"%ls://127.0.0.1:%i", server == srvHttp ? L"http" : L"https", Port(server));
}

UnicodeString UniqueToken()
{
    static int counter = 0;
    // The counter keeps tokens apart within one process, and the process id keeps them apart
    // across processes, for example "t<pid>-<ticks>-3" for the third call.
    return UnicodeString::sprintf(L"t%lu-%lu-%i", GetCurrentProcessId(), GetTickCount(), ++counter);
}

TProxyServerInfo ProxyRecord(TServer proxy, bool authorizationRequired, const UnicodeString& userName,
                             const UnicodeString& password)
{
    // The address is always the loopback address; only the port depends on which proxy server is
    // named.
    TProxyServerInfo info;
    info.UseProxy = true;
    info.Address = L"127.0.0.1";
    info.Port = IntToStr(Port(proxy));
    info.AuthorizationRequired = authorizationRequired;
    info.UserName = userName;
    info.Password = password;
    return info;
}

const std::string* TLoggedRequest::Header(const std::string& name) const
{
    // Header names are compared without regard to case, and the first match wins. The returned
    // pointer points into Headers and is valid only while this request lives.
    for (const auto& header : Headers)
        if (_stricmp(header.first.c_str(), name.c_str()) == 0)
            return &header.second;
    return nullptr;
}

namespace {

// Just enough JSON for the servers' log lines: objects, arrays, strings whose
// characters are all below 256, and numbers (skipped).
struct TJson {
    // A parsed value fills at most one of these: Text for a string, Items for an array, Members
    // for an object. Numbers and other bare words leave all three empty.
    std::string Text;
    std::vector<TJson> Items;
    std::vector<std::pair<std::string, TJson>> Members;

    // Linear search in log order, returning the first member with the key. A missing key throws
    // instead of returning an empty value.
    const TJson& operator[](const std::string& key) const
    {
        for (const auto& member : Members)
            if (member.first == key)
                return member.second;
        throw std::runtime_error("no member " + key);
    }
};

// Holds only a reference to the text, so the string must outlive the reader. LoggedRequests keeps
// its line alive for the whole parse.
class TJsonReader {
public:
    explicit TJsonReader(const std::string& text) : Text(text) {}

    TJson Value()
    {
        Skip();
        TJson value;
        const char ch = Peek();
        if (ch == '{') {
            ++At;
            // A comma is skipped only when present, so missing commas are tolerated. Running off
            // the end throws from Peek.
            while (Skip(), Peek() != '}') {
                std::string key = String();
                Skip();
                Expect(':');
                value.Members.emplace_back(key, Value());
                Skip();
                if (Peek() == ',')
                    ++At;
            }
            ++At;
        } else if (ch == '[') {
            ++At;
            while (Skip(), Peek() != ']') {
                value.Items.push_back(Value());
                Skip();
                if (Peek() == ',')
                    ++At;
            }
            ++At;
        } else if (ch == '"') {
            value.Text = String();
        } else {
            // A scalar is skipped up to the next comma, closing bracket, closing brace or space,
            // and yields an empty TJson.
            while (At < Text.size() && std::string(",}] ").find(Text[At]) == std::string::npos)
                ++At;
        }
        return value;
    }

private:
    char Peek() const
    {
        if (At >= Text.size())
            throw std::runtime_error("truncated log line");
        return Text[At];
    }
    void Skip()
    {
        // Only spaces and tabs count as blanks, which is enough for one-line log entries.
        while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\t'))
            ++At;
    }
    void Expect(char ch)
    {
        if (Peek() != ch)
            throw std::runtime_error(std::string("expected ") + ch);
        ++At;
    }
    std::string String()
    {
        Expect('"');
        std::string result;
        for (char ch; (ch = Peek()) != '"'; ++At) {
            if (ch != '\\') {
                result += ch;
                continue;
            }
            // A backslash at the very end of the text throws from at() instead of reading past the
            // string.
            const char escaped = Text.at(++At);
            switch (escaped) {
            case 'n': result += '\n'; break;
            case 'r': result += '\r'; break;
            case 't': result += '\t'; break;
            case 'b': result += '\b'; break;
            case 'f': result += '\f'; break;
            case 'u':
                result += static_cast<char>(std::stoi(Text.substr(At + 1, 4), nullptr, 16));
                At += 4;
                break;
            default: result += escaped; break;
            }
        }
        // Steps over the closing quote.
        ++At;
        return result;
    }

    const std::string& Text;
    size_t At = 0;
};

}  // namespace

std::vector<TLoggedRequest> LoggedRequests(const char* log, const UnicodeString& token)
{
    const std::string runDir = ToUtf8(testsupport::GetEnv(L"UPDATER_TEST_RUN_DIR"));
    // When the log does not exist, the stream fails at once and the result is an empty vector.
    // Each call rereads the whole file.
    std::ifstream in(testsupport::FromUnixPath(runDir + "/" + log + ".jsonl").c_str(), std::ios::binary);
    const std::string wanted = ToUtf8(token);
    std::vector<TLoggedRequest> requests;
    for (std::string line; std::getline(in, line);) {
        // A cheap substring test keeps lines of other runs from being parsed at all.
        if (line.find(wanted) == std::string::npos)
            continue;
        const TJson entry = TJsonReader(line).Value();
        TLoggedRequest request;
        request.RequestLine = entry["request_line"].Text;
        for (const TJson& header : entry["headers"].Items)
            request.Headers.emplace_back(header.Items.at(0).Text, header.Items.at(1).Text);
        // The token must be in the request line itself, so a token that appears only in a header
        // does not count.
        if (request.RequestLine.find(wanted) != std::string::npos)
            requests.push_back(request);
    }
    return requests;
}

std::string Pattern(size_t offset, size_t count)
{
    std::string bytes(count, '\0');
    // Byte i is (offset + i) mod 251, so Pattern(0, 253) ends with 250, 0, 1. A byte's value
    // therefore reveals its position, and shifted or reordered data shows up.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((offset + i) % 251);
    return bytes;
}

std::string FileContent(const UnicodeString& path)
{
    // Missing marks a file that does not exist, so that it can be told apart from an empty file,
    // "".
    if (!FileExists(path))
        return Missing;
    return testsupport::ReadFileBytes(path);
}

TFetchRun RunFetch(const UnicodeString& folder, const UnicodeString& url, const TProxyServerInfo& proxyInfo,
                   bool addRandomParameter)
{
    TFetchRun run;
    // A fresh token per run gives every case its own file within a shared folder.
    run.FileName = folder + L"\\" + UniqueToken() + L".bin";
    TProgressRecorder recorder;
    TStopSwitch stop;
    // No stop function is given, and the switch is never set, so only the polls are counted.
    // boost::ref makes the progress calls land in this recorder and not in a copy of it.
    run.Result = GetDocumentFromURL(url, run.FileName, proxyInfo, nullptr, boost::bind(&TStopSwitch::IsSet, &stop),
                                    boost::ref(recorder), addRandomParameter);
    run.Content = FileContent(run.FileName);
    run.Calls = recorder.Calls;
    run.Polls = stop.Polls;
    return run;
}

const char* TransportName(TTransport transport) { return transport == trDirect ? "direct" : "proxy"; }

TProxyServerInfo TransportRecord(TTransport transport)
{
    if (transport == trDirect)
        return TProxyServerInfo();
    return ProxyRecord(srvProxy, true, L"updater", ProxyPassword);
}

namespace {

// The launcher's test CA joins the machine's trusted roots of the throw-away
// prefix before any test connects, so that HTTPS runs with its certificate
// checks on. Wine's chain engine reads this store on each verification.
class TTrustTestCA : public ::testing::Environment {
public:
    void SetUp() override
    {
        const UnicodeString caFile = testsupport::GetEnv(L"UPDATER_TEST_CA_FILE");
        ASSERT_FALSE(caFile.IsEmpty()) << "run the fetch tests through their launcher";
        // The variable holds a Unix path, which is turned into a path the Windows side can open.
        const std::string certificate = testsupport::ReadFileBytes(testsupport::FromUnixPath(ToUtf8(caFile)));
        HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W,         // lpszStoreProvider
                                         0,                                // dwEncodingType
                                         0,                                // hCryptProv
                                         CERT_SYSTEM_STORE_LOCAL_MACHINE,  // dwFlags
                                         L"Root"                           // pvPara
        );
        ASSERT_NE(store, nullptr);
        const BOOL added = CertAddEncodedCertificateToStore(store,
                                                            X509_ASN_ENCODING,  // dwCertEncodingType
                                                            reinterpret_cast<const BYTE*>(certificate.data()),
                                                            static_cast<DWORD>(certificate.size()),
                                                            CERT_STORE_ADD_REPLACE_EXISTING,  // dwAddDisposition
                                                            nullptr                           // ppCertContext
        );
        // The store is closed before the assertion, so its handle is released even when the add
        // failed.
        CertCloseStore(store, 0);
        ASSERT_TRUE(added) << "cannot trust the test CA: " << GetLastError();
    }
};

::testing::Environment* const trustTestCA = ::testing::AddGlobalTestEnvironment(new TTrustTestCA);

}  // namespace

}  // namespace httptest
