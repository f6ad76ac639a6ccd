// File names taken from download addresses, and the installer's command line.
#include <gtest/gtest.h>

#include "HTTPDownloaderThread.h"
#include "UpdaterFormUnit.h"

TEST(ExtractFileNameFromUri, TakesTheLastPathSegment)
{
    struct Case {
        const wchar_t* address;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"http://127.0.0.1/dir/setup.exe", L"setup.exe"},
        {L"https://host/dir/", L"dir"},
        {L"http://host/get.php?id=5", L"get.php?id=5"},
        {L"http://host/dir/setup.exe?v=2", L"setup.exe?v=2"},
        {L"setup.exe", L"setup.exe"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        // Labels each failure with its address, so the failing case can be told apart inside the
        // loop.
        SCOPED_TRACE(ToUtf8(c.address));
        EXPECT_EQ(ExtractFileNameFromUri(c.address), UnicodeString(c.name));
    }
}

TEST(ExpandCommandLineParameters, ReplacesOnlyTheExactPlaceholder)
{
    struct Case {
        const wchar_t* exe;
        const wchar_t* parameters;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"C:\\A\\B\\C\\Updater.exe", L"/dir=\"%UP_LEVEL_CUR_DIR%\"", L"/dir=\"C:\\A\\\""},
        {L"C:\\A\\B\\C\\Updater.exe", L"%UP_LEVEL_CUR_DIR%x %UP_LEVEL_CUR_DIR%", L"C:\\A\\x C:\\A\\"},
        {L"C:\\A\\B\\C\\Updater.exe", L"%up_level_cur_dir%", L"%up_level_cur_dir%"},
        {L"C:\\A\\B\\C\\Updater.exe", L"%TEMP% /S", L"%TEMP% /S"},
        {L"C:\\Updater.exe", L"%UP_LEVEL_CUR_DIR%", L"\\"},
        {L"C:\\A\\Updater.exe", L"%UP_LEVEL_CUR_DIR%", L"\\"},
        {L"C:\\A\\B\\Updater.exe", L"%UP_LEVEL_CUR_DIR%", L"C:\\"},
        {L"C:\\A\\B\\C\\Updater.exe", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.exe) + " " + ToUtf8(c.parameters));
        EXPECT_EQ(ExpandCommandLineParameters(c.parameters, c.exe), UnicodeString(c.expected));
    }
}
