// Fixtures of the fetch-thread tests: a temporary folder of the test
// program's own (so that every temporary file a thread makes can be seen), a
// message pump with a time bound, and small probes of threads and files.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Threads.h"
#include "UnicodeString.h"

namespace fetchthreadtests {

// Points TMP and TEMP, and with them the user's temporary folder as this
// process sees it, at a new empty folder while the object lives.
class TRedirectedTempFolder {
public:
    TRedirectedTempFolder();
    ~TRedirectedTempFolder();
    TRedirectedTempFolder(const TRedirectedTempFolder&) = delete;
    TRedirectedTempFolder& operator=(const TRedirectedTempFolder&) = delete;

    const UnicodeString& Path() const { return Folder.Path(); }
    // Names of the files in the folder.
    std::vector<UnicodeString> Files() const;

private:
    testsupport::TTempFolder Folder;
    struct TSaved {
        const wchar_t* Name;
        UnicodeString Value;  // empty: the variable was not set
    };
    std::vector<TSaved> Saved;
};

// Serves the main thread's messages (and with them the threads' synchronised
// calls) until done() holds; false when it still does not after timeoutMs
// (a hang guard, not a speed check).
bool PumpUntil(const std::function<bool ()>& done, DWORD timeoutMs = 20000);
// Serves the main thread's messages for about ms milliseconds.
void PumpFor(DWORD ms);

// The thread's exit code (STILL_ACTIVE while it runs).
DWORD ExitCode(const TThread& thread);
bool IsRunning(const TThread& thread);
// Size of the file in bytes, -1 when there is none.
long long FileSize(const UnicodeString& path);

// Records the success flags a thread's OnFinish receives.
struct TFinishRecorder {
    std::vector<bool> Calls;
    void operator()(bool succeeded) { Calls.push_back(succeeded); }
};

// Targets: a folder for the threads' final files. Temp: the temporary folder
// the threads see. Declared in this order, so the temporary folder is created
// after, and restored before, the targets' folder.
class FetchThreadTest : public ::testing::Test {
protected:
    testsupport::TTempFolder Targets;
    TRedirectedTempFolder Temp;
};

}  // namespace fetchthreadtests
