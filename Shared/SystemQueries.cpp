/*
 * Answers questions about the running system and the program's look: one version test through the
 * system's version verification, and two queries of the active style's state.
 */
#include "SystemQueries.h"

#include <windows.h>

#include "Styles.h"

bool IsWinVersionOrNewer(TWinVersionNumbers version)
{
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwMajorVersion = static_cast<DWORD>(version.Major);
    info.dwMinorVersion = static_cast<DWORD>(version.Minor);
    DWORD typeMask = VER_MAJORVERSION | VER_MINORVERSION;
    // The system compares major and minor as one ordered pair: 10.0 is newer than 6.3.
    ULONGLONG condition = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
    // With build 0 the build is left out of the mask, so {10, 0, 0} passes on every build of 10.0
    // and later.
    if (version.Build != 0) {
        info.dwBuildNumber = static_cast<DWORD>(version.Build);
        typeMask |= VER_BUILDNUMBER;
        condition = VerSetConditionMask(condition, VER_BUILDNUMBER, VER_GREATER_EQUAL);
    }
    // A zero result means either an older system or a failed call; both read as false.
    return VerifyVersionInfoW(&info, typeMask, condition) != FALSE;
}

bool IsDarkThemeEnabled() { return !TStyleManager::ActiveStyle()->IsSystemStyle(); }

bool AreThemesEnabled() { return StyleServices()->Enabled(); }
