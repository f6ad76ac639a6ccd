// Fixtures of the thread tests: a thread that runs a given function, a main
// thread pump with a time bound, and a window that records what it receives.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "Threads.h"

namespace threadtests {

// Runs Work on the thread. Exposes what the tests drive from outside.
class TLambdaThread : public TThread {
public:
    explicit TLambdaThread(std::function<void (TLambdaThread&)> work) : Work(std::move(work)) {}
    ~TLambdaThread() override { TerminateAndWait(); }

    using TThread::Synchronize;
    bool StopRequested() const { return Terminated(); }
    void SetReturnValue(DWORD value) { ReturnValue = value; }

protected:
    void Execute() override { Work(*this); }

private:
    std::function<void (TLambdaThread&)> Work;
};

// Serves the main thread's messages until done() holds; false when it still
// does not after ten seconds (a hang guard, not a speed check).
bool PumpUntil(const std::function<bool ()>& done);

// A hidden top-level window on the main thread that records the messages it
// is sent or posted in the range WM_APP.., and WM_CLOSE (which it swallows).
class TRecordingWindow {
public:
    TRecordingWindow();
    ~TRecordingWindow();
    TRecordingWindow(const TRecordingWindow&) = delete;
    TRecordingWindow& operator=(const TRecordingWindow&) = delete;

    HWND Handle() const { return Window; }
    const std::vector<UINT>& Received() const { return Messages; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND Window = nullptr;
    std::vector<UINT> Messages;
};

}  // namespace threadtests
