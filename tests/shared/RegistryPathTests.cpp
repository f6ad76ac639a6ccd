// Registry key paths as the host writes them into the settings.
#include <gtest/gtest.h>

#include "RegistryPath.h"

// Only exact, upper-case full root names are recognised. Anything else, including HKCU and
// HKEY_PERFORMANCE_DATA, gives nullptr. The path still gets everything from the first backslash
// on.
TEST(RegistryPath, SplitsRootAndKeyPath)
{
    struct Case {
        const wchar_t* text;
        HKEY root;
        const wchar_t* path;
    };
    const Case cases[] = {
        {L"HKEY_CURRENT_USER\\Software\\Vendor", HKEY_CURRENT_USER, L"\\Software\\Vendor"},
        {L"HKEY_LOCAL_MACHINE\\Software\\", HKEY_LOCAL_MACHINE, L"\\Software\\"},
        {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER, L""},
        {L"HKEY_DYN_DATA\\x", HKEY_DYN_DATA, L"\\x"},
        {L"\\Software\\Vendor", nullptr, L"\\Software\\Vendor"},
        {L"hkey_current_user\\Software", nullptr, L"\\Software"},
        {L"HKCU\\Software", nullptr, L"\\Software"},
        {L"HKEY_PERFORMANCE_DATA\\x", nullptr, L"\\x"},
        {L"", nullptr, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        // The path starts as "stale", so every case, even the empty one, checks that it is
        // overwritten.
        UnicodeString path = L"stale";
        EXPECT_EQ(ExtractRegRootAndPath(c.text, path), c.root);
        EXPECT_EQ(path, UnicodeString(c.path));
    }
    UnicodeString root, path;
    // This overload gives the root as text instead of a key.
    ExtractRegRootAndPath(L"HKEY_USERS\\.DEFAULT\\x", root, path);
    EXPECT_EQ(root, UnicodeString(L"HKEY_USERS"));
    EXPECT_EQ(path, UnicodeString(L"\\.DEFAULT\\x"));
}

// Each of the six roots must survive the trip to text and back. HKEY_PERFORMANCE_DATA and null
// give empty text.
TEST(RegistryPath, RootNamesBothWays)
{
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG,
                      HKEY_DYN_DATA})
        EXPECT_EQ(RootKeyFromString(RootKeyToString(root)), root);
    EXPECT_EQ(RootKeyToString(HKEY_PERFORMANCE_DATA), UnicodeString());
    EXPECT_EQ(RootKeyToString(nullptr), UnicodeString());
}
