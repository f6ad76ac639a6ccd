// Our fetch with a progress callback attached, as the download worker runs it.
// Usage: FetchDocument direct <url> <file>
//        FetchDocument proxy <host> <port> <user> <password> <url> <file>
// Prints the transfer time in seconds.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "GetDocumentFromURLUnit.h"

namespace {

// What the worker does per report: keep the numbers and look at the clock.
struct TProgressSink {
    int Percent = 0;
    long long Bytes = 0;
    DWORD Tick = 0;
    void operator()(int percent, long long bytes)
    {
        Percent = percent;
        Bytes = bytes;
        Tick = GetTickCount();
    }
};

bool NeverStop() { return false; }

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    TProxyServerInfo proxy;
    UnicodeString url, file;
    if (argc == 4 && std::wcscmp(argv[1], L"direct") == 0) {
        url = argv[2];
        file = argv[3];
    } else if (argc == 8 && std::wcscmp(argv[1], L"proxy") == 0) {
        proxy.UseProxy = true;
        proxy.Address = argv[2];
        proxy.Port = argv[3];
        proxy.AuthorizationRequired = true;
        proxy.UserName = argv[4];
        proxy.Password = argv[5];
        url = argv[6];
        file = argv[7];
    } else {
        return 2;
    }
    TProgressSink sink;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const bool received = GetDocumentFromURL(url, file, proxy, nullptr, TAbortMethod(&NeverStop), boost::ref(sink), false);
    QueryPerformanceCounter(&end);
    if (!received || sink.Percent != 100)
        return 1;
    std::printf("%.6f\n", double(end.QuadPart - start.QuadPart) / frequency.QuadPart);
    return 0;
}
