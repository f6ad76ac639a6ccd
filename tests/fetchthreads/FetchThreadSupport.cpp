/*
 * Test helpers for the fetch threads. TRedirectedTempFolder saves TMP and TEMP, points them at its
 * own folder, and restores them when it is destroyed. PumpUntil serves main-thread messages until
 * a condition holds or a time bound passes, and PumpFor builds on it. The remaining functions read
 * a thread's state or a file's size through the Win32 API.
 */
#include "FetchThreadSupport.h"

#include "Application.h"

namespace fetchthreadtests {

TRedirectedTempFolder::TRedirectedTempFolder()
{
    // The old value is read before it is overwritten, so the destructor can put it back.
    for (const wchar_t* name : {L"TMP", L"TEMP"}) {
        Saved.push_back({name, testsupport::GetEnv(name)});
        SetEnvironmentVariableW(name, Folder.Path().c_str());
    }
}

TRedirectedTempFolder::~TRedirectedTempFolder()
{
    for (const TSaved& saved : Saved)
        SetEnvironmentVariableW(saved.Name, saved.Value.IsEmpty() ? nullptr : saved.Value.c_str());
}

std::vector<UnicodeString> TRedirectedTempFolder::Files() const { return testsupport::FilesIn(Folder.Path()); }

bool PumpUntil(const std::function<bool ()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right even when GetTickCount wraps around.
        if (GetTickCount() - start > timeoutMs)
            return false;
        // Waits at most 10 ms, or until input arrives, so the loop does not spin; ProcessMessages
        // then serves that input, including the threads' synchronised calls.
        MsgWaitForMultipleObjects(0,             // nCount
                                  nullptr,       // pHandles
                                  FALSE,         // fWaitAll
                                  10,            // dwMilliseconds
                                  QS_ALLINPUT);  // dwWakeMask
        Application->ProcessMessages();
    }
    return true;
}

void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    // The extra 1000 ms keeps the hang guard from firing before the wanted time has passed.
    PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

DWORD ExitCode(const TThread& thread)
{
    DWORD exitCode = 0;
    GetExitCodeThread(thread.Handle(), &exitCode);
    return exitCode;
}

// A zero-timeout wait returns WAIT_TIMEOUT only while the thread handle is unsignalled, that is,
// while the thread still runs.
bool IsRunning(const TThread& thread) { return WaitForSingleObject(thread.Handle(), 0) == WAIT_TIMEOUT; }

long long FileSize(const UnicodeString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    // Joins the two 32-bit halves; for example, high 1 and low 5 give 4294967301.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace fetchthreadtests
