// A stand-in host product for the launcher's tests: calls
// DownloadFileFromTheInternet once and reports its result as the exit code
// (1 started, 0 not started, 2 an error escaped).
//
//   LauncherHost.exe <download address> <registry key path> <command line>
//
// The window look and the proxy record are fixed here; the tests know them.
#include <windows.h>
#include <shellapi.h>

#include <exception>

#include "HandleOwner.h"
#include "UpdaterSettings.h"

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    TLocalMemory argvOwner(argv);
    if (!argv || argc != 4)
        return 3;
    TUpdaterInterfaceSettings look;
    look.UpdaterMinimized = true;
    look.TopText = L"Orvalis & <updates>";
    look.BottomTextPart1 = L"Received ";
    look.BottomTextPart2 = L" KB";
    look.IsDarkTheme = true;
    TProxyServerInfo proxy;
    proxy.UseProxy = true;
    proxy.Address = L"127.0.0.1";
    proxy.Port = L"3128";
    proxy.AuthorizationRequired = true;
    proxy.UserName = L"user";
    proxy.Password = L"p\u00e4ss word";
    try {
        return DownloadFileFromTheInternet(argv[1], argv[3], look, argv[2], proxy) ? 1 : 0;
    } catch (const std::exception&) {
        return 2;
    }
}
