// WinINet through a proxy, bare: 2048-byte reads written straight to a file,
// the yardstick of the proxy transport.
// Usage: BareProxyRead <proxy host:port> <user:password base64> <url> <file>;
// prints the transfer time in seconds.
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 5)
        return 2;
    std::string header = "Proxy-Authorization: Basic ";
    // Each wide character is cut to its low byte, which keeps ASCII text such as base64
    // credentials and plain URLs intact.
    for (const wchar_t* ch = argv[2]; *ch; ++ch)
        header += static_cast<char>(*ch);
    std::string url;
    for (const wchar_t* ch = argv[3]; *ch; ++ch)
        url += static_cast<char>(*ch);

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    // The clock starts before the file and session are opened, so their set-up counts in the
    // measured time.
    QueryPerformanceCounter(&start);
    HANDLE file = CreateFileW(argv[4], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    HINTERNET internet = InternetOpenW(L"Mozilla/4.0", INTERNET_OPEN_TYPE_PROXY, argv[1], nullptr, 0);
    // The three flags make every run fetch from the server rather than the local cache.
    HINTERNET request = InternetOpenUrlA(internet, url.c_str(), header.c_str(), static_cast<DWORD>(header.size()),
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                             INTERNET_FLAG_PRAGMA_NOCACHE,
                                         0);
    if (file == INVALID_HANDLE_VALUE || !internet || !request)
        return 1;
    char block[2048];
    DWORD count = 0;
    // The loop ends when a read fails or returns zero bytes, which marks the end of the data.
    while (InternetReadFile(request, block, sizeof(block), &count) && count != 0) {
        DWORD written = 0;
        WriteFile(file, block, count, &written, nullptr);
    }
    InternetCloseHandle(request);
    InternetCloseHandle(internet);
    CloseHandle(file);
    QueryPerformanceCounter(&end);
    // Ticks divided by ticks per second give seconds: 3,000,000 ticks at 10,000,000 per second
    // prints 0.300000.
    std::printf("%.6f\n", double(end.QuadPart - start.QuadPart) / frequency.QuadPart);
    return 0;
}
