// The platform's own moniker download, bare: the yardstick of the direct transport.
// Usage: BareUrlDownload <url> <file>; prints the transfer time in seconds.
#include <windows.h>
#include <urlmon.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const HRESULT result = URLDownloadToFileW(nullptr, // pCaller
                                              argv[1], // szURL
                                              argv[2], // szFileName
                                              0,       // dwReserved
                                              nullptr  // lpfnCB
    );
    QueryPerformanceCounter(&end);
    if (result != S_OK)
        return 1;
    std::printf("%.6f\n", double(end.QuadPart - start.QuadPart) / frequency.QuadPart);
    return 0;
}
