// Fixtures shared by the test areas: a scratch folder, a scratch registry key,
// file contents, and the environment the suite's launcher sets.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "UnicodeString.h"

namespace testsupport {

// A new, empty folder under the user's temporary folder; removed with
// everything in it when the object goes.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    // The folder without a trailing backslash.
    const UnicodeString& Path() const { return Folder; }
    // Path() + "\" + name.
    UnicodeString operator/(const UnicodeString& name) const { return Folder + L"\\" + name; }

private:
    UnicodeString Folder;
};

// A new key under HKEY_CURRENT_USER\Software\UpdaterTests; deleted with its
// values and subkeys when the object goes.
class TTestRegistryKey {
public:
    TTestRegistryKey();
    ~TTestRegistryKey();
    TTestRegistryKey(const TTestRegistryKey&) = delete;
    TTestRegistryKey& operator=(const TTestRegistryKey&) = delete;
    // "HKEY_CURRENT_USER\Software\UpdaterTests\<unique>", the form the settings use.
    UnicodeString FullPath() const { return L"HKEY_CURRENT_USER\\" + SubKey; }
    // "Software\UpdaterTests\<unique>"
    const UnicodeString& Path() const { return SubKey; }

private:
    UnicodeString SubKey;
};

// Moves the folder %TEMP%\Brimwater (which holds the settings file shared by
// a host and the updater) aside while the object lives, so that a test starts
// without it, and puts the original back afterwards.
class TSettingsFolderGuard {
public:
    TSettingsFolderGuard();
    ~TSettingsFolderGuard();
    TSettingsFolderGuard(const TSettingsFolderGuard&) = delete;
    TSettingsFolderGuard& operator=(const TSettingsFolderGuard&) = delete;
    // %TEMP%\Brimwater without a trailing backslash.
    const UnicodeString& Folder() const { return Original; }

private:
    UnicodeString Original;
    UnicodeString SavedAs;  // empty when there was nothing to keep
};

// Runs a command line and waits for the process to end; its exit code.
// Throws std::runtime_error when it cannot start or outlives timeoutMs (it is
// then terminated).
DWORD RunProcess(const UnicodeString& commandLine, DWORD timeoutMs = 60000);
// Waits until a file exists; false when timeoutMs passed first.
bool WaitForFile(const UnicodeString& path, DWORD timeoutMs = 60000);
// The folder of the running test program, with a trailing backslash.
UnicodeString ExeFolder();

// The names of the files (not folders) in a folder, sorted.
std::vector<UnicodeString> FilesIn(const UnicodeString& folder);

void WriteFileBytes(const UnicodeString& path, const std::string& bytes);
// The whole file; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const UnicodeString& path);
// A Unix path as Wine sees it (Z: drive), for files the Linux side writes.
UnicodeString FromUnixPath(const std::string& unixPath);
// An environment variable, empty when it is not set.
UnicodeString GetEnv(const wchar_t* name);

// Runs this test program again in a process of its own with a test filter and
// one extra environment variable; returns its exit code (-1 when it could not
// be started or did not end within the time).
int RunOwnTests(const UnicodeString& filter, const wchar_t* variable, const UnicodeString& value,
                DWORD timeoutMilliseconds = 60000);

}  // namespace testsupport
