// TCriticalSection: a lock for code that several threads run.
//
// Acquire/Release and Enter/Leave are the same pair under two names. The lock
// is re-entrant: the thread that holds it may acquire it again and releases it
// as often.
#pragma once

#include <windows.h>

class TCriticalSection {
public:
    TCriticalSection() { InitializeCriticalSection(&Section); }
    ~TCriticalSection() { DeleteCriticalSection(&Section); }
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    void Acquire() { EnterCriticalSection(&Section); }
    void Release() { LeaveCriticalSection(&Section); }
    void Enter() { Acquire(); }
    void Leave() { Release(); }

private:
    CRITICAL_SECTION Section;
};
