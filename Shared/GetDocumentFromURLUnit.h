// Fetching one document over HTTP(S) into a file, directly through URL monikers
// or through a proxy with WinINet, with progress reports and stop checks.
//
// Threads: everything here runs on the thread that calls GetDocumentFromURL,
// normally a worker thread, and blocks it until the transfer has ended. The
// progress callback and both stop checks are called on that same thread; a
// caller that shows progress in a window forwards the call to the main thread
// itself. Nothing is shared between calls, so fetches on different threads
// need no lock.
#pragma once

#include <windows.h>
#include <urlmon.h>

#include <exception>

#include <boost/function.hpp>

#include "ProxyServerInfo.h"
#include "UnicodeString.h"

// First stop check: a plain function, asked before the bound method.
typedef bool (*TAbortFunc)();
// Second stop check: an object together with one of its member functions
// (built with boost::bind). Both return true to stop the fetch.
typedef boost::function<bool ()> TAbortMethod;
// Percentage 0..100, or -1 when the size is unknown; bytes so far, or -1.
typedef boost::function<void (int, long long)> TDownloadProgress;

// The status callback handed to URLDownloadToFileW. It lives on the fetch's
// stack for one call and counts no references: the moniker never outlives
// the blocking call that uses it.
class TURLDownloadToFileCallback : public IBindStatusCallback {
public:
    TURLDownloadToFileCallback(TAbortFunc abortFunc, const TAbortMethod& abortMethod, const TDownloadProgress& progress);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD dwReserved, IBinding* pib) override;
    HRESULT STDMETHODCALLTYPE GetPriority(LONG* pnPriority) override;
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD reserved) override;
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode,
                                         LPCWSTR szStatusText) override;
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT hresult, LPCWSTR szError) override;
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* grfBINDF, BINDINFO* pbindinfo) override;
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD grfBSCF, DWORD dwSize, FORMATETC* pformatetc,
                                              STGMEDIUM* pstgmed) override;
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID riid, IUnknown* punk) override;

    virtual ~TURLDownloadToFileCallback();

    // An exception raised by the progress callback or a stop check must not
    // unwind through the moniker's own frames (it would leave the binding and
    // its file open). It is held here, the transfer is cancelled, and the
    // fetch raises it again once URLDownloadToFileW has returned.
    void RethrowPendingException();

private:
    HRESULT AbortAnswer();
    void TranslateProgress(ULONG ulProgress, ULONG ulProgressMax, ULONG ulStatusCode, LPCWSTR szStatusText);

    TAbortFunc abortFunc;
    TAbortMethod abortMethod;
    TDownloadProgress progress;
    bool got64BitProgress;
    std::exception_ptr pendingException;
};

// Fetches url into fileName and blocks until the transfer has ended. True only
// when the document was received to its end and the file exists afterwards;
// every failure is false. An exception from a callback leaves unchanged, after
// the handles and the file have been closed.
bool GetDocumentFromURL(const UnicodeString& url, const UnicodeString& fileName, const TProxyServerInfo& proxyInfo,
                        TAbortFunc abortFunc, const TAbortMethod& abortMethod, TDownloadProgress progress,
                        bool addRandomParameter);

enum : unsigned long {
    BASE64_FLAG_NOPAD = 1,  // no "=" padding
    BASE64_FLAG_NOCRLF = 2, // one unbroken line
};

// Base64 of length bytes into dest; *destLength holds the capacity on entry
// and the number of characters written on success. Writes no terminating
// zero. False, with nothing written, for null arguments or too little room.
bool Base64Encode(const BYTE* data, int length, LPSTR dest, int* destLength, unsigned long flags);
