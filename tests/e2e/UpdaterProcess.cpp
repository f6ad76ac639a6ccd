/*
 * Runs Updater.exe as a child process for end-to-end tests and reads back what it leaves behind.
 * TUpdaterProcess starts the executable with the given arguments and owns the process handle. Its
 * destructor and a timed-out WaitForExit both terminate a process that is still running. Its
 * window lookups enumerate top-level windows, filtered by process id and class name. WriteSettings
 * must run before a TUpdaterProcess is created. ReadRecord reads values under a key in
 * HKEY_CURRENT_USER, and StartedPrograms parses a record file into program lines.
 */
#include "UpdaterProcess.h"

#include <algorithm>
#include <stdexcept>

#include "HttpTestSupport.h"
#include "PathFunctions.h"
#include "SysUtils.h"

namespace e2e {

namespace {
// Carries the criteria into the enumeration callback through LPARAM and brings the first match
// back in Found.
struct TWindowSearch {
    DWORD ProcessId;
    const wchar_t* ClassName;
    bool VisibleOnly;
    HWND Found = nullptr;
};

// Returning FALSE stops EnumWindows at the first match. Class names are read into 64 characters,
// so a name longer than 63 is truncated and cannot match a longer search name.
BOOL CALLBACK FindProcessWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<TWindowSearch*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (process == search->ProcessId && lstrcmpW(className, search->ClassName) == 0 &&
        (!search->VisibleOnly || IsWindowVisible(window))) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

TUpdaterProcess::TUpdaterProcess(const UnicodeString& arguments)
{
    // The path is quoted so that spaces in the folder do not split it into arguments.
    UnicodeString commandLine = L"\"" + UpdaterExe() + L"\"";
    if (!arguments.IsEmpty())
        commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // data() passes a writable buffer, because CreateProcessW may modify the command-line text it
    // is given.
    if (!CreateProcessW(nullptr,             // lpApplicationName
                        commandLine.data(),  // lpCommandLine
                        nullptr,             // lpProcessAttributes
                        nullptr,             // lpThreadAttributes
                        FALSE,               // bInheritHandles
                        0,                   // dwCreationFlags
                        nullptr,             // lpEnvironment: ours, record file included
                        nullptr,             // lpCurrentDirectory
                        &startup,            // lpStartupInfo
                        &process))           // lpProcessInformation
        throw std::runtime_error("cannot start " + ToUtf8(commandLine));
    // The thread handle is closed at once; only the process handle is kept, owned by Process.
    CloseHandle(process.hThread);
    Process.Reset(process.hProcess);
    ProcessId = process.dwProcessId;
}

TUpdaterProcess::~TUpdaterProcess()
{
    // A still-running updater is killed with code 1 and waited on for up to 5 s, so it does not
    // outlive the test.
    if (!HasEnded()) {
        TerminateProcess(Process.Get(), 1);
        WaitForSingleObject(Process.Get(), 5000);
    }
}

// A zero-timeout wait polls: signaled means the process has ended.
bool TUpdaterProcess::HasEnded() const { return WaitForSingleObject(Process.Get(), 0) == WAIT_OBJECT_0; }

DWORD TUpdaterProcess::WaitForExit(DWORD timeoutMs)
{
    if (WaitForSingleObject(Process.Get(), timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(Process.Get(), 1);
        WaitForSingleObject(Process.Get(), 5000);
        // ~0u differs from both 0 and the kill code 1, so a timeout is told apart from a normal
        // exit.
        return ~0u;
    }
    DWORD code = 0;
    GetExitCodeProcess(Process.Get(), &code);
    return code;
}

HWND TUpdaterProcess::VisibleWindow(const wchar_t* className) const
{
    TWindowSearch search{ProcessId, className, true};
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND TUpdaterProcess::AnyWindow(const wchar_t* className) const
{
    TWindowSearch search{ProcessId, className, false};
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND TUpdaterProcess::WaitForVisibleWindow(DWORD timeoutMs) const
{
    const DWORD start = GetTickCount();
    do {
        if (HWND window = VisibleWindow())
            return window;
        Sleep(20);
    } while (GetTickCount() - start < timeoutMs && !HasEnded());
    return VisibleWindow();
}

void WriteSettings(const TUpdateRequest& request)
{
    if (!TUpdaterSettings::Write(request.FileOnWeb, request.TargetFilePath, request.CommandLineParameters,
                                 request.AutoStart, request.Interface, request.RegistryKey, request.Proxy))
        throw std::runtime_error("cannot write the settings file");
}

UnicodeString UpdaterExe()
{
    wchar_t full[MAX_PATH] = {};
    // The updater is found relative to the test executable's folder and resolved to a full path.
    GetFullPathNameW((testsupport::ExeFolder() + L"..\\updater\\Updater.exe").c_str(), MAX_PATH, full, nullptr);
    return full;
}

UnicodeString ServedFile(const UnicodeString& name) { return httptest::Origin(httptest::srvHttp) + L"/files/" + name; }

std::string ServedBytes(const UnicodeString& name)
{
    const UnicodeString folder = testsupport::GetEnv(L"UPDATER_TEST_FILES_DIR");
    // The variable holds a Unix-style path, which is converted before the file name is appended.
    return testsupport::ReadFileBytes(testsupport::FromUnixPath(ToUtf8(folder)) + L"\\" + name);
}

TProxyServerInfo AuthenticatingProxy()
{
    return httptest::ProxyRecord(httptest::srvProxy, true, L"updater", httptest::ProxyPassword);
}

TRecord ReadRecord(const UnicodeString& subKey)
{
    TRecord record;
    TRegKey key;
    // If the key cannot be opened, the record comes back as constructed, without KeyExists set.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return record;
    record.KeyExists = true;
    DWORD size = sizeof(record.Done);
    // HasDone is true only when the value was read into Done, with size limited to Done's width.
    record.HasDone = RegQueryValueExW(key.Get(), L"Done", nullptr, nullptr, reinterpret_cast<BYTE*>(&record.Done),
                                      &size) == ERROR_SUCCESS;
    wchar_t name[MAX_PATH] = {};
    // One character is held back so the zero-filled last character stays as a terminator even if
    // the stored string has none.
    size = sizeof(name) - sizeof(wchar_t);
    if (RegQueryValueExW(key.Get(), L"FinalFileName", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size) ==
        ERROR_SUCCESS)
        record.FinalFileName = name;
    return record;
}

std::vector<std::vector<UnicodeString>> StartedPrograms(const UnicodeString& recordFile)
{
    std::vector<std::vector<UnicodeString>> programs;
    if (!FileExists(recordFile))
        return programs;
    // Each line is one started program, split on tabs into the program and its arguments.
    for (const UnicodeString& line : SplitStr(FromUtf8(testsupport::ReadFileBytes(recordFile)), L"\n", true))
        programs.push_back(SplitStr(line, L"\t", false));
    return programs;
}

}  // namespace e2e
