// A small host product: asks for an update the way Orvalis does, through
// DownloadFileFromTheInternet, and then waits for the outcome.
//
//   HostDemo <address> [--registry-key KEY] [--command-line TEXT]
//            [--proxy HOST PORT USER PASSWORD] [--tray] [--dark] [--wait SECONDS]
//
// With a registry key (whose "TargetFilePath" names the download folder) it
// waits for the updater's record and prints it; without one the updater
// downloads into %TEMP%\Brimwater and starts the file itself.
#include <windows.h>

#include <cstdio>

#include "Registry.h"
#include "RegistryPath.h"
#include "UpdaterSettings.h"

namespace {

int Usage()
{
    std::fwprintf(stderr,
                  L"usage: HostDemo <address> [--registry-key KEY] [--command-line TEXT]\n"
                  L"                [--proxy HOST PORT USER PASSWORD] [--tray] [--dark] [--wait SECONDS]\n");
    return 2;
}

// Waits for the updater's record under the key; prints it. False on time-out.
bool WaitForRecord(const UnicodeString& registryKey, int seconds)
{
    UnicodeString path;
    const HKEY root = ExtractRegRootAndPath(registryKey, path);
    for (int waited = 0; waited < seconds * 10; ++waited) {
        TRegistry registry;
        registry.SetRootKey(root);
        registry.SetAccess(KEY_READ);
        if (registry.OpenKey(path, false) && registry.ValueExists(L"Done") && registry.ValueExists(L"FinalFileName")) {
            const UnicodeString folder = registry.ReadString(L"TargetFilePath");
            const UnicodeString name = registry.ReadString(L"FinalFileName");
            std::wprintf(L"record: %ls\\Done = 0, FinalFileName = %ls\n", registryKey.c_str(), name.c_str());
            std::wprintf(L"final file: %ls\\%ls\n", folder.c_str(), name.c_str());
            return true;
        }
        Sleep(100);
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return Usage();
    const UnicodeString address = argv[1];
    UnicodeString registryKey, commandLine;
    TUpdaterInterfaceSettings look;
    look.TopText = L"Downloading update for the Orvalis...";
    look.BottomTextPart1 = L"Received: ";
    look.BottomTextPart2 = L" KB";
    TProxyServerInfo proxy;
    int waitSeconds = 60;
    for (int i = 2; i < argc; ++i) {
        const UnicodeString option = argv[i];
        if (option == L"--registry-key" && i + 1 < argc)
            registryKey = argv[++i];
        else if (option == L"--command-line" && i + 1 < argc)
            commandLine = argv[++i];
        else if (option == L"--proxy" && i + 4 < argc) {
            proxy.UseProxy = true;
            proxy.Address = argv[++i];
            proxy.Port = argv[++i];
            proxy.AuthorizationRequired = true;
            proxy.UserName = argv[++i];
            proxy.Password = argv[++i];
        } else if (option == L"--tray")
            look.UpdaterMinimized = true;
        else if (option == L"--dark")
            look.IsDarkTheme = true;
        else if (option == L"--wait" && i + 1 < argc)
            waitSeconds = UnicodeString(argv[++i]).ToIntDef(waitSeconds);
        else
            return Usage();
    }

    if (!DownloadFileFromTheInternet(address, commandLine, look, registryKey, proxy)) {
        std::fwprintf(stderr, L"the updater could not be started\n");
        return 1;
    }
    std::wprintf(L"updater started for %ls\n", address.c_str());
    if (registryKey.IsEmpty())
        return 0;
    if (!WaitForRecord(registryKey, waitSeconds)) {
        std::fwprintf(stderr, L"no record under %ls after %i s\n", registryKey.c_str(), waitSeconds);
        return 1;
    }
    return 0;
}
