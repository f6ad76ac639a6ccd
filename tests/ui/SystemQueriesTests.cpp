// Windows version tests as the window chrome asks them, on the Windows
// versions Wine can pretend to be, and the style query.
#include <gtest/gtest.h>

#include "HandleOwner.h"
#include "SimpleFunctions.h"
#include "TestSupport.h"

namespace {

const wchar_t WindowsVersionVariable[] = L"UPDATER_UI_WINDOWS_VERSION";

struct TVersionCase {
    const wchar_t* wineName;  // as winecfg names it
    bool vista, win8, win81, win10;
};
const TVersionCase VersionCases[] = {
    {L"win7", true, false, false, false},
    {L"win81", true, true, true, false},
    {L"win10", true, true, true, true},
};

// Runs in a process that Wine presents as the Windows version the variable names.
TEST(SystemQueriesOnVersion, TheVersionsUpToTheRunningOneAreReached)
{
    const UnicodeString wineName = testsupport::GetEnv(WindowsVersionVariable);
    if (wineName.IsEmpty())
        GTEST_SKIP() << "runs in its own process";
    for (const TVersionCase& c : VersionCases) {
        if (wineName != c.wineName)
            continue;
        EXPECT_EQ(IsWinVersionOrNewer({6, 0, 0}), c.vista);
        EXPECT_EQ(IsWinVersionOrNewer({6, 2, 0}), c.win8);
        EXPECT_EQ(IsWinVersionOrNewer({6, 3, 0}), c.win81);
        EXPECT_EQ(IsWinVersionOrNewer({10, 0, 0}), c.win10);
        EXPECT_FALSE(IsWinVersionOrNewer({11, 0, 0}));
        EXPECT_FALSE(IsWinVersionOrNewer({10, 1, 0}));
        // A build number is compared too: build 1 is reached, an enormous one is not.
        EXPECT_EQ(IsWinVersionOrNewer({6, 0, 1}), c.vista);
        EXPECT_FALSE(IsWinVersionOrNewer({6, 0, 99999999}));
        return;
    }
    ADD_FAILURE() << "unknown version " << wineName;
}

TEST(SystemQueries, VersionTestsFollowTheRunningWindows)
{
    // Wine presents a program as the version its registry names for it.
    const wchar_t key[] = L"Software\\Wine\\AppDefaults\\ui_tests.exe";
    for (const TVersionCase& c : VersionCases) {
        SCOPED_TRACE(ToUtf8(c.wineName));
        TRegKey appDefaults;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  appDefaults.Receive(), nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(appDefaults.Get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.wineName),
                       static_cast<DWORD>((wcslen(c.wineName) + 1) * sizeof(wchar_t)));
        EXPECT_EQ(testsupport::RunOwnTests(L"SystemQueriesOnVersion.*", WindowsVersionVariable, c.wineName), 0);
        RegDeleteValueW(appDefaults.Get(), L"Version");
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, key);
}

TEST(SystemQueries, WithoutAStyleOfItsOwnTheProgramIsNotDark)
{
    EXPECT_FALSE(IsDarkThemeEnabled());
}

}  // namespace
