// A stand-in for an installer or a browser in the end-to-end tests: it
// appends one line to a record file (UTF-8) holding its own path and its
// arguments as the system split them, separated by tabs, and ends.
//
// The record file is the value of UPDATER_TEST_RECORD when set, else
// "<own path>.record.txt".
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "UnicodeString.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    wchar_t ownPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, ownPath, MAX_PATH);

    UnicodeString line = ownPath;
    for (int i = 1; i < count; ++i)
        line += UnicodeString(L"\t") + arguments[i];
    LocalFree(arguments);
    const std::string bytes = ToUtf8(line) + "\n";

    wchar_t recordPath[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"UPDATER_TEST_RECORD", recordPath, MAX_PATH))
        lstrcpynW(recordPath, (UnicodeString(ownPath) + L".record.txt").c_str(), MAX_PATH);
    HANDLE file = CreateFileW(recordPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    return 0;
}
