// Fixtures of the end-to-end tests: the real Updater.exe started as a host
// would start it, with a settings file written by the real writer, a target
// folder, a registry key for the record, and a record file that the
// installer and "browser" stand-ins write to.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "HandleOwner.h"
#include "ProxyServerInfo.h"
#include "TestSupport.h"
#include "UnicodeString.h"
#include "UpdaterSettings.h"

namespace e2e {

// What a host would hand the updater.
struct TUpdateRequest {
    UnicodeString FileOnWeb;
    UnicodeString TargetFilePath;
    UnicodeString CommandLineParameters;
    bool AutoStart = false;
    TUpdaterInterfaceSettings Interface;
    UnicodeString RegistryKey;
    TProxyServerInfo Proxy;
};

// One run of Updater.exe.
class TUpdaterProcess {
public:
    // Starts Updater.exe with the given arguments (after its path).
    explicit TUpdaterProcess(const UnicodeString& arguments);
    // Ends the process if a test left it running.
    ~TUpdaterProcess();

    DWORD Id() const { return ProcessId; }
    bool HasEnded() const;
    // Waits for the end; the exit code, or ~0u (and the process killed) when it did not end in time.
    DWORD WaitForExit(DWORD timeoutMs = 60000);
    // The process's visible window of that class, or null.
    HWND VisibleWindow(const wchar_t* className = L"TUpdaterForm") const;
    // Any window of that class (visible or not), or null.
    HWND AnyWindow(const wchar_t* className) const;
    // Waits until VisibleWindow() is there; null when timeoutMs passed first.
    HWND WaitForVisibleWindow(DWORD timeoutMs = 20000) const;

private:
    TKernelHandle Process;
    DWORD ProcessId = 0;
};

// Writes the settings file (the real writer) and starts Updater.exe -Start.
void WriteSettings(const TUpdateRequest& request);

// The path of the built Updater.exe.
UnicodeString UpdaterExe();
// The address of a file that the local origin server offers (setup.exe is
// signed, unsigned.exe is not, tampered.exe has a broken signature).
UnicodeString ServedFile(const UnicodeString& name);
// Bytes of the file the origin serves under that name.
std::string ServedBytes(const UnicodeString& name);
// A proxy record for the authenticating proxy, with good credentials.
TProxyServerInfo AuthenticatingProxy();

// Values of the outcome record under HKEY_CURRENT_USER\<subKey>.
struct TRecord {
    bool KeyExists = false;
    bool HasDone = false;
    DWORD Done = 0xFFFFFFFF;
    UnicodeString FinalFileName;  // empty when absent
};
TRecord ReadRecord(const UnicodeString& subKey);

// The lines that the stand-ins wrote to the record file: each the program's
// path followed by its arguments.
std::vector<std::vector<UnicodeString>> StartedPrograms(const UnicodeString& recordFile);

}  // namespace e2e
