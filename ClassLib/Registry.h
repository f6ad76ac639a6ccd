// TRegistry: one open registry key below a root key.
//
// The object starts with the root HKEY_CURRENT_USER, the access mask
// KEY_ALL_ACCESS and no open key. OpenKey makes the key it opens the current
// key; the value operations work on the current key. A failed write raises
// ERegistryException with the system's message, so that a record the caller
// relies on is never lost silently; reads and tests report through results.
#pragma once

#include <windows.h>

#include "HandleOwner.h"
#include "SysUtils.h"
#include "UnicodeString.h"

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return Root; }
    // Closes the current key: a key of the old root has no meaning below the new one.
    void SetRootKey(HKEY root);
    // The access mask of the keys opened from now on.
    unsigned long Access() const { return AccessMask; }
    void SetAccess(unsigned long access) { AccessMask = access; }
    // The current key, or null.
    HKEY CurrentKey() const { return Current.Get(); }

    // Opens (or, when canCreate, creates) a key and makes it the current key.
    // A path starting with a backslash is taken from the root key, any other
    // path from the current key (from the root when none is open); an empty
    // path opens the base key itself. False when the key cannot be opened,
    // and always with a null root; the previous current key then stays.
    bool OpenKey(const UnicodeString& key, bool canCreate);
    void CloseKey();

    bool ValueExists(const UnicodeString& name) const;
    // False when the value could not be deleted (missing, no access).
    bool DeleteValue(const UnicodeString& name);
    // rdUnknown for a missing value and for the types without an entry.
    TRegDataType GetDataType(const UnicodeString& name) const;
    // The text of a REG_SZ or REG_EXPAND_SZ value (not expanded); empty for a
    // missing value. Raises ERegistryException for a value of another type.
    UnicodeString ReadString(const UnicodeString& name) const;

    void WriteString(const UnicodeString& name, const UnicodeString& value);
    void WriteInteger(const UnicodeString& name, int value);

private:
    void WriteData(const UnicodeString& name, DWORD type, const void* data, DWORD size);

    HKEY Root = HKEY_CURRENT_USER;
    unsigned long AccessMask = KEY_ALL_ACCESS;
    TRegKey Current;
};
