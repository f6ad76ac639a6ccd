// The whole update as a host sees it: the real Updater.exe, real local
// servers and proxy, the real registry, real signed and unsigned files, a
// real window under the X server.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "ExtCtrls.h"
#include "HttpTestSupport.h"
#include "SysUtils.h"
#include "UpdaterProcess.h"
#include "WindowSupport.h"

using namespace e2e;
using testsupport::FilesIn;
using testsupport::TTempFolder;
using testsupport::TTestRegistryKey;

namespace {

// A slow download (about 15 s) so that a test can act while it runs.
UnicodeString SlowFile()
{
    // The token from UniqueToken is placed in the path, and the file name stays setup.exe.
    return httptest::Origin(httptest::srvHttp) + L"/slow/3000000/16384/80/" + httptest::UniqueToken() + L"/setup.exe";
}

// SetUp points UPDATER_TEST_RECORD at started.txt in a per-test folder. Because the updater runs
// with the test's environment, programs it starts can write there. StartedPrograms reads that file
// as one line per program, with parts split by tabs. TearDown clears the variable so it does not
// leak into later tests.
class UpdateFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordFile = Records / L"started.txt";
        SetEnvironmentVariableW(L"UPDATER_TEST_RECORD", RecordFile.c_str());
    }
    void TearDown() override { SetEnvironmentVariableW(L"UPDATER_TEST_RECORD", nullptr); }

    TUpdateRequest Request(const UnicodeString& url, const UnicodeString& target, const UnicodeString& key = L"")
    {
        TUpdateRequest request;
        request.FileOnWeb = url;
        request.TargetFilePath = target;
        request.RegistryKey = key;
        request.Interface.TopText = L"Downloading update for the Orvalis...";
        request.Interface.BottomTextPart1 = L"Received: ";
        request.Interface.BottomTextPart2 = L" KB";
        return request;
    }

    // Writes the settings, runs the updater to its end and gives its exit code.
    DWORD RunToEnd(const TUpdateRequest& request)
    {
        // The settings are written before the process is created so that the new process finds
        // them; WriteSettings throws if writing fails.
        WriteSettings(request);
        TUpdaterProcess updater(L"-Start");
        // With the default timeout, a run that does not end is killed and reported as ~0u, which
        // fails every comparison with 0.
        return updater.WaitForExit();
    }

    // Waits until the partial download shows in the folder.
    static bool WaitForPartialFile(const UnicodeString& folder)
    {
        // Polls up to 1000 times, 20 ms apart (about 20 s). A file counts only once its size is
        // above zero; FileSize gives -1 when it cannot be read.
        for (int i = 0; i < 1000; ++i) {
            const auto files = FilesIn(folder);
            if (!files.empty() && FileSize(folder + L"\\" + files.front()) > 0)
                return true;
            Sleep(20);
        }
        return false;
    }

    // Starts a slow download through the proxy (the transport that writes as
    // it reads) and waits until its partial file is in the folder.
    static std::unique_ptr<TUpdaterProcess> StartSlowDownload(TUpdateRequest request)
    {
        // The request is taken by value, so setting the proxy here leaves the caller's copy
        // unchanged.
        request.Proxy = AuthenticatingProxy();
        WriteSettings(request);
        auto updater = std::make_unique<TUpdaterProcess>(L"-Start");
        // EXPECT rather than ASSERT, so the process is still returned on a timeout and the caller
        // can close it or let the destructor end it.
        EXPECT_TRUE(WaitForPartialFile(request.TargetFilePath));
        return updater;
    }

    // Red + green + blue of a point just inside the window's client area
    // (0 black, 765 white); the window is saved as a screenshot first.
    static int Brightness(HWND window, const UnicodeString& screenshot)
    {
        // Messages are pumped before the screenshot and capture, so the read below sees the window
        // after those 300 ms.
        testsupport::PumpMessages(300);
        testsupport::SaveScreenshot(window, screenshot);
        RECT frame;
        GetWindowRect(window, &frame);
        // The point (4, 4) in client coordinates is mapped to the screen and then made relative to
        // the window's top-left corner. For example, a frame left of 100 and a client x of 108
        // read the bitmap at x 8.
        POINT client = {4, 4};
        ClientToScreen(window, &client);
        TGdiObject bitmap = testsupport::CaptureWindow(window);
        const COLORREF pixel =
            testsupport::PixelAt(static_cast<HBITMAP>(bitmap.Get()), client.x - frame.left, client.y - frame.top);
        // Three channels of 0..255 give 0..765. The tests take above 600 as light and below 240 as
        // dark.
        return GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel);
    }

    static long long FileSize(const UnicodeString& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
            return -1;
        // The high and low 32-bit halves are joined, so a high part of 1 and a low part of 0 give
        // 4294967296 bytes.
        return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }

    // Members are built in declaration order and destroyed in reverse, so the settings guard
    // outlives the records folder.
    testsupport::TSettingsFolderGuard SettingsGuard;
    TTempFolder Records;
    UnicodeString RecordFile;
};

TEST_F(UpdateFlow, DeliversTheFileAndRecordsItsNameOnEachTransport)
{
    struct Case {
        const char* name;
        TProxyServerInfo proxy;
    };
    TProxyServerInfo proxyWithLeadingZeros = AuthenticatingProxy();
    // Leading zeros must still give the same port, as ToInt accepts "0008080".
    proxyWithLeadingZeros.Port = L"000" + proxyWithLeadingZeros.Port;
    const Case cases[] = {
        {"direct", TProxyServerInfo()},
        {"authenticating proxy, port written with leading zeros", proxyWithLeadingZeros},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own target folder and registry key, so files and values from the first
        // case cannot satisfy the second.
        TTempFolder target;
        TTestRegistryKey key;
        TUpdateRequest request = Request(ServedFile(L"setup.exe"), target.Path(), key.FullPath());
        request.Proxy = c.proxy;
        EXPECT_EQ(RunToEnd(request), 0u);

        EXPECT_EQ(FilesIn(target.Path()), std::vector<UnicodeString>{L"setup.exe"});
        EXPECT_TRUE(testsupport::ReadFileBytes(target / L"setup.exe") == ServedBytes(L"setup.exe"));
        // The record is read from the same subkey whose full path was given to the updater.
        const TRecord record = ReadRecord(key.Path());
        EXPECT_TRUE(record.HasDone);
        EXPECT_EQ(record.Done, 0u);
        EXPECT_EQ(record.FinalFileName, UnicodeString(L"setup.exe"));
        EXPECT_TRUE(StartedPrograms(RecordFile).empty()) << "nothing is started without AutoStartTargetFile";
    }
    // The proxy saw the request, with the credentials.
    const auto requests = httptest::LoggedRequests("proxy", L"/files/setup.exe");
    // ASSERT stops the test before back() could be called on an empty list.
    ASSERT_FALSE(requests.empty());
    // Header returns a pointer, so non-null means the proxy received the credentials header.
    EXPECT_NE(requests.back().Header("Proxy-Authorization"), nullptr);
}

TEST_F(UpdateFlow, TakenNameGetsANumberAndTheRecordFollowsASecondAfterTheMove)
{
    TTempFolder target;
    TTestRegistryKey key;
    // The existing setup.exe makes the name taken, so the download must arrive under a numbered
    // name.
    testsupport::WriteFileBytes(target / L"setup.exe", "the installer of last time");

    // Watches for the moved file and for the record from another thread.
    std::atomic<bool> stop{false};
    // The watcher writes these plain values, and the main thread reads them only after join(),
    // which orders those accesses.
    DWORD movedAt = 0, recordedAt = 0;
    std::thread watcher([&] {
        // The record is looked for only after the move has been seen, so the difference measures
        // move-to-record. For example, a move seen at tick 10000 and a record at 10990 give 990,
        // which passes the 950 limit.
        while (!stop && !recordedAt) {
            const DWORD now = GetTickCount();
            if (!movedAt && FileExists(target / L"setup2.exe"))
                movedAt = now;
            if (movedAt && ReadRecord(key.Path()).HasDone)
                recordedAt = now;
            Sleep(2);
        }
    });
    EXPECT_EQ(RunToEnd(Request(ServedFile(L"setup.exe"), target.Path(), key.FullPath())), 0u);
    stop = true;
    watcher.join();

    EXPECT_EQ(FilesIn(target.Path()), (std::vector<UnicodeString>{L"setup.exe", L"setup2.exe"}));
    EXPECT_EQ(testsupport::ReadFileBytes(target / L"setup.exe"), "the installer of last time");
    EXPECT_TRUE(testsupport::ReadFileBytes(target / L"setup2.exe") == ServedBytes(L"setup.exe"));
    EXPECT_EQ(ReadRecord(key.Path()).FinalFileName, UnicodeString(L"setup2.exe"));
    ASSERT_NE(movedAt, 0u);
    ASSERT_NE(recordedAt, 0u);
    // A second, less what the watcher's polling may have lost.
    EXPECT_GE(recordedAt - movedAt, 950u);
}

TEST_F(UpdateFlow, StartsTheFileOnlyWhenItsSignatureVerifies)
{
    wchar_t buildFolder[MAX_PATH] = {};
    // buildFolder is the folder two levels above the test executable, as a full path with its
    // trailing backslash kept. It is the expected expansion of %UP_LEVEL_CUR_DIR%.
    GetFullPathNameW((testsupport::ExeFolder() + L"..\\..\\").c_str(), MAX_PATH, buildFolder, nullptr);
    struct Case {
        const wchar_t* served;
        bool started;
    };
    const Case cases[] = {
        {L"setup.exe", true},
        {L"unsigned.exe", false},
        {L"tampered.exe", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.served));
        TTempFolder target;
        TTestRegistryKey key;
        // The record file is deleted so that a start from the previous case is not counted for
        // this one.
        DeleteFileW(RecordFile.c_str());
        TUpdateRequest request = Request(ServedFile(c.served), target.Path(), key.FullPath());
        request.AutoStart = true;
        // The expected list shows that only the uppercase placeholder is expanded, the lowercase
        // one passes through literally, and the quoted "two words" arrives as one argument.
        request.CommandLineParameters = L"/S /D=%UP_LEVEL_CUR_DIR%Orvalis \"two words\" %up_level_cur_dir%";
        EXPECT_EQ(RunToEnd(request), 0u);

        // Moved and recorded whatever its signature.
        EXPECT_EQ(FilesIn(target.Path()), std::vector<UnicodeString>{c.served});
        EXPECT_EQ(ReadRecord(key.Path()).FinalFileName, UnicodeString(c.served));
        if (c.started) {
            // Up to 20 s for the record file to appear, then a further 200 ms before it is read.
            ASSERT_TRUE(testsupport::WaitForFile(RecordFile, 20000));
            Sleep(200);
            const auto started = StartedPrograms(RecordFile);
            ASSERT_EQ(started.size(), 1u);
            // Compared in lower case so that the case of the path does not decide the match.
            EXPECT_EQ(started[0][0].LowerCase(), (target / c.served).LowerCase());
            EXPECT_EQ(std::vector<UnicodeString>(started[0].begin() + 1, started[0].end()),
                      (std::vector<UnicodeString>{L"/S", L"/D=" + UnicodeString(buildFolder) + L"Orvalis",
                                                  L"two words", L"%up_level_cur_dir%"}));
        } else {
            // A 2 s wait gives an unwanted start time to show before absence is checked.
            Sleep(2000);
            EXPECT_TRUE(StartedPrograms(RecordFile).empty());
        }
    }
}

TEST_F(UpdateFlow, FailedDownloadOpensAWebAddressOnceAndRecordsNothing)
{
    struct Case {
        const char* name;
        UnicodeString url;
        TProxyServerInfo proxy;
        bool opened;
    };
    const Case cases[] = {
        {"connection refused", L"http://127.0.0.1:" + IntToStr(httptest::Port(httptest::srvClosed)) + L"/setup.exe",
         TProxyServerInfo(), true},
        {"not found, through the proxy", httptest::Origin(httptest::srvHttp) + L"/status/404/setup.exe",
         AuthenticatingProxy(), true},
        {"wrong proxy password", ServedFile(L"setup.exe"),
         httptest::ProxyRecord(httptest::srvProxy, true, L"updater", L"wrong"), true},
        {"not a web address", L"Z:\\no such folder\\setup.exe", TProxyServerInfo(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder target;
        TTestRegistryKey key;
        DeleteFileW(RecordFile.c_str());
        TUpdateRequest request = Request(c.url, target.Path(), key.FullPath());
        request.Proxy = c.proxy;
        request.AutoStart = true;
        // The exit code is 0 even though the download failed.
        EXPECT_EQ(RunToEnd(request), 0u);

        EXPECT_TRUE(FilesIn(target.Path()).empty());
        const TRecord record = ReadRecord(key.Path());
        EXPECT_FALSE(record.HasDone);
        EXPECT_EQ(record.FinalFileName, UnicodeString());
        if (c.opened) {
            ASSERT_TRUE(testsupport::WaitForFile(RecordFile, 20000));
            Sleep(500);
            const auto opened = StartedPrograms(RecordFile);
            ASSERT_EQ(opened.size(), 1u);
            // An opened address is recorded as two parts, the program and the address itself.
            ASSERT_EQ(opened[0].size(), 2u);
            EXPECT_EQ(opened[0][1], c.url);
        } else {
            Sleep(1500);
            EXPECT_TRUE(StartedPrograms(RecordFile).empty());
        }
    }
}

TEST_F(UpdateFlow, ClosingTheWindowMidDownloadStopsCleanly)
{
    TTempFolder target;
    TTestRegistryKey key;
    // The slow transfer keeps the window open long enough to inspect it and close it mid-download.
    auto updater = StartSlowDownload(Request(SlowFile(), target.Path(), key.FullPath()));
    HWND window = updater->WaitForVisibleWindow();
    ASSERT_NE(window, nullptr);
    // Above 600 of 765 counts as the light look.
    EXPECT_GT(Brightness(window, L"updater-light"), 600);

    // The borderless window is dragged by its top band.
    RECT frame;
    GetWindowRect(window, &frame);
    // MAKELPARAM packs screen coordinates. A point 3 px below the top edge must hit-test as
    // caption, so dragging there moves the window; 3 px above the bottom it is client area.
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(frame.left + 5, frame.top + 3)), HTCAPTION);
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(frame.left + 5, frame.bottom - 3)), HTCLIENT);

    // SC_CLOSE acts as a user's close command rather than ending the process from outside.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The process must end by itself within 20 s with code 0, with no download recorded and no
    // browser started.
    EXPECT_EQ(updater->WaitForExit(20000), 0u);
    EXPECT_TRUE(FilesIn(target.Path()).empty()) << "the partial file is removed";
    EXPECT_FALSE(ReadRecord(key.Path()).HasDone);
    Sleep(1000);
    EXPECT_TRUE(StartedPrograms(RecordFile).empty()) << "a stopped download opens no browser";
}

TEST_F(UpdateFlow, TrayModeShowsTheWindowOnlyWhenTheIconIsClicked)
{
    TTempFolder target;
    TUpdateRequest request = Request(SlowFile(), target.Path());
    request.Interface.UpdaterMinimized = true;
    auto running = StartSlowDownload(request);
    TUpdaterProcess& updater = *running;

    // The check happens after the partial file exists, so the download is already running while no
    // window is visible.
    EXPECT_EQ(updater.VisibleWindow(), nullptr) << "tray mode never shows the window by itself";
    HWND tray = updater.AnyWindow(L"TTrayIconWindow");
    ASSERT_NE(tray, nullptr);
    testsupport::SaveScreenshot(GetDesktopWindow(), L"updater-tray");

    // The tray callback carries the mouse message in lParam; WM_LBUTTONUP stands for a left click
    // being released on the icon.
    PostMessageW(tray, TTrayIcon::CallbackMessage, 0, WM_LBUTTONUP);
    HWND window = updater.WaitForVisibleWindow(10000);
    ASSERT_NE(window, nullptr) << "a click on the icon shows the window";

    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(updater.WaitForExit(20000), 0u);
    EXPECT_TRUE(FilesIn(target.Path()).empty());
}

TEST_F(UpdateFlow, DarkLookPaintsTheWindowDark)
{
    TTempFolder target;
    TUpdateRequest request = Request(SlowFile(), target.Path());
    request.Interface.IsDarkTheme = true;
    auto running = StartSlowDownload(request);
    TUpdaterProcess& updater = *running;
    HWND window = updater.WaitForVisibleWindow();
    ASSERT_NE(window, nullptr);
    // Below 240 of 765 counts as dark.
    EXPECT_LT(Brightness(window, L"updater-dark"), 240);
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(updater.WaitForExit(20000), 0u);
}

TEST_F(UpdateFlow, PortThatIsNotANumberShowsTheErrorAndDownloadsNothing)
{
    TTempFolder target;
    TUpdateRequest request = Request(ServedFile(L"setup.exe"), target.Path());
    request.Proxy = AuthenticatingProxy();
    // The letter makes the port fail to convert, as ToInt rejects "80a".
    request.Proxy.Port = L"80a8";
    WriteSettings(request);
    TUpdaterProcess updater(L"-Start");
    {
        // The watcher lives only in this block, so it is gone before the final wait for exit.
        testsupport::TDialogWatcher boxes(L"OK", nullptr, updater.Id());
        HWND window = updater.WaitForVisibleWindow();
        ASSERT_NE(window, nullptr) << "the window stays after the error";
        // Polls up to 500 times, 20 ms apart, for the error box.
        for (int i = 0; i < 500 && boxes.Seen().empty(); ++i)
            Sleep(20);
        ASSERT_EQ(boxes.Seen().size(), 1u);
        // The box text must contain the bad port value.
        EXPECT_NE(boxes.Seen()[0].Text.Pos(L"80a8"), 0) << ToUtf8(boxes.Seen()[0].Text);
        // A further second shows that no download started after the error, while the process keeps
        // running.
        Sleep(1000);
        EXPECT_TRUE(FilesIn(target.Path()).empty()) << "no download was started";
        EXPECT_FALSE(updater.HasEnded());
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    EXPECT_EQ(updater.WaitForExit(20000), 0u);
    EXPECT_TRUE(FilesIn(target.Path()).empty());
}

TEST_F(UpdateFlow, MissingRegistryKeyIsNotCreated)
{
    TTempFolder target;
    // A fresh subkey name per run, so the key cannot exist from an earlier run.
    const UnicodeString missing = L"Software\\UpdaterTests\\missing-" + httptest::UniqueToken();
    EXPECT_EQ(RunToEnd(Request(ServedFile(L"setup.exe"), target.Path(), L"HKEY_CURRENT_USER\\" + missing)), 0u);
    EXPECT_EQ(FilesIn(target.Path()), std::vector<UnicodeString>{L"setup.exe"});
    // KeyExists false shows the updater did not create the key, while the file itself was still
    // delivered.
    EXPECT_FALSE(ReadRecord(missing).KeyExists);
}

TEST_F(UpdateFlow, NameWithoutExtensionGetsTmpAndARootAloneTakesTheRecord)
{
    TTempFolder target;
    // Only the root: the record goes directly under HKEY_CURRENT_USER.
    EXPECT_EQ(RunToEnd(Request(httptest::Origin(httptest::srvHttp) + L"/file/5000/setup", target.Path(),
                               L"HKEY_CURRENT_USER")),
              0u);
    // An address whose last segment has no extension yields a file named with .tmp.
    EXPECT_EQ(FilesIn(target.Path()), std::vector<UnicodeString>{L"setup.tmp"});
    EXPECT_EQ(testsupport::ReadFileBytes(target / L"setup.tmp"), httptest::Pattern(0, 5000));
    // An empty subkey makes ReadRecord open HKEY_CURRENT_USER itself.
    const TRecord record = ReadRecord(L"");
    // The values are removed right after reading and before the checks, so HKEY_CURRENT_USER is
    // cleaned even if a check fails.
    RegDeleteValueW(HKEY_CURRENT_USER, L"Done");
    RegDeleteValueW(HKEY_CURRENT_USER, L"FinalFileName");
    EXPECT_TRUE(record.HasDone);
    EXPECT_EQ(record.FinalFileName, UnicodeString(L"setup.tmp"));
}

// Start-up: only "-Start" (any case) as the one argument gets through; every
// other start shows the refusal and waits for it to be dismissed.
TEST_F(UpdateFlow, LaunchGuardRefusesEveryOtherStart)
{
    struct Case {
        const wchar_t* arguments;
        bool accepted;
    };
    const Case cases[] = {
        {L"-Start", true},        {L"-start", true},         {L"-START", true},     {L"\"-Start\"", true},
        {L"", false},             {L"-Start extra", false},  {L"/Start", false},    {L"--Start", false},
        {L"Start", false},        {L"-Start -Start", false},
    };
    // Settings without an address: an accepted start ends silently.
    TTempFolder target;
    // An empty address makes an accepted start end silently, so only refusals show a box.
    TUpdateRequest request = Request(L"", target.Path());
    request.Interface.IsDarkTheme = true;
    WriteSettings(request);
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.arguments));
        TUpdaterProcess updater(c.arguments);
        bool endedWhileBoxWasUp = false;
        // Starts at 765, so if the callback never runs the dark-style check fails.
        int boxBrightness = 765;
        // The callback runs when a box with an OK button appears for this process; it notes
        // whether the process had already ended and measures the box's brightness.
        testsupport::TDialogWatcher boxes(
            L"OK",
            [&](HWND box) {
                endedWhileBoxWasUp = updater.HasEnded();
                boxBrightness = Brightness(box, L"refusal-dark");
            },
            updater.Id());
        // Accepted and refused starts alike must end with 0 within 30 s.
        EXPECT_EQ(updater.WaitForExit(30000), 0u);
        if (c.accepted) {
            EXPECT_TRUE(boxes.Seen().empty());
        } else {
            ASSERT_EQ(boxes.Seen().size(), 1u);
            EXPECT_EQ(boxes.Seen()[0].Text, UnicodeString(L"This program cannot be launched separately."));
            EXPECT_FALSE(endedWhileBoxWasUp) << "the program waits until the box is dismissed";
            EXPECT_LT(boxBrightness, 240) << "the refusal is drawn in the dark style";
        }
    }
}

TEST_F(UpdateFlow, MissingAddressOrFolderEndsSilently)
{
    struct Case {
        const char* name;
        const wchar_t* fileOnWeb;
        const wchar_t* target;
    };
    const Case cases[] = {
        {"no address", L"", L"C:\\target"},
        {"no target folder", L"http://127.0.0.1/setup.exe", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has one of the two required settings empty.
        WriteSettings(Request(c.fileOnWeb, c.target));
        TUpdaterProcess updater(L"-Start");
        testsupport::TDialogWatcher boxes(L"OK", nullptr, updater.Id());
        EXPECT_EQ(updater.WaitForExit(30000), 0u);
        EXPECT_TRUE(boxes.Seen().empty());
    }
    // No settings file at all: the same silent end.
    TUpdaterSettings::Delete();
    TUpdaterProcess updater(L"-Start");
    EXPECT_EQ(updater.WaitForExit(30000), 0u);
}

}  // namespace
