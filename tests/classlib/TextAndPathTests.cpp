// The text type and the path functions that every other module builds on.
#include <gtest/gtest.h>

#include "SysUtils.h"
#include "TestSupport.h"

TEST(UnicodeString, PositionsAreOneBased)
{
    // Pos and LastPos give 1-based indexes, so the first "?" is at 2 and the last at 4; 0 means
    // not found, and an empty needle also gives 0.
    const UnicodeString text(L"a?b?c");
    EXPECT_EQ(text.Pos(L"?"), 2);
    EXPECT_EQ(text.LastPos(L"?"), 4);
    EXPECT_EQ(text.Pos(L"x"), 0);
    EXPECT_EQ(text.Pos(L""), 0);
    // SubString(start, count) counts from 1. Here it takes the third and fourth characters.
    EXPECT_EQ(text.SubString(3, 2), UnicodeString(L"b?"));
    // A count past the end is clamped: from 4 in the five-character text only two characters
    // remain, giving "?c".
    EXPECT_EQ(text.SubString(4, 100), UnicodeString(L"?c"));
    // A start beyond the end gives an empty string instead of throwing.
    EXPECT_EQ(text.SubString(9, 1), UnicodeString());
    EXPECT_EQ(text[1], L'a');
}

// ToInt accepts surrounding spaces, leading zeros and a leading sign. It throws EConvertError for
// hex prefixes, inner spaces, trailing letters, a lone sign, empty text, and 2147483648, one above
// the largest int, while 2147483647 still converts.
TEST(UnicodeString, ToIntAcceptsOnlyDecimalIntegers)
{
    struct Case {
        const wchar_t* text;
        bool valid;
        int value;
    };
    const Case cases[] = {
        {L"8080", true, 8080},     {L"0008080", true, 8080}, {L"-12", true, -12},  {L" 42 ", true, 42},
        {L"+7", true, 7},          {L"2147483647", true, 2147483647},
        {L"2147483648", false, 0}, {L"80a", false, 0},       {L"", false, 0},      {L"-", false, 0},
        {L"1 2", false, 0},        {L"0x50", false, 0},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels every failure inside this iteration with the case text, so a failing
        // case in the loop can be told apart from the others.
        SCOPED_TRACE(ToUtf8(c.text));
        if (c.valid)
            EXPECT_EQ(UnicodeString(c.text).ToInt(), c.value);
        else
            EXPECT_THROW(UnicodeString(c.text).ToInt(), EConvertError);
    }
}

// Only letter case is ignored; dashes are compared as they stand, so an extra or missing leading
// dash makes the result nonzero.
TEST(UnicodeString, CompareICIgnoresCaseOnly)
{
    EXPECT_EQ(UnicodeString(L"-start").CompareIC(L"-START"), 0);
    EXPECT_EQ(UnicodeString(L"-Start").CompareIC(L"-Start"), 0);
    EXPECT_NE(UnicodeString(L"--Start").CompareIC(L"-Start"), 0);
    EXPECT_NE(UnicodeString(L"Start").CompareIC(L"-Start"), 0);
}

TEST(UnicodeString, ReplaceDoesNotRescanInsertedText)
{
    // Each of the two matches becomes two copies, giving four in all; that count shows the scan
    // resumes after each inserted piece rather than inside it.
    EXPECT_EQ(StringReplace(L"%X%%X%", L"%X%", L"%X%%X%", rfReplaceAll), UnicodeString(L"%X%%X%%X%%X%"));
    EXPECT_EQ(StringReplace(L"a/b/c", L"/", L"\\", rfReplaceAll), UnicodeString(L"a\\b\\c"));
    // With flags 0, only the first match is replaced and the second slash stays.
    EXPECT_EQ(StringReplace(L"a/b/c", L"/", L"\\", 0), UnicodeString(L"a\\b/c"));
    // rfIgnoreCase lets the lowercase pattern match the uppercase "X" as well as the "x".
    EXPECT_EQ(StringReplace(L"aXbx", L"x", L"-", rfReplaceAll | rfIgnoreCase), UnicodeString(L"a-b-"));
}

TEST(UnicodeString, Utf8RoundTrip)
{
    // The text holds code points both below and above U+0800, so the round trip covers two-byte
    // and three-byte UTF-8 sequences, plus plain ASCII markup characters.
    const UnicodeString text(L"Gr\u00fc\u00dfe \u65e5\u672c & <x>");
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

TEST(PathFunctions, SplitNamesFoldersAndExtensions)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* dir;
        const wchar_t* ext;
    };
    // The extension is only what follows the last dot of the name ("archive.tar.gz" gives ".gz"),
    // and a dot in a folder name is not an extension. The directory keeps its backslash only for a
    // drive root. A path ending in a backslash has an empty name.
    const Case cases[] = {
        {L"C:\\A\\B\\setup.exe", L"setup.exe", L"C:\\A\\B", L".exe"},
        {L"C:\\A\\archive.tar.gz", L"archive.tar.gz", L"C:\\A", L".gz"},
        {L"C:\\A.dir\\noext", L"noext", L"C:\\A.dir", L""},
        {L"C:\\setup.exe", L"setup.exe", L"C:\\", L".exe"},
        {L"setup", L"setup", L"", L""},
        {L"C:\\A\\", L"", L"C:\\A", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(ExtractFileName(c.path), UnicodeString(c.name));
        EXPECT_EQ(ExtractFileDir(c.path), UnicodeString(c.dir));
        EXPECT_EQ(ExtractFileExt(c.path), UnicodeString(c.ext));
    }
    // An empty extension strips the current one, and the dot in the folder name is left alone.
    EXPECT_EQ(ChangeFileExt(L"C:\\A.dir\\setup.exe", L""), UnicodeString(L"C:\\A.dir\\setup"));
    EXPECT_EQ(ChangeFileExt(L"C:\\A.dir\\setup", L".tmp"), UnicodeString(L"C:\\A.dir\\setup.tmp"));
    EXPECT_EQ(IncludeTrailingBackslash(L"C:\\A"), UnicodeString(L"C:\\A\\"));
    EXPECT_EQ(IncludeTrailingBackslash(L"C:\\A\\"), UnicodeString(L"C:\\A\\"));
    // Only one trailing backslash is removed, so a doubled one leaves one behind.
    EXPECT_EQ(ExcludeTrailingBackslash(L"C:\\A\\\\"), UnicodeString(L"C:\\A\\"));
}

TEST(FileFunctions, ForceDirectoriesCreatesEveryLevel)
{
    testsupport::TTempFolder temp;
    const UnicodeString deep = temp / L"a\\b\\c";
    EXPECT_FALSE(DirectoryExists(deep));
    // The trailing backslash is accepted, and all three missing levels are created by the one
    // call.
    EXPECT_TRUE(ForceDirectories(deep + L"\\"));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_FALSE(FileExists(deep));
    testsupport::WriteFileBytes(deep + L"\\f.txt", "x");
    EXPECT_TRUE(FileExists(deep + L"\\f.txt"));
    // A file in the way makes the folder impossible, reported as false.
    EXPECT_FALSE(ForceDirectories(deep + L"\\f.txt\\sub"));
    // An empty path throws EInOutError rather than returning false like the blocked case above.
    EXPECT_THROW(ForceDirectories(L""), EInOutError);
}
