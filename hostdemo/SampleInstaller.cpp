// The sample installer that the demo serves: it only notes how it was
// started, in "<its own path>.started.txt", and ends.
#include <windows.h>

#include <string>

#include "UnicodeString.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t ownPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, ownPath, MAX_PATH);
    const std::string line = ToUtf8(GetCommandLineW()) + "\n";
    HANDLE file = CreateFileW((UnicodeString(ownPath) + L".started.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
