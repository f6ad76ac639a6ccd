// The registry object: opening without creating, the root and relative key
// paths, value tests and types, and writes that fail loudly.
#include <gtest/gtest.h>

#include <windows.h>

#include "Registry.h"
#include "TestSupport.h"

using testsupport::TTestRegistryKey;

namespace {

// Opens the path under HKEY_CURRENT_USER for reading and closes it again at once, so checking a
// key leaves no handle open.
bool KeyExists(const UnicodeString& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Writes through the Win32 call rather than through TRegistry, so the reads below meet data that
// TRegistry did not write; a failing ASSERT here ends only this helper, not the calling test.
void SetValue(const UnicodeString& keyPath, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, keyPath.c_str(), name, type, data, size), ERROR_SUCCESS);
}

}  // namespace

// A fresh object has HKEY_CURRENT_USER as its root, full access and no key open.
TEST(Registry, DefaultsToCurrentUserWithFullAccess)
{
    const TRegistry registry;
    EXPECT_EQ(registry.RootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(registry.Access(), static_cast<unsigned long>(KEY_ALL_ACCESS));
    EXPECT_EQ(registry.CurrentKey(), nullptr);
}

// With no key current, a path starts at the root with or without its leading backslash; a failed
// open creates nothing, not even the first missing level, while a creating open makes every level
// down to Deeper, and a null root fails even when creating.
TEST(Registry, OpensOnlyExistingKeysUnlessAskedToCreate)
{
    TTestRegistryKey key;
    struct Case {
        const char* name;
        HKEY root;
        UnicodeString path;
        bool canCreate;
        bool opens;
        UnicodeString existsAfter;  // a key that must exist afterwards, or empty
        UnicodeString absentAfter;  // a key that must not exist afterwards, or empty
    };
    const Case cases[] = {
        {"existing, from the root", HKEY_CURRENT_USER, L"\\" + key.Path(), false, true, key.Path(), L""},
        {"existing, without the leading backslash", HKEY_CURRENT_USER, key.Path(), false, true, key.Path(), L""},
        {"missing, no creation", HKEY_CURRENT_USER, L"\\" + key.Path() + L"\\Missing\\Deeper", false, false, L"",
         key.Path() + L"\\Missing"},
        {"missing, created with its parents", HKEY_CURRENT_USER, L"\\" + key.Path() + L"\\New\\Deeper", true, true,
         key.Path() + L"\\New\\Deeper", L""},
        {"empty path opens the root itself", HKEY_CURRENT_USER, L"", false, true, L"", L""},
        {"null root, existing path", nullptr, L"\\" + key.Path(), false, false, L"", L""},
        {"null root, empty path", nullptr, L"", false, false, L"", L""},
        {"null root, creation", nullptr, L"\\" + key.Path() + L"\\NullRoot", true, false, L"",
         key.Path() + L"\\NullRoot"},
        {"wrong root", HKEY_LOCAL_MACHINE, L"\\" + key.Path(), false, false, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegistry registry;
        registry.SetRootKey(c.root);
        registry.SetAccess(KEY_READ | KEY_WRITE);
        EXPECT_EQ(registry.OpenKey(c.path, c.canCreate), c.opens);
        // A current key exists exactly when the open succeeded.
        EXPECT_EQ(registry.CurrentKey() != nullptr, c.opens);
        if (!c.existsAfter.IsEmpty()) {
            EXPECT_TRUE(KeyExists(c.existsAfter));
        }
        if (!c.absentAfter.IsEmpty()) {
            EXPECT_FALSE(KeyExists(c.absentAfter));
        }
    }
}

// An open without a leading backslash lands under the key already current, so Child is made below
// the test key and the integer written next lands there.
TEST(Registry, RelativePathsStartAtTheCurrentKey)
{
    TTestRegistryKey key;
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(L"\\" + key.Path(), false));
    ASSERT_TRUE(registry.OpenKey(L"Child", true));
    EXPECT_TRUE(KeyExists(key.Path() + L"\\Child"));
    registry.WriteInteger(L"Marker", 7);
    DWORD marker = 0;
    DWORD size = sizeof(marker);
    // RRF_RT_REG_DWORD makes the read fail unless the value was stored as a DWORD.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, (key.Path() + L"\\Child").c_str(), L"Marker", RRF_RT_REG_DWORD,
                           nullptr, &marker, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(marker, 7u);
    // A failed open keeps the key that was current.
    EXPECT_FALSE(registry.OpenKey(L"Missing", false));
    // Marker exists only in Child, so finding it shows the current key is still Child.
    EXPECT_TRUE(registry.ValueExists(L"Marker"));
    // A leading backslash goes back to the root.
    ASSERT_TRUE(registry.OpenKey(L"\\" + key.Path(), false));
    // Marker was written to Child only, so the test key, now current, holds none.
    EXPECT_FALSE(registry.ValueExists(L"Marker"));
    // A new root closes the current key.
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(registry.CurrentKey(), nullptr);
    // Closing with no key open raises nothing and leaves the current key null.
    registry.CloseKey();
    EXPECT_EQ(registry.CurrentKey(), nullptr);
}

TEST(Registry, ValuesTheirTypesAndTheirText)
{
    TTestRegistryKey key;
    const DWORD number = 42;
    const BYTE bytes[] = {1, 2, 3};
    const wchar_t expandable[] = L"%SystemRoot%\\x";
    // sizeof counts the literal's own terminator, so the data is a, 0, b, 0, 0: five characters in
    // ten bytes, ending in the empty string that a multi-string needs.
    const wchar_t multi[] = L"a\0b\0";
    // Three characters in six bytes with no terminator; ReadString must still give exactly abc.
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    SetValue(key.Path(), L"Expand", REG_EXPAND_SZ, expandable, sizeof(expandable));
    SetValue(key.Path(), L"Binary", REG_BINARY, bytes, sizeof(bytes));
    SetValue(key.Path(), L"Multi", REG_MULTI_SZ, multi, sizeof(multi));
    SetValue(key.Path(), L"Number", REG_DWORD, &number, sizeof(number));
    SetValue(key.Path(), L"Unterminated", REG_SZ, unterminated, sizeof(unterminated));
    // Only a terminator, two bytes, which reads back as an empty string.
    SetValue(key.Path(), L"EmptyString", REG_SZ, L"", sizeof(wchar_t));

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(L"\\" + key.Path(), false));
    // 3000 copies of one non-ASCII character, read back whole after the cases.
    const UnicodeString longText(L'\u00e4', 3000);
    registry.WriteString(L"String", L"Ordner & \u65e5\u672c");
    registry.WriteString(L"Long", longText);
    registry.WriteInteger(L"Integer", -1);
    // An empty name writes the key's default value, which the case with the empty name reads back.
    registry.WriteString(L"", L"default value");

    struct Case {
        const wchar_t* name;
        TRegDataType type;
        bool exists;
        const wchar_t* text;  // nullptr: ReadString raises
    };
    // Integer, binary and multi-string values raise from ReadString, while a missing value is not
    // an error and reads as empty text with type rdUnknown.
    const Case cases[] = {
        {L"String", rdString, true, L"Ordner & \u65e5\u672c"},
        {L"Expand", rdExpandString, true, L"%SystemRoot%\\x"},
        {L"Integer", rdInteger, true, nullptr},
        {L"Number", rdInteger, true, nullptr},
        {L"Binary", rdBinary, true, nullptr},
        {L"Multi", rdUnknown, true, nullptr},
        {L"Unterminated", rdString, true, L"abc"},
        {L"EmptyString", rdString, true, L""},
        {L"", rdString, true, L"default value"},
        {L"Missing", rdUnknown, false, L""},
        {L"string", rdString, true, L"Ordner & \u65e5\u672c"},  // value names ignore case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.name));
        EXPECT_EQ(registry.ValueExists(c.name), c.exists);
        EXPECT_EQ(registry.GetDataType(c.name), c.type);
        if (c.text)
            EXPECT_EQ(registry.ReadString(c.name), UnicodeString(c.text));
        else
            EXPECT_THROW(registry.ReadString(c.name), ERegistryException);
    }
    EXPECT_EQ(registry.ReadString(L"Long"), longText);

    DWORD integer = 0;
    DWORD size = sizeof(integer);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.Path().c_str(), L"Integer", RRF_RT_REG_DWORD, nullptr, &integer,
                           &size),
              ERROR_SUCCESS);
    // WriteInteger(-1) is stored as the DWORD with all 32 bits set.
    EXPECT_EQ(integer, 0xFFFFFFFFu);

    // A second delete of the same value answers false rather than raising.
    EXPECT_TRUE(registry.DeleteValue(L"String"));
    EXPECT_FALSE(registry.ValueExists(L"String"));
    EXPECT_FALSE(registry.DeleteValue(L"String"));
}

// Each failing write must raise ERegistryException, whose message holds both the system's text for
// the error and the value's name.
TEST(Registry, FailedWritesRaiseWithTheSystemsMessage)
{
    TTestRegistryKey key;
    struct Case {
        const char* name;
        unsigned long access;  // 0: no key is opened
        LONG error;
    };
    const Case cases[] = {
        {"key opened for reading only", KEY_READ, ERROR_ACCESS_DENIED},
        {"no key open", 0, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegistry registry;
        // With access 0 nothing is opened, so the writes have no key to go to.
        if (c.access) {
            registry.SetAccess(c.access);
            ASSERT_TRUE(registry.OpenKey(L"\\" + key.Path(), false));
        }
        for (int write = 0; write < 2; ++write) {
            try {
                if (write == 0)
                    registry.WriteString(L"FinalFileName", L"setup.exe");
                else
                    registry.WriteInteger(L"Done", 0);
                ADD_FAILURE() << "no error raised";
            } catch (const ERegistryException& error) {
                // Pos gives 0 when the text is absent, so a result above 0 means the message
                // contains it.
                EXPECT_GT(error.Message.Pos(SysErrorMessage(static_cast<unsigned long>(c.error))), 0)
                    << error.what();
                EXPECT_GT(error.Message.Pos(write == 0 ? L"FinalFileName" : L"Done"), 0) << error.what();
            }
        }
        // The failed writes left neither value behind.
        EXPECT_FALSE(registry.ValueExists(L"FinalFileName"));
        EXPECT_FALSE(registry.ValueExists(L"Done"));
    }
}
