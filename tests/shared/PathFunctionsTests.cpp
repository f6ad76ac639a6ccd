// Path splitting and text splitting helpers.
#include <gtest/gtest.h>

#include "PathFunctions.h"

// A trailing backslash is ignored, and the split is at the last backslash. For a drive alone, the
// last portion is the drive and the parent is empty. For the URL-like path, the query stays in the
// last portion.
TEST(PathFunctions, LastPortionAndParent)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* last;
        const wchar_t* parent;
    };
    const Case cases[] = {
        {L"C:\\A\\B", L"B", L"C:\\A"},
        {L"C:\\A\\B\\", L"B", L"C:\\A"},
        {L"C:\\", L"C:", L""},
        {L"C:", L"C:", L""},
        {L"setup.exe", L"setup.exe", L""},
        {L"http:\\\\host\\dir\\setup.exe?x=1", L"setup.exe?x=1", L"http:\\\\host\\dir"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.path));
        EXPECT_EQ(ExtractLastPathPortion(c.path), UnicodeString(c.last));
        EXPECT_EQ(ExtractParentPath(c.path), UnicodeString(c.parent));
    }
    // Twice up from a folder three levels below the root.
    EXPECT_EQ(ExtractParentPath(ExtractParentPath(L"C:\\A\\B\\C")), UnicodeString(L"C:\\A"));
}

// skipEmpty drops empty pieces, so empty text gives no pieces with it and one empty piece without
// it.
TEST(PathFunctions, SplitStr)
{
    using Pieces = std::vector<UnicodeString>;
    struct Case {
        const wchar_t* text;
        bool skipEmpty;
        Pieces expected;
    };
    const Case cases[] = {
        {L"a,,b", false, {L"a", L"", L"b"}},
        {L"a,,b", true, {L"a", L"b"}},
        {L"", false, {L""}},
        {L"", true, {}},
        {L"a,", false, {L"a", L""}},
        {L"a,", true, {L"a"}},
        {L"1024,4096", true, {L"1024", L"4096"}},
        {L"abc", false, {L"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.text));
        EXPECT_EQ(SplitStr(c.text, L",", c.skipEmpty), c.expected);
    }
    // Matches do not overlap.
    EXPECT_EQ(SplitStr(L"a::::b", L"::", false), (Pieces{L"a", L"", L"b"}));
    EXPECT_EQ(SplitStr(L"a:::b", L"::", false), (Pieces{L"a", L":b"}));
}
