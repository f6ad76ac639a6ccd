// Stands in for Updater.exe in the launcher's tests: writes its process id,
// the FileOnWeb setting that its process-wide settings object read during
// static initialisation (as the updater's does), and then each of its
// arguments, one per line (UTF-8), to arguments.txt in its own folder. The
// file appears at once, complete (written under another name and renamed),
// so a waiting test never reads half of it.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "HandleOwner.h"
#include "UnicodeString.h"
#include "UpdaterSettings.h"

namespace {
TUpdaterSettings Settings;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    wchar_t exePath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exePath, MAX_PATH);
    std::wstring folder(exePath);
    folder.erase(folder.rfind(L'\\') + 1);

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    TLocalMemory argvOwner(argv);
    std::string content = std::to_string(GetCurrentProcessId()) + "\n";
    content += ToUtf8(Settings.Read(L"FileOnWeb")) + "\n";
    for (int i = 1; i < argc; ++i)
        content += ToUtf8(argv[i]) + "\n";

    const std::wstring partial = folder + L"arguments.partial";
    const std::wstring complete = folder + L"arguments.txt";
    {
        TFileHandle file(CreateFileW(partial.c_str(),        // lpFileName
                                     GENERIC_WRITE,          // dwDesiredAccess
                                     0,                      // dwShareMode
                                     nullptr,                // lpSecurityAttributes
                                     CREATE_ALWAYS,          // dwCreationDisposition
                                     FILE_ATTRIBUTE_NORMAL,  // dwFlagsAndAttributes
                                     nullptr));              // hTemplateFile
        DWORD written = 0;
        if (!file || !WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr))
            return 1;
    }
    return MoveFileW(partial.c_str(), complete.c_str()) ? 0 : 1;
}
