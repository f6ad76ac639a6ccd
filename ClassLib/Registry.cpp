/*
 * Wraps the Win32 registry calls around one current key. OpenKey resolves a path against the root
 * or the current key, and only on success moves the new handle into Current, replacing the old
 * one. Every value operation passes Current straight to the API. Writes go through WriteData,
 * which turns any failure into ERegistryException, while reads and tests report failure through
 * their results.
 */
#include "Registry.h"

#include <vector>

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() = default;  // Current closes the key

void TRegistry::SetRootKey(HKEY root)
{
    // The key is dropped before the root changes, so the next relative OpenKey starts from the new
    // root.
    CloseKey();
    Root = root;
}

bool TRegistry::OpenKey(const UnicodeString& key, bool canCreate)
{
    // With Current open at Software, "Sub" opens Software\Sub and "\Sub" opens Root\Sub. An empty
    // path always takes the root, even when a key is open.
    const bool fromRoot = key.IsEmpty() || key[1] == L'\\' || !Current;
    const HKEY base = fromRoot ? Root : Current.Get();
    // Without a root there is nothing below which a key could be found.
    if (!base)
        return false;
    // The leading backslash is cut off for the API, which wants a relative subkey: "\Software\X"
    // (11 characters) becomes SubString(2, 10) = "Software\X".
    const UnicodeString subKey = !key.IsEmpty() && key[1] == L'\\' ? key.SubString(2, key.Length() - 1) : key;
    // The result goes into a local key first, so a failed open or create leaves Current as it was.
    TRegKey opened;
    LONG result;
    if (canCreate)
        result = RegCreateKeyExW(base,                 // hKey
                                 subKey.c_str(),       // lpSubKey
                                 0,                    // Reserved
                                 nullptr,              // lpClass
                                 REG_OPTION_NON_VOLATILE, // dwOptions
                                 AccessMask,           // samDesired
                                 nullptr,              // lpSecurityAttributes
                                 opened.Receive(),     // phkResult
                                 nullptr);             // lpdwDisposition
    else
        result = RegOpenKeyExW(base,                   // hKey
                               subKey.c_str(),         // lpSubKey
                               0,                      // ulOptions
                               AccessMask,             // samDesired
                               opened.Receive());      // phkResult
    if (result != ERROR_SUCCESS)
        return false;
    Current = std::move(opened);
    return true;
}

void TRegistry::CloseKey() { Current.Reset(); }

bool TRegistry::ValueExists(const UnicodeString& name) const
{
    return RegQueryValueExW(Current.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const UnicodeString& name)
{
    return RegDeleteValueW(Current.Get(), name.c_str()) == ERROR_SUCCESS;
}

TRegDataType TRegistry::GetDataType(const UnicodeString& name) const
{
    // Types without a case below, such as REG_MULTI_SZ or REG_QWORD, fall to the default and give
    // rdUnknown.
    DWORD type = REG_NONE;
    if (RegQueryValueExW(Current.Get(), name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return rdUnknown;
    switch (type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
    }
}

UnicodeString TRegistry::ReadString(const UnicodeString& name) const
{
    // The read starts with a 256-byte buffer. On ERROR_MORE_DATA the API has stored the needed
    // size in size, and the loop grows the buffer to it.
    std::vector<BYTE> data(256);
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(data.size());
    LONG result;
    // The value may grow between the size query and the read: ask again.
    while ((result = RegQueryValueExW(Current.Get(),    // hKey
                                      name.c_str(),     // lpValueName
                                      nullptr,          // lpReserved
                                      &type,            // lpType
                                      data.data(),      // lpData
                                      &size)) == ERROR_MORE_DATA) {
        data.resize(size);
        // size must be reset to the buffer's capacity, because each call overwrites it with the
        // byte count.
        size = static_cast<DWORD>(data.size());
    }
    // A missing value gives an empty string rather than an exception. Any other failure throws.
    if (result == ERROR_FILE_NOT_FOUND)
        return UnicodeString();
    if (result != ERROR_SUCCESS)
        throw ERegistryException(L"Failed to get data for \"" + name + L"\": " +
                                 SysErrorMessage(static_cast<unsigned long>(result)));
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException(L"Invalid data type for \"" + name + L"\"");
    // Stored strings need not end with a zero, and may carry more than one.
    UnicodeString text(reinterpret_cast<const wchar_t*>(data.data()), static_cast<int>(size / sizeof(wchar_t)));
    // Example: a stored "ab" with its zero is 6 bytes, so 3 characters "ab\0", and the loop trims
    // it to "ab".
    while (!text.IsEmpty() && text[text.Length()] == L'\0')
        text.SetLength(text.Length() - 1);
    return text;
}

void TRegistry::WriteString(const UnicodeString& name, const UnicodeString& value)
{
    // Length + 1 characters are written so that the terminating zero is stored too: "ab" is
    // written as 6 bytes.
    WriteData(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.Length() + 1) * sizeof(wchar_t)));
}

void TRegistry::WriteInteger(const UnicodeString& name, int value)
{
    // The conversion keeps the bit pattern, so -1 is stored as 0xFFFFFFFF.
    const DWORD data = static_cast<DWORD>(value);
    WriteData(name, REG_DWORD, &data, sizeof(data));
}

void TRegistry::WriteData(const UnicodeString& name, DWORD type, const void* data, DWORD size)
{
    const LONG result = RegSetValueExW(Current.Get(),                     // hKey
                                       name.c_str(),                      // lpValueName
                                       0,                                 // Reserved
                                       type,                              // dwType
                                       static_cast<const BYTE*>(data),    // lpData
                                       size);                             // cbData
    if (result != ERROR_SUCCESS)
        throw ERegistryException(L"Failed to set data for \"" + name + L"\": " +
                                 SysErrorMessage(static_cast<unsigned long>(result)));
}
