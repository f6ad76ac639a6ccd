// THandleOwner: the one owner of one operating-system handle.
//
// Every handle the program opens is held by one of these, so that each early
// return closes what was opened. The traits say what "no handle" is and how a
// handle is closed; the typedefs below cover the handles this program uses.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <wininet.h>
#include <uxtheme.h>

#include <utility>

template <class Traits>
class THandleOwner {
public:
    using Handle = typename Traits::Handle;

    THandleOwner() : Value(Traits::Null()) {}
    explicit THandleOwner(Handle handle) : Value(handle) {}
    ~THandleOwner() { Reset(); }

    THandleOwner(const THandleOwner&) = delete;
    THandleOwner& operator=(const THandleOwner&) = delete;
    THandleOwner(THandleOwner&& other) noexcept : Value(other.Release()) {}
    THandleOwner& operator=(THandleOwner&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    Handle Get() const { return Value; }
    explicit operator bool() const { return Value != Traits::Null(); }

    // Gives up ownership without closing.
    Handle Release()
    {
        Handle handle = Value;
        Value = Traits::Null();
        return handle;
    }

    // Closes the held handle (if any) and takes the new one.
    void Reset(Handle handle = Traits::Null())
    {
        if (Value != Traits::Null())
            Traits::Close(Value);
        Value = handle;
    }

    // For APIs that return a handle through an out-parameter.
    Handle* Receive()
    {
        Reset();
        return &Value;
    }

private:
    Handle Value;
};

struct TKernelHandleTraits {  // events, threads, processes
    using Handle = HANDLE;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { CloseHandle(h); }
};

struct TFileHandleTraits {  // CreateFileW reports failure as INVALID_HANDLE_VALUE
    using Handle = HANDLE;
    static Handle Null() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};

struct TInternetHandleTraits {
    using Handle = HINTERNET;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { InternetCloseHandle(h); }
};

struct TRegKeyTraits {
    using Handle = HKEY;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};

struct TModuleTraits {
    using Handle = HMODULE;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { FreeLibrary(h); }
};

struct TGdiObjectTraits {  // HFONT, HBRUSH, HBITMAP, HPEN, HRGN
    using Handle = HGDIOBJ;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { DeleteObject(h); }
};

struct TIconTraits {
    using Handle = HICON;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { DestroyIcon(h); }
};

struct TThemeTraits {
    using Handle = HTHEME;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { CloseThemeData(h); }
};

struct TLocalMemoryTraits {  // buffers that the system allocates with LocalAlloc
    using Handle = HLOCAL;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { LocalFree(h); }
};

struct TBStrTraits {  // texts that COM hands out
    using Handle = BSTR;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { SysFreeString(h); }
};

template <class Interface>
struct TComTraits {
    using Handle = Interface*;
    static Handle Null() { return nullptr; }
    static void Close(Handle h) { h->Release(); }
};

using TKernelHandle = THandleOwner<TKernelHandleTraits>;
using TFileHandle = THandleOwner<TFileHandleTraits>;
using TInternetHandle = THandleOwner<TInternetHandleTraits>;
using TRegKey = THandleOwner<TRegKeyTraits>;
using TModuleHandle = THandleOwner<TModuleTraits>;
using TGdiObject = THandleOwner<TGdiObjectTraits>;
using TIconHandle = THandleOwner<TIconTraits>;
using TThemeHandle = THandleOwner<TThemeTraits>;
using TLocalMemory = THandleOwner<TLocalMemoryTraits>;
using TBStr = THandleOwner<TBStrTraits>;
template <class Interface>
using TComPtr = THandleOwner<TComTraits<Interface>>;

// A device context from GetWindowDC/GetDC, given back to its window.
class TWindowDC {
public:
    explicit TWindowDC(HWND window, bool wholeWindow = true)
        : Window(window), Dc(wholeWindow ? GetWindowDC(window) : GetDC(window)) {}
    ~TWindowDC() { if (Dc) ReleaseDC(Window, Dc); }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;
    HDC Get() const { return Dc; }

private:
    HWND Window;
    HDC Dc;
};
