// Questions about the running system and the program's look.
#pragma once

// A Windows version; a build number of 0 means the build is not tested.
struct TWinVersionNumbers {
    int Major;
    int Minor;
    int Build;
};

// True when the running Windows is the given version or newer. The system
// reports its true version only to programs whose manifest declares support for it.
bool IsWinVersionOrNewer(TWinVersionNumbers version);
// True when the program draws itself in a style of its own rather than the
// system's look; the user's light or dark preference in Windows plays no part.
bool IsDarkThemeEnabled();
// The active style's services report the themed look as enabled.
bool AreThemesEnabled();
