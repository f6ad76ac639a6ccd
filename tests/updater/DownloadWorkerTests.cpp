// What the download worker shows in the window while it runs: the throttled
// progress, the marquee for an unknown size, the received kilobytes.
//
// The settings object is loaded once per process, so each case writes the
// settings file and runs this program again in a child process, which
// creates the real window (which starts the real worker), watches the
// progress bar's and the status line's messages, and writes what it saw
// to a report file for the parent to check.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "Application.h"
#include "HttpTestSupport.h"
#include "PathFunctions.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "UpdaterFormUnit.h"
#include "UpdaterSettings.h"

namespace {

const wchar_t ReportVariable[] = L"UPDATER_WORKER_REPORT";

// One message that reached the progress bar or the status line.
struct TEvent {
    DWORD Tick;
    UnicodeString Kind;  // "pos", "marquee", "hidden", "text"
    UnicodeString Value;
};
std::vector<TEvent> Events;

LRESULT CALLBACK Watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    const DWORD tick = GetTickCount();
    if (message == PBM_SETPOS)
        Events.push_back({tick, L"pos", IntToStr(static_cast<int>(wParam))});
    else if (message == PBM_SETMARQUEE && wParam)
        Events.push_back({tick, L"marquee", L""});
    else if (message == WM_SHOWWINDOW && !wParam)
        Events.push_back({tick, L"hidden", L""});
    else if (message == WM_SETTEXT)
        Events.push_back({tick, L"text", reinterpret_cast<const wchar_t*>(lParam)});
    return DefSubclassProc(window, message, wParam, lParam);
}

// The child: the real window and worker, watched until the window closes.
TEST(DownloadWorkerChild, Run)
{
    const UnicodeString report = testsupport::GetEnv(ReportVariable);
    if (report.IsEmpty())
        GTEST_SKIP() << "runs only as the child of a DownloadWorker test";
    Application->Initialize();
    Application->CreateForm(UpdaterForm);
    SetWindowSubclass(UpdaterForm->ProgressBar1->Handle(), Watch, 0, 0);
    SetWindowSubclass(UpdaterForm->StaticText1->Handle(), Watch, 0, 0);
    const DWORD start = GetTickCount();
    Application->Run();
    std::string lines = "end " + std::to_string(GetTickCount() - start) + "\n";
    for (const TEvent& event : Events)
        lines += std::to_string(event.Tick - start) + " " + ToUtf8(event.Kind) + " " + ToUtf8(event.Value) + "\n";
    testsupport::WriteFileBytes(report, lines);
}

// What the child saw.
struct TSeen {
    DWORD Duration = 0;
    std::vector<TEvent> Events;
    std::vector<TEvent> OfKind(const wchar_t* kind) const
    {
        std::vector<TEvent> found;
        for (const TEvent& event : Events)
            if (event.Kind == kind)
                found.push_back(event);
        return found;
    }
};

TSeen RunWorker(const UnicodeString& url)
{
    testsupport::TTempFolder target, reports;
    TUpdaterInterfaceSettings look;
    look.BottomTextPart1 = L"Received: ";
    look.BottomTextPart2 = L" KB";
    EXPECT_TRUE(TUpdaterSettings::Write(url, target.Path(), L"", false, look, L"",
                                        httptest::ProxyRecord(httptest::srvProxy, true, L"u", httptest::ProxyPassword)));
    const UnicodeString report = reports / L"report.txt";
    EXPECT_EQ(testsupport::RunOwnTests(L"DownloadWorkerChild.Run", ReportVariable, report), 0);
    TSeen seen;
    for (const UnicodeString& line : SplitStr(FromUtf8(testsupport::ReadFileBytes(report)), L"\n", true)) {
        const std::vector<UnicodeString> parts = SplitStr(line, L" ", false);
        if (parts[0] == L"end") {
            seen.Duration = parts[1].ToInt();
            continue;
        }
        UnicodeString value;
        for (size_t i = 2; i < parts.size(); ++i)
            value += (i > 2 ? L" " : L"") + parts[i];
        seen.Events.push_back({static_cast<DWORD>(parts[0].ToInt()), parts[1], value});
    }
    return seen;
}

class DownloadWorker : public ::testing::Test {
protected:
    testsupport::TSettingsFolderGuard SettingsGuard;
};

TEST_F(DownloadWorker, ProgressReachesTheWindowAtMostEveryTenthOfASecondAndEndsAtFull)
{
    // About 120 blocks over two seconds: most percentages change per block.
    const TSeen seen = RunWorker(httptest::Origin(httptest::srvHttp) + L"/slow/2000000/16384/15/setup.exe");
    const auto positions = seen.OfKind(L"pos");
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back().Value, UnicodeString(L"100"));
    // The worker's reports: one per 101 ms at most, plus the reset and the final 100.
    EXPECT_LE(positions.size(), seen.Duration / 101 + 3) << "over " << seen.Duration << " ms";
    EXPECT_GE(positions.size(), 4u);
    EXPECT_TRUE(seen.OfKind(L"marquee").empty());
    EXPECT_TRUE(seen.OfKind(L"hidden").empty());
    long long lastKb = -1;
    for (const TEvent& text : seen.OfKind(L"text")) {
        if (text.Value.IsEmpty())
            continue;  // emptied at creation
        ASSERT_EQ(text.Value.Pos(L"Received: "), 1) << text.Value;
        const long long kb = text.Value.SubString(11, text.Value.Length() - 13).ToInt();
        EXPECT_GE(kb, lastKb);
        lastKb = kb;
    }
    EXPECT_GT(lastKb, 0);
}

TEST_F(DownloadWorker, UnknownSizeSwitchesToTheMarqueeAndHidesTheStatusLine)
{
    const TSeen seen = RunWorker(httptest::Origin(httptest::srvHttp) + L"/nolength/300000/setup.exe");
    EXPECT_EQ(seen.OfKind(L"marquee").size(), 1u);
    EXPECT_EQ(seen.OfKind(L"hidden").size(), 1u);
}

TEST_F(DownloadWorker, StatusLineShowsWholeKilobytes)
{
    struct Case {
        int bytes;
        const wchar_t* shown;
    };
    const Case cases[] = {{1023, L"Received: 0 KB"}, {1024, L"Received: 1 KB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const TSeen seen = RunWorker(httptest::Origin(httptest::srvHttp) + L"/file/" + IntToStr(c.bytes) + L"/x.bin");
        const auto texts = seen.OfKind(L"text");
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back().Value, UnicodeString(c.shown));
    }
}

}  // namespace
