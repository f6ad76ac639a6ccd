// Free file names, unique files, single-file shell operations and the
// temporary folder, on real files in a scratch folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "FileFunctions.h"
#include "HandleOwner.h"
#include "SysUtils.h"
#include "TestSupport.h"

using testsupport::ReadFileBytes;
using testsupport::TTempFolder;
using testsupport::WriteFileBytes;

namespace {

// Keeps the shell calls below from showing progress, confirmation or error dialogs, so no test
// waits for a user.
const unsigned short QuietFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

// True when nobody holds the file open: it can be opened with no sharing.
bool IsClosed(const UnicodeString& path)
{
    // Share mode 0 makes this open fail while any other handle to the file is open. OPEN_EXISTING
    // makes a missing file count as not closed instead of creating it.
    TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

// FileExists is checked first, so a missing file counts as not empty without reaching
// ReadFileBytes.
bool IsEmptyFile(const UnicodeString& path) { return FileExists(path) && ReadFileBytes(path).empty(); }

// Traits for THandleOwner: a find handle signals failure with INVALID_HANDLE_VALUE rather than
// null, and is released with FindClose.
struct TFindTraits {
    using Handle = HANDLE;
    static Handle Null() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { FindClose(h); }
};

// Counts only the entries directly inside the folder, without recursing. Subfolders and the "."
// and ".." entries carry FILE_ATTRIBUTE_DIRECTORY and are skipped.
int CountFiles(const UnicodeString& folder)
{
    WIN32_FIND_DATAW found;
    THandleOwner<TFindTraits> search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    int count = 0;
    if (search)
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ++count;
        } while (FindNextFileW(search.Get(), &found));
    return count;
}

}  // namespace

// The number goes straight after the name, before the extension, with no separator. The first free
// number from 2 up wins, so with setup.exe and setup3.exe taken the answer is setup2.exe. Only
// names with the same extension count as taken.
TEST(FileFunctions, UniqueFileFullPathCountsUpFromTwo)
{
    TTempFolder temp;
    struct Case {
        const char* name;
        const wchar_t* file;
        const wchar_t* extension;
        const wchar_t* folder;  // below temp
        bool trailingBackslash;
        // Unused slots stay null, and the loop below stops at the first null.
        const wchar_t* taken[3];  // files that exist already
        const wchar_t* expected;
    };
    // An empty extension turns into .tmp. A dotted name gets the number appended whole, so
    // setup.1.2 becomes setup.1.22.exe.
    const Case cases[] = {
        {"free name", L"setup", L".exe", L"a", false, {}, L"setup.exe"},
        {"two taken", L"setup", L".exe", L"b", false, {L"setup.exe", L"setup2.exe"}, L"setup3.exe"},
        {"trailing backslash", L"setup", L".exe", L"c", true, {L"setup.exe"}, L"setup2.exe"},
        {"gap in the numbers", L"setup", L".exe", L"d", false, {L"setup.exe", L"setup3.exe"}, L"setup2.exe"},
        {"empty extension", L"readme", L"", L"e", false, {L"readme.tmp"}, L"readme2.tmp"},
        {"other extensions do not count", L"setup", L".exe", L"f", false, {L"setup.msi", L"setup"}, L"setup.exe"},
        {"missing folder, two levels", L"setup", L".exe", L"g\\h", false, {}, L"setup.exe"},
        {"name with dots", L"setup.1.2", L".exe", L"i", false, {L"setup.1.2.exe"}, L"setup.1.22.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnicodeString folder = temp / c.folder;
        for (const wchar_t* taken : c.taken) {
            if (!taken)
                break;
            ASSERT_TRUE(ForceDirectories(folder));
            WriteFileBytes(folder + L"\\" + taken, "x");
        }
        const UnicodeString result =
            GetUniqueFileFullPath(c.file, c.extension, c.trailingBackslash ? folder + L"\\" : folder);
        EXPECT_EQ(result, folder + L"\\" + c.expected);
        EXPECT_TRUE(DirectoryExists(folder));
        EXPECT_FALSE(FileExists(result)) << "nothing is created at the returned path";
    }
}

// The folder sits below a regular file, so it cannot be created. The plain name is still returned,
// and the folder stays missing.
TEST(FileFunctions, UniqueFileFullPathReturnsAPathEvenWhenTheFolderCannotBeMade)
{
    TTempFolder temp;
    WriteFileBytes(temp / L"file", "x");
    const UnicodeString folder = temp / L"file\\sub";
    EXPECT_EQ(GetUniqueFileFullPath(L"setup", L".exe", folder), folder + L"\\setup.exe");
    EXPECT_FALSE(DirectoryExists(folder));
}

// An empty extension gives .tmp, and a long prefix keeps only its first three characters. Each
// created file must be empty and openable without sharing.
TEST(FileFunctions, CreateUniqueFileMakesAnEmptyClosedFile)
{
    TTempFolder temp;
    struct Case {
        const char* name;
        const wchar_t* prefix;
        const wchar_t* extension;
        const wchar_t* folder;  // below temp
        const wchar_t* expectedExtension;
        const wchar_t* expectedStart;  // of the file name
    };
    const Case cases[] = {
        {"system's extension", L"upd", L"", L"a", L".tmp", L"upd"},
        {"own extension", L"upd", L".part", L"b", L".part", L"upd"},
        {"long prefix is cut to three", L"downloader", L".bin", L"c", L".bin", L"dow"},
        {"empty prefix", L"", L".bin", L"d", L".bin", L""},
        {"missing folder is created", L"upd", L".bin", L"e\\f", L".bin", L"upd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnicodeString folder = temp / c.folder;
        const UnicodeString path = CreateUniqueFile(c.prefix, c.extension, folder);
        EXPECT_EQ(ExtractFileDir(path).CompareIC(folder), 0) << path;
        EXPECT_EQ(ExtractFileExt(path).CompareIC(c.expectedExtension), 0) << path;
        // Pos is 1-based, so a name starting with the prefix gives 1. An empty expected start
        // expects 0.
        EXPECT_EQ(ExtractFileName(path).Pos(c.expectedStart), c.expectedStart[0] ? 1 : 0) << path;
        EXPECT_TRUE(IsEmptyFile(path)) << path;
        EXPECT_TRUE(IsClosed(path)) << path;
        // The system's file of the same number does not stay behind.
        if (c.extension[0]) {
            EXPECT_FALSE(FileExists(ChangeFileExt(path, L".tmp"))) << path;
        }
        // Only the one file is left in the folder.
        EXPECT_EQ(CountFiles(folder), 1);
    }
}

// "keep" is written into the first file, so a second call that reused or truncated it would show
// up in the last checks.
TEST(FileFunctions, CreateUniqueFileGivesDistinctFiles)
{
    TTempFolder temp;
    const UnicodeString first = CreateUniqueFile(L"upd", L".bin", temp.Path());
    WriteFileBytes(first, "keep");
    const UnicodeString second = CreateUniqueFile(L"upd", L".bin", temp.Path());
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadFileBytes(first), "keep");
    EXPECT_TRUE(IsEmptyFile(second));
}

TEST(FileFunctions, CreateUniqueFileFallsBackToATimeName)
{
    TTempFolder temp;
    WriteFileBytes(temp / L"file", "x");
    // Below a file nothing can be made: the system's names fail, and so does the fall-back file.
    const UnicodeString folder = temp / L"file\\sub";
    struct Case {
        const wchar_t* extension;
        const wchar_t* expectedExtension;
    };
    for (const Case& c : {Case{L".bin", L".bin"}, Case{L"", L".tmp"}}) {
        SCOPED_TRACE(ToUtf8(c.extension));
        const UnicodeString path = CreateUniqueFile(L"upd", c.extension, folder);
        const UnicodeString name = ExtractFileName(path);
        EXPECT_EQ(ExtractFilePath(path), folder + L"\\");
        // The name is "upd", six digits and a four-character extension (".bin" or ".tmp"), so 13
        // characters in all. ASSERT stops the case before SubString reads past a shorter name.
        ASSERT_EQ(name.Length(), 3 + 6 + 4) << path;
        EXPECT_EQ(name.SubString(1, 3), UnicodeString(L"upd"));
        // Indexing is 1-based: characters 4 to 9 are the digits, and 10 to 13 are the extension.
        for (int i = 4; i <= 9; ++i)
            EXPECT_TRUE(iswdigit(name[i])) << path;
        EXPECT_EQ(name.SubString(10, 4), UnicodeString(c.expectedExtension));
        EXPECT_FALSE(FileExists(path));
    }
}

TEST(FileFunctions, CreateUniqueFileRaisesForAnEmptyFolder)
{
    // An empty folder raises instead of taking the fall-back path of the test above.
    EXPECT_THROW(CreateUniqueFile(L"upd", L".bin", L""), EInOutError);
}

// Each case runs one operation on one source and, if withTarget, one target. It then compares the
// call's result and which files exist with the expected flags.
TEST(FileFunctions, SingleFileShellOperations)
{
    TTempFolder temp;
    struct Case {
        const char* name;
        unsigned int operation;
        bool sourceExists;
        bool withTarget;
        bool succeeds;
        bool sourceAfter;
        bool targetAfter;
    };
    const Case cases[] = {
        {"move", FO_MOVE, true, true, true, false, true},
        {"copy", FO_COPY, true, true, true, true, true},
        {"delete", FO_DELETE, true, false, true, false, false},
        {"rename", FO_RENAME, true, true, true, false, true},
        // Wine's shell reports a failed move as success (Windows does not),
        // so the failures are shown with the other operations.
        {"copy of a missing file", FO_COPY, false, true, false, false, false},
        {"rename of a missing file", FO_RENAME, false, true, false, false, false},
        {"delete of a missing file", FO_DELETE, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The non-ASCII letters check that wide names reach the shell intact.
        const UnicodeString source = temp / L"source \u00e4.bin";
        const UnicodeString target = temp / L"target \u00f6.bin";
        // Every case reuses the same two paths, so both are removed first. DeleteFileW simply
        // fails on a file that is not there.
        DeleteFileW(source.c_str());
        DeleteFileW(target.c_str());
        if (c.sourceExists)
            WriteFileBytes(source, "content");
        // Delete gets a null target. Each other case passes the target path.
        EXPECT_EQ(SHFileOperation_SingleFile(&source, c.withTarget ? &target : nullptr, c.operation, QuietFlags),
                  c.succeeds);
        EXPECT_EQ(FileExists(source), c.sourceAfter);
        EXPECT_EQ(FileExists(target), c.targetAfter);
        if (c.targetAfter) {
            EXPECT_EQ(ReadFileBytes(target), "content");
        }
    }
}

TEST(FileFunctions, ShellOperationOnSeveralFiles)
{
    TTempFolder temp;
    WriteFileBytes(temp / L"a.txt", "a");
    WriteFileBytes(temp / L"b.txt", "b");
    // The destination folder exists before the copy, and both files must land inside it under
    // their own names.
    ASSERT_TRUE(ForceDirectories(temp / L"into"));
    EXPECT_TRUE(SHFileOperationWrapper({temp / L"a.txt", temp / L"b.txt"}, {temp / L"into"}, FO_COPY, QuietFlags));
    EXPECT_EQ(ReadFileBytes(temp / L"into\\a.txt"), "a");
    EXPECT_EQ(ReadFileBytes(temp / L"into\\b.txt"), "b");
    // An empty target list is passed for the delete.
    EXPECT_TRUE(SHFileOperationWrapper({temp / L"a.txt", temp / L"b.txt"}, {}, FO_DELETE, QuietFlags));
    EXPECT_FALSE(FileExists(temp / L"a.txt"));
    EXPECT_FALSE(FileExists(temp / L"b.txt"));
}

// Each path is followed by a null, and the list ends with one more null. This is the double-null
// list the shell's file operations read. For example, "C:\a.txt" (8) + null + "D:\b" (4) + null +
// null is 15 characters. The lengths are given explicitly because a plain literal would stop at
// its first null.
TEST(FileFunctions, PathListBuffer)
{
    struct Case {
        const char* name;
        std::vector<UnicodeString> paths;
        std::wstring expected;
    };
    const Case cases[] = {
        {"two paths", {L"C:\\a.txt", L"D:\\b"}, std::wstring(L"C:\\a.txt\0D:\\b\0\0", 15)},
        {"one path", {L"x"}, std::wstring(L"x\0\0", 3)},
        {"no path", {}, std::wstring(L"\0", 1)},
        {"empty path in between", {L"a", L"", L"b"}, std::wstring(L"a\0\0b\0\0", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<wchar_t> buffer = CreateBufferFromPaths(c.paths);
        EXPECT_EQ(std::wstring(buffer.begin(), buffer.end()), c.expected);
    }
}

// The folder must match the system temp path in long form, end in a backslash and exist.
TEST(FileFunctions, TempDirIsTheLongFormWithABackslash)
{
    const UnicodeString temp = GetTempDirMy();
    ASSERT_FALSE(temp.IsEmpty());
    EXPECT_EQ(temp[temp.Length()], L'\\');
    EXPECT_TRUE(DirectoryExists(temp));
    wchar_t systemPath[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, systemPath);
    wchar_t longPath[MAX_PATH] = {};
    GetLongPathNameW(systemPath, longPath, MAX_PATH);
    // Both sides drop the trailing backslash, so only the folder itself is compared.
    EXPECT_EQ(ExcludeTrailingBackslash(temp), ExcludeTrailingBackslash(longPath));
    // A "~" would show that an 8.3 short component was left in the path.
    EXPECT_EQ(temp.Pos(L"~"), 0) << temp;
}
