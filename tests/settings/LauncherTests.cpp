// The host-side launcher, run the way a host runs it: LauncherHost.exe (a
// stand-in host) is copied into a scratch host folder, with FakeUpdater.exe
// beside it as Updater.exe when the case wants one, and run there. The real
// registry, the real settings file and the real shell are used; the stand-in
// updater reads the settings file the way the updater does.
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "HandleOwner.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "UpdaterSettings.h"
#include "XMLDoc.h"

using testsupport::ExeFolder;
using testsupport::ReadFileBytes;
using testsupport::RunProcess;
using testsupport::TSettingsFolderGuard;
using testsupport::TTempFolder;
using testsupport::TTestRegistryKey;
using testsupport::WaitForFile;

namespace {

enum TKeyKind {
    kkNone,      // no registry key path
    kkMissing,   // a path naming a key that does not exist
    kkExisting,  // a path naming an existing key with "Done" and "FinalFileName"
    kkBadRoot,   // an existing key named with an unknown root name
};

const DWORD NoValue = REG_NONE;  // no "TargetFilePath" value

struct TLauncherCase {
    const char* name;
    const wchar_t* address;
    TKeyKind key;
    DWORD targetType;  // type of "TargetFilePath" under an existing key
    bool updaterPresent;
    bool expectStarted;
    bool expectSettingsFile;
    bool expectRecordCleared;  // "Done" and "FinalFileName" deleted
};

HKEY OpenTestKey(const UnicodeString& path)
{
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    return key;
}

bool ValueExists(const UnicodeString& keyPath, const wchar_t* name)
{
    return RegGetValueW(HKEY_CURRENT_USER, keyPath.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

void SetValue(const UnicodeString& keyPath, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, keyPath.c_str(), name, type, data, size), ERROR_SUCCESS);
}

void SetString(const UnicodeString& keyPath, const wchar_t* name, DWORD type, const UnicodeString& text)
{
    SetValue(keyPath, name, type, text.c_str(), static_cast<DWORD>((text.Length() + 1) * sizeof(wchar_t)));
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

UnicodeString Quoted(const UnicodeString& text) { return L"\"" + text + L"\""; }

}  // namespace

TEST(Launcher, PreparesTheRunAndStartsTheUpdater)
{
    const TLauncherCase cases[] = {
        {"empty address touches nothing", L"", kkExisting, REG_SZ, true, false, false, false},
        {"no registry key: Brimwater folder, auto-start", L"https://127.0.0.1/setup.exe", kkNone, NoValue, true, true,
         true, false},
        {"key with a string target folder", L"https://127.0.0.1/setup.exe", kkExisting, REG_SZ, true, true, true,
         true},
        {"key that does not exist", L"https://127.0.0.1/setup.exe", kkMissing, NoValue, true, false, false, false},
        {"unknown root name", L"https://127.0.0.1/setup.exe", kkBadRoot, REG_SZ, true, false, false, false},
        {"no TargetFilePath value", L"https://127.0.0.1/setup.exe", kkExisting, NoValue, true, false, false, true},
        {"TargetFilePath expandable", L"https://127.0.0.1/setup.exe", kkExisting, REG_EXPAND_SZ, true, false, false,
         true},
        {"TargetFilePath a number", L"https://127.0.0.1/setup.exe", kkExisting, REG_DWORD, true, false, false, true},
        {"no Updater.exe, no key", L"https://127.0.0.1/setup.exe", kkNone, NoValue, false, false, true, false},
        {"no Updater.exe, key", L"https://127.0.0.1/setup.exe", kkExisting, REG_SZ, false, false, true, true},
    };
    for (const TLauncherCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettingsFolderGuard settingsFolder;
        TTempFolder host;
        TTempFolder targets;
        TTestRegistryKey key;
        // A folder two levels deep that does not exist yet: the launcher creates it.
        const UnicodeString registryTarget = targets / L"Orvalis \u00e4\\Updates";

        ASSERT_TRUE(CopyFileW((ExeFolder() + L"LauncherHost.exe").c_str(), (host / L"Host.exe").c_str(), TRUE));
        if (c.updaterPresent) {
            ASSERT_TRUE(
                CopyFileW((ExeFolder() + L"FakeUpdater.exe").c_str(), (host / L"Updater.exe").c_str(), TRUE));
        }

        UnicodeString registryKey;
        switch (c.key) {
        case kkNone: break;
        case kkMissing: registryKey = key.FullPath() + L"\\Missing"; break;
        case kkExisting: registryKey = key.FullPath(); break;
        case kkBadRoot: registryKey = L"HKCU\\" + key.Path(); break;
        }
        if (c.key == kkExisting || c.key == kkBadRoot) {
            const DWORD zero = 0;
            SetValue(key.Path(), L"Done", REG_DWORD, &zero, sizeof(zero));
            SetString(key.Path(), L"FinalFileName", REG_SZ, L"setup.exe");
            if (c.targetType == REG_SZ || c.targetType == REG_EXPAND_SZ)
                SetString(key.Path(), L"TargetFilePath", c.targetType, registryTarget);
            else if (c.targetType == REG_DWORD)
                SetValue(key.Path(), L"TargetFilePath", REG_DWORD, &zero, sizeof(zero));
        }

        const UnicodeString commandLine = L"/S /D=%UP_LEVEL_CUR_DIR%";
        const DWORD exitCode = RunProcess(Quoted(host / L"Host.exe") + L" " + Quoted(c.address) + L" " +
                                          Quoted(registryKey) + L" " + Quoted(commandLine));
        EXPECT_EQ(exitCode, c.expectStarted ? 1u : 0u);

        // The settings file, as the updater will see it.
        ASSERT_EQ(FileExists(TUpdaterSettings::File()), c.expectSettingsFile);
        if (c.expectSettingsFile) {
            const TUpdaterSettings settings;
            const UnicodeString expectedTarget = c.key == kkNone ? settingsFolder.Folder() : registryTarget;
            EXPECT_EQ(settings.Read(L"FileOnWeb"), UnicodeString(c.address));
            EXPECT_EQ(settings.Read(L"TargetFilePath"), expectedTarget);
            EXPECT_TRUE(DirectoryExists(expectedTarget));
            EXPECT_EQ(settings.Read(L"AutoStartTargetFile"), UnicodeString(c.key == kkNone ? L"1" : L"0"));
            EXPECT_EQ(settings.Read(L"CommandLineParameters"), commandLine);
            const TXMLNode registryElement =
                LoadXMLDocument(TUpdaterSettings::File()).DocumentElement().FindChild(L"RegistryKey");
            EXPECT_EQ(registryElement.IsEmpty(), registryKey.IsEmpty());
            EXPECT_EQ(settings.Read(L"RegistryKey"), registryKey);
            // The host's look and proxy record (fixed in LauncherHost.cpp).
            EXPECT_TRUE(settings.UpdaterMinimized());
            EXPECT_EQ(settings.Read(L"TopText"), UnicodeString(L"Orvalis & <updates>"));
            EXPECT_EQ(settings.Read(L"BottomTextPart1"), UnicodeString(L"Received "));
            EXPECT_EQ(settings.Read(L"BottomTextPart2"), UnicodeString(L" KB"));
            EXPECT_TRUE(settings.IsDarkTheme());
            EXPECT_TRUE(settings.is_use_proxy());
            EXPECT_EQ(settings.Read(L"ProxyAddress"), UnicodeString(L"127.0.0.1"));
            EXPECT_EQ(settings.Read(L"ProxyPort"), UnicodeString(L"3128"));
            EXPECT_TRUE(settings.is_authorization_required());
            EXPECT_EQ(settings.Read(L"ProxyUsername"), UnicodeString(L"user"));
            EXPECT_EQ(settings.Read(L"ProxyPassword"), UnicodeString(L"p\u00e4ss word"));
        } else {
            EXPECT_FALSE(DirectoryExists(registryTarget));
        }

        // The registry.
        if (c.key == kkExisting || c.key == kkBadRoot) {
            EXPECT_EQ(ValueExists(key.Path(), L"Done"), !c.expectRecordCleared);
            EXPECT_EQ(ValueExists(key.Path(), L"FinalFileName"), !c.expectRecordCleared);
        }
        if (c.key == kkMissing) {
            TRegKey missing(OpenTestKey(key.Path() + L"\\Missing"));
            EXPECT_FALSE(missing) << "the launcher must not create the key";
        }

        // The updater's command line.
        const UnicodeString recorded = host / L"arguments.txt";
        if (c.expectStarted) {
            ASSERT_TRUE(WaitForFile(recorded)) << "Updater.exe did not run";
            const std::vector<std::string> lines = Lines(ReadFileBytes(recorded));
            ASSERT_GE(lines.size(), 2u);
            // What the updater's settings object read before its entry function ran.
            EXPECT_EQ(FromUtf8(lines[1]), UnicodeString(c.address));
            EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), std::vector<std::string>{"-Start"});
            // Let the recorder end before its folder goes.
            TKernelHandle updater(OpenProcess(SYNCHRONIZE, FALSE, std::stoul(lines[0])));
            if (updater)
                WaitForSingleObject(updater.Get(), 30000);
        } else {
            EXPECT_FALSE(FileExists(recorded));
        }
    }
}
