/*
 * Helpers for tests that touch the file system, the registry and child processes. The scratch
 * types each create a uniquely named folder or key in their constructor and delete it in their
 * destructor, using UniqueName for names that do not clash between processes or between objects.
 * TSettingsFolderGuard moves an existing settings folder aside and restores it when destroyed. The
 * free functions start and time out processes, poll for files, list folders, read and write whole
 * files, and read the environment. RunOwnTests reruns this test program filtered, passing one
 * variable through the inherited environment.
 */
#include "TestSupport.h"

#include <shellapi.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "HandleOwner.h"
#include "SysUtils.h"

namespace testsupport {

namespace {
// Process id, tick count and a per-process counter, e.g. "4120-903311-3"; the atomic increment
// keeps names distinct when several threads ask within the same tick.
UnicodeString UniqueName()
{
    static LONG counter = 0;
    return UnicodeString::sprintf(L"%lu-%lu-%ld", GetCurrentProcessId(), GetTickCount(),
                                  InterlockedIncrement(&counter));
}

void RemoveTree(const UnicodeString& folder)
{
    // SHFileOperationW reads pFrom as a list of paths ended by an empty one, so the copy gets two
    // terminating zeros.
    std::vector<wchar_t> from(folder.c_str(), folder.c_str() + folder.Length());
    from.push_back(0);
    from.push_back(0);
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    // Flags stop the shell from showing progress, confirmation or error boxes, so a failed removal
    // cannot block the test run; the result is ignored.
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationW(&operation);
}
}  // namespace

TTempFolder::TTempFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns a path ending in a backslash, so the name is appended directly.
    Folder = UnicodeString(temp) + L"updater-test-" + UniqueName();
    // Fails if the folder already exists, so a clash is reported instead of reusing someone else's
    // folder.
    if (!CreateDirectoryW(Folder.c_str(), nullptr))
        throw std::runtime_error("cannot create " + ToUtf8(Folder));
}

TTempFolder::~TTempFolder() { RemoveTree(Folder); }

TTestRegistryKey::TTestRegistryKey() : SubKey(L"Software\\UpdaterTests\\" + UniqueName())
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SubKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create registry key " + ToUtf8(SubKey));
    // Only the key's existence is needed; tests open it again by path.
    RegCloseKey(key);
}

// Removes the key with all its values and subkeys.
TTestRegistryKey::~TTestRegistryKey() { RegDeleteTreeW(HKEY_CURRENT_USER, SubKey.c_str()); }

TSettingsFolderGuard::TSettingsFolderGuard()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    Original = UnicodeString(temp) + L"Brimwater";
    // When no folder exists SavedAs stays empty and the destructor only deletes what the test
    // created.
    if (DirectoryExists(Original)) {
        SavedAs = Original + L"-saved-" + UniqueName();
        // If the move fails the constructor throws, the destructor never runs, and the original
        // folder is left untouched.
        if (!MoveFileW(Original.c_str(), SavedAs.c_str()))
            throw std::runtime_error("cannot move " + ToUtf8(Original) + " aside");
    }
}

TSettingsFolderGuard::~TSettingsFolderGuard()
{
    // Deletes whatever the test left there before the saved folder is moved back; MoveFileW would
    // fail if the name were still taken.
    RemoveTree(Original);
    if (!SavedAs.IsEmpty())
        MoveFileW(SavedAs.c_str(), Original.c_str());
}

DWORD RunProcess(const UnicodeString& commandLine, DWORD timeoutMs)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command-line buffer, so it gets a private copy.
    UnicodeString writable = commandLine;
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + ToUtf8(commandLine));
    // Only the process handle is needed for waiting.
    CloseHandle(process.hThread);
    DWORD exitCode = 0;
    const bool ended = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
    if (ended)
        GetExitCodeProcess(process.hProcess, &exitCode);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    if (!ended)
        throw std::runtime_error("timed out: " + ToUtf8(commandLine));
    return exitCode;
}

bool WaitForFile(const UnicodeString& path, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!FileExists(path)) {
        // The unsigned subtraction stays correct when the tick count wraps.
        if (GetTickCount() - start > timeoutMs)
            return false;
        // Polls every 20 ms.
        Sleep(20);
    }
    return true;
}

UnicodeString ExeFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return ExtractFilePath(path);
}

std::vector<UnicodeString> FilesIn(const UnicodeString& folder)
{
    std::vector<UnicodeString> names;
    WIN32_FIND_DATAW found;
    // "\\*" matches every entry; an absent folder gives INVALID_HANDLE_VALUE and an empty result.
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Skips folders, including "." and "..".
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // FindFirstFile/FindNextFile give no guaranteed order; sorting makes comparisons
    // deterministic.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFileBytes(const UnicodeString& path, const std::string& bytes)
{
    // Binary so that bytes are written unchanged; trunc replaces any earlier content.
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + ToUtf8(path));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const UnicodeString& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + ToUtf8(path));
    std::ostringstream content;
    // Streams the whole file buffer into memory.
    content << in.rdbuf();
    return content.str();
}

UnicodeString FromUnixPath(const std::string& unixPath)
{
    // "/tmp/out/a.txt" becomes "Z:\tmp\out\a.txt".
    UnicodeString path = L"Z:" + FromUtf8(unixPath);
    return StringReplace(path, L"/", L"\\", rfReplaceAll);
}

UnicodeString GetEnv(const wchar_t* name)
{
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    // Zero means unset (or empty); a length at or beyond the buffer is the size needed, not a
    // copied value, so both give an empty string.
    return length == 0 || length >= 32768 ? UnicodeString() : UnicodeString(buffer, static_cast<int>(length));
}

int RunOwnTests(const UnicodeString& filter, const wchar_t* variable, const UnicodeString& value,
                DWORD timeoutMilliseconds)
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The path is quoted so a folder with spaces stays one argument.
    UnicodeString commandLine = UnicodeString(L"\"") + exe + L"\" --gtest_color=no --gtest_filter=" + filter;
    // The child is started with a null environment, so it inherits this process's block; the
    // variable is set just for that moment.
    SetEnvironmentVariableW(variable, value.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(exe,                 // lpApplicationName
                                        commandLine.data(),  // lpCommandLine
                                        nullptr,             // lpProcessAttributes
                                        nullptr,             // lpThreadAttributes
                                        FALSE,               // bInheritHandles
                                        0,                   // dwCreationFlags
                                        nullptr,             // lpEnvironment: ours, with the variable
                                        nullptr,             // lpCurrentDirectory
                                        &startup,            // lpStartupInfo
                                        &process);           // lpProcessInformation
    // Removed whether or not the start succeeded, so later tests in this process do not see it.
    SetEnvironmentVariableW(variable, nullptr);
    if (!started)
        return -1;
    // Both handles are given to TKernelHandle owners before any early return.
    TKernelHandle processHandle(process.hProcess);
    TKernelHandle threadHandle(process.hThread);
    if (WaitForSingleObject(processHandle.Get(), timeoutMilliseconds) != WAIT_OBJECT_0) {
        // A child that outlived the timeout is killed and reported as -1, the same as a failed
        // start.
        TerminateProcess(processHandle.Get(), 1);
        return -1;
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(processHandle.Get(), &exitCode);
    return static_cast<int>(exitCode);
}

}  // namespace testsupport
