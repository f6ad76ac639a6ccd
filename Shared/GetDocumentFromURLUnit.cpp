// Fetching one document over HTTP(S) into a file.
//
// Threads: all of this runs on the caller's thread (normally a worker) and
// blocks it; the progress callback and the stop checks are called on that
// thread too, and no state outlives a call, so concurrent fetches need no lock.
#include "GetDocumentFromURLUnit.h"

#include <wininet.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>

#include "HandleOwner.h"
#include "PathFunctions.h"
#include "SysUtils.h"

namespace {

// BINDSTATUS_64BIT_PROGRESS: the moniker's progress as "current,total" text,
// for transfers whose counts do not fit the 32-bit arguments.
const ULONG BindStatus64BitProgress = 56;

// Proxy reads go in blocks of this size, so progress stays fine-grained and
// the fetch's memory does not grow with the document.
const DWORD ReadBlockSize = 2048;

// The encoder's output room for the credentials: 192 bytes of "user:password"
// at most, which is 256 characters of base64.
const int CredentialsCapacity = 256;

bool StopRequested(TAbortFunc abortFunc, const TAbortMethod& abortMethod)
{
    if (abortFunc && abortFunc())
        return true;
    return abortMethod && abortMethod();
}

// Appends "Value<random>=0" so that no cache between us and the origin can
// answer with an older copy. The generator is seeded from the clock in whole
// seconds, so calls within one second add the same parameter.
UnicodeString PrepareAddress(const UnicodeString& url, bool addRandomParameter)
{
    if (!addRandomParameter)
        return url;
    std::mt19937 generator(static_cast<std::uint32_t>(time(nullptr)));
    std::uniform_int_distribution<int> distribution(INT_MIN, INT_MAX);
    const int number = distribution(generator);
    const wchar_t* separator = url.Pos(L"?") != 0 ? L"&" : L"?";
    return url + separator + UnicodeString::sprintf(L"Value%i=0", number);
}

// The system's ANSI code page; characters it cannot represent are replaced.
std::string ToAnsi(const UnicodeString& text)
{
    if (text.IsEmpty())
        return std::string();
    const int size = WideCharToMultiByte(CP_ACP, // CodePage
                                         0,      // dwFlags
                                         text.c_str(),
                                         text.Length(),
                                         nullptr, // lpMultiByteStr: ask for the size
                                         0,
                                         nullptr, // lpDefaultChar
                                         nullptr  // lpUsedDefaultChar
    );
    std::string result(size, '\0');
    WideCharToMultiByte(CP_ACP, // CodePage
                        0,      // dwFlags
                        text.c_str(),
                        text.Length(),
                        &result[0],
                        size,
                        nullptr, // lpDefaultChar
                        nullptr  // lpUsedDefaultChar
    );
    return result;
}

// "Proxy-Authorization: Basic <user:password in base64>", without CR LF;
// false when the credentials are too long for the encoder's room.
bool BuildProxyAuthorizationHeader(const TProxyServerInfo& proxyInfo, std::string& header)
{
    const std::string credentials = ToAnsi(proxyInfo.UserName + L":" + proxyInfo.Password);
    // One more than the encoder may fill, for the terminating zero.
    char encoded[CredentialsCapacity + 1];
    int encodedLength = CredentialsCapacity;
    if (!Base64Encode(reinterpret_cast<const BYTE*>(credentials.data()), static_cast<int>(credentials.size()), encoded,
                      &encodedLength, BASE64_FLAG_NOCRLF))
        return false;
    encoded[encodedLength] = '\0';
    header = std::string("Proxy-Authorization: Basic ") + encoded;
    return true;
}

// The HTTP status of an answered request; false when it cannot be queried.
bool QueryStatusCode(HINTERNET request, DWORD& statusCode)
{
    DWORD length = sizeof(statusCode);
    return HttpQueryInfoW(request,
                          HTTP_QUERY_FLAG_NUMBER | HTTP_QUERY_STATUS_CODE, // dwInfoLevel
                          &statusCode,                                     // lpBuffer
                          &length,                                         // lpdwBufferLength
                          nullptr                                          // lpdwIndex
    );
}

// The Content-Length header as a number; false when it is missing or not one.
bool QueryContentLength(HINTERNET request, long long& size)
{
    char text[256] = {};
    DWORD length = sizeof(text);
    if (!HttpQueryInfoA(request,
                        HTTP_QUERY_CONTENT_LENGTH, // dwInfoLevel
                        text,                      // lpBuffer
                        &length,                   // lpdwBufferLength
                        nullptr                    // lpdwIndex
        ))
        return false;
    std::wstring wide(text, text + length);
    return UnicodeString(wide).TryToInt64(size);
}

bool FetchThroughProxy(const UnicodeString& address, const UnicodeString& fileName, const TProxyServerInfo& proxyInfo,
                       TAbortFunc abortFunc, const TAbortMethod& abortMethod, const TDownloadProgress& progress)
{
    DWORD connectionFlags = 0;
    if (!InternetGetConnectedState(&connectionFlags, 0))
        return false;

    // Declared in this order so that the request, then the session, then the
    // file are closed on every way out, an exception from a callback included.
    TFileHandle file(CreateFileW(fileName.c_str(),
                                 GENERIC_WRITE,   // dwDesiredAccess
                                 FILE_SHARE_READ, // dwShareMode
                                 nullptr,         // lpSecurityAttributes
                                 CREATE_ALWAYS,   // dwCreationDisposition: create or truncate
                                 FILE_ATTRIBUTE_NORMAL,
                                 nullptr // hTemplateFile
                                 ));
    if (!file)
        return false;

    const UnicodeString proxyName = proxyInfo.Address + L":" + proxyInfo.Port;
    TInternetHandle internet(InternetOpenW(L"Mozilla/4.0",              // lpszAgent
                                           INTERNET_OPEN_TYPE_PROXY,    // dwAccessType
                                           proxyName.c_str(),           // lpszProxy
                                           nullptr,                     // lpszProxyBypass
                                           0                            // dwFlags
                                           ));
    if (!internet)
        return false;

    std::string header;
    if (proxyInfo.AuthorizationRequired && !BuildProxyAuthorizationHeader(proxyInfo, header))
        return false;

    if (StopRequested(abortFunc, abortMethod))
        return false;

    const std::string ansiAddress = ToAnsi(address);
    TInternetHandle request(InternetOpenUrlA(internet.Get(),
                                             ansiAddress.c_str(),                                 // lpszUrl
                                             header.empty() ? nullptr : header.c_str(),           // lpszHeaders
                                             static_cast<DWORD>(header.size()),                   // dwHeadersLength
                                             INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                                 INTERNET_FLAG_PRAGMA_NOCACHE,                    // dwFlags
                                             0                                                    // dwContext
                                             ));
    if (!request)
        return false;

    // An error answer (the proxy refusing our credentials, a missing
    // document) is a failed fetch, never a document.
    DWORD statusCode = 0;
    if (QueryStatusCode(request.Get(), statusCode) && statusCode >= HTTP_STATUS_BAD_REQUEST)
        return false;

    long long size = 0;
    bool sizeKnown = QueryContentLength(request.Get(), size);
    if (!sizeKnown && progress)
        progress(-1, -1);
    // An announced size of 0 gives no percentages (and, being known, no -1 either).
    if (size == 0)
        sizeKnown = false;

    char block[ReadBlockSize];
    int lastPercent = 0;
    long long total = 0;
    for (;;) {
        if (StopRequested(abortFunc, abortMethod))
            return false;
        DWORD count = 0;
        if (!InternetReadFile(request.Get(), block, ReadBlockSize, &count))
            return false;
        total += count;
        if (sizeKnown && progress) {
            const int percent = static_cast<int>(total * 100.0 / size);
            if (percent != lastPercent) {
                progress(percent, total);
                lastPercent = percent;
            }
        }
        if (count == 0) {
            // A connection that ends before the announced size is a broken
            // transfer, not the end of the document.
            if (sizeKnown && total < size)
                return false;
            if (progress)
                progress(100, total);
            return FileExists(fileName);
        }
        // A block that cannot be stored (a full disk) makes the file useless.
        DWORD written = 0;
        if (!WriteFile(file.Get(), block, count, &written, nullptr) || written != count)
            return false;
    }
}

bool FetchThroughMoniker(const UnicodeString& address, const UnicodeString& fileName, TAbortFunc abortFunc,
                         const TAbortMethod& abortMethod, const TDownloadProgress& progress)
{
    TURLDownloadToFileCallback callback(abortFunc, abortMethod, progress);
    const HRESULT result = URLDownloadToFileW(nullptr,          // pCaller
                                              address.c_str(),  // szURL
                                              fileName.c_str(), // szFileName
                                              0,                // dwReserved
                                              &callback         // lpfnCB
    );
    callback.RethrowPendingException();
    return result == S_OK && FileExists(fileName);
}

}  // namespace

TURLDownloadToFileCallback::TURLDownloadToFileCallback(TAbortFunc abortFunc, const TAbortMethod& abortMethod,
                                                       const TDownloadProgress& progress)
    : abortFunc(abortFunc), abortMethod(abortMethod), progress(progress), got64BitProgress(false)
{
}

TURLDownloadToFileCallback::~TURLDownloadToFileCallback() = default;

HRESULT STDMETHODCALLTYPE TURLDownloadToFileCallback::QueryInterface(REFIID, void**) { return E_NOINTERFACE; }

ULONG STDMETHODCALLTYPE TURLDownloadToFileCallback::AddRef() { return 1; }

ULONG STDMETHODCALLTYPE TURLDownloadToFileCallback::Release() { return 1; }

HRESULT STDMETHODCALLTYPE TURLDownloadToFileCallback::OnStartBinding(DWORD, IBinding*) { return AbortAnswer(); }

HRESULT STDMETHODCALLTYPE TURLDownloadToFileCallback::GetPriority(LONG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE TURLDownloadToFileCallback::OnLowResource(DWORD) { return S_OK; }

HRESULT STDMETHODCALLTYPE TURLDownloadToFileCallback::OnProgress(ULONG ulProgress, ULONG ulProgressMax,
                                                                 ULONG ulStatusCode, LPCWSTR szStatusText)
{
    if (pendingException)
        return E_ABORT;
    try {
        TranslateProgress(ulProgress, ulProgressMax, ulStatusCode, szStatusText);
    } catch (...) {
        pendingException = std::current_exception();
        return E_ABORT;
    }
    return AbortAnswer();
}

HRESULT STDMETHODCALLTYPE TURLDownloadToFileCallback::OnStopBinding(HRESULT, LPCWSTR) { return E_NOTIMPL; }

// Leaves the bind flags and the record alone, so the moniker's defaults apply.
HRESULT STDMETHODCALLTYPE TURLDownloadToFileCallback::GetBindInfo(DWORD*, BINDINFO*) { return AbortAnswer(); }

HRESULT STDMETHODCALLTYPE TURLDownloadToFileCallback::OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TURLDownloadToFileCallback::OnObjectAvailable(REFIID, IUnknown*) { return E_NOTIMPL; }

void TURLDownloadToFileCallback::RethrowPendingException()
{
    if (pendingException) {
        std::exception_ptr exception = pendingException;
        pendingException = nullptr;
        std::rethrow_exception(exception);
    }
}

HRESULT TURLDownloadToFileCallback::AbortAnswer()
{
    if (pendingException)
        return E_ABORT;
    try {
        return StopRequested(abortFunc, abortMethod) ? E_ABORT : S_OK;
    } catch (...) {
        pendingException = std::current_exception();
        return E_ABORT;
    }
}

void TURLDownloadToFileCallback::TranslateProgress(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode,
                                                   LPCWSTR szStatusText)
{
    if (!progress)
        return;
    const long long current = ulProgress;
    const long long maximum = ulProgressMax;
    switch (ulStatusCode) {
    case BINDSTATUS_BEGINDOWNLOADDATA:
    case BINDSTATUS_DOWNLOADINGDATA:
        // Equal counts mean the moniker does not know the size yet, unless
        // the exact 64-bit counts are already arriving.
        if (current == maximum) {
            if (!got64BitProgress)
                progress(-1, -1);
        } else if (maximum != 0) {
            progress(static_cast<int>(current * 100.0 / maximum), current);
        }
        break;
    case BINDSTATUS_ENDDOWNLOADDATA:
        progress(100, maximum);
        break;
    case BindStatus64BitProgress: {
        got64BitProgress = true;
        const std::vector<UnicodeString> pieces = SplitStr(szStatusText, L",", true);
        long long current64 = 0;
        long long total64 = 0;
        if (pieces.size() >= 2 && pieces[0].TryToInt64(current64) && pieces[1].TryToInt64(total64) && total64 != 0)
            progress(static_cast<int>(current64 * 100.0 / total64), current64);
        break;
    }
    default:
        break;
    }
}

bool GetDocumentFromURL(const UnicodeString& url, const UnicodeString& fileName, const TProxyServerInfo& proxyInfo,
                        TAbortFunc abortFunc, const TAbortMethod& abortMethod, TDownloadProgress progress,
                        bool addRandomParameter)
{
    const UnicodeString address = PrepareAddress(url, addRandomParameter);
    if (proxyInfo.UseProxy)
        return FetchThroughProxy(address, fileName, proxyInfo, abortFunc, abortMethod, progress);
    return FetchThroughMoniker(address, fileName, abortFunc, abortMethod, progress);
}

namespace {

const char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const int Base64LineLength = 76;

// The room the encoder demands: the characters (the last line rounded up to
// whole groups of four) and, unless the output is one line, a CR LF per line.
long long Base64RequiredLength(int length, unsigned long flags)
{
    long long required = 4LL * length / 3;
    if (!(flags & BASE64_FLAG_NOPAD))
        required += length % 3;
    const long long onLastLine = required % Base64LineLength;
    if (onLastLine != 0 && onLastLine % 4 != 0)
        required += 4 - onLastLine % 4;
    if (!(flags & BASE64_FLAG_NOCRLF))
        required += 2 * (required / Base64LineLength + 1);
    return required;
}

}  // namespace

bool Base64Encode(const BYTE* data, int length, LPSTR dest, int* destLength, unsigned long flags)
{
    if (!data || !dest || !destLength || *destLength < Base64RequiredLength(length, flags))
        return false;

    std::string encoded;
    for (int at = 0; at < length; at += 3) {
        const int remaining = length - at;
        const unsigned group = data[at] << 16 | (remaining > 1 ? data[at + 1] << 8 : 0) | (remaining > 2 ? data[at + 2] : 0);
        encoded += Base64Alphabet[group >> 18 & 0x3F];
        encoded += Base64Alphabet[group >> 12 & 0x3F];
        if (remaining > 1)
            encoded += Base64Alphabet[group >> 6 & 0x3F];
        else if (!(flags & BASE64_FLAG_NOPAD))
            encoded += '=';
        if (remaining > 2)
            encoded += Base64Alphabet[group & 0x3F];
        else if (!(flags & BASE64_FLAG_NOPAD))
            encoded += '=';
    }

    int written = 0;
    for (size_t at = 0; at < encoded.size(); ++at) {
        if (!(flags & BASE64_FLAG_NOCRLF) && at != 0 && at % Base64LineLength == 0) {
            dest[written++] = '\r';
            dest[written++] = '\n';
        }
        dest[written++] = encoded[at];
    }
    *destLength = written;
    return true;
}
