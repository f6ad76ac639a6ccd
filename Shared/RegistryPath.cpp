/*
 * Converts registry paths written as text into a predefined root handle plus a subkey path, and
 * maps root handles back to their names. Both directions search one shared table in order. The
 * handle-returning split builds on the two-output split.
 */
#include "RegistryPath.h"

namespace {
struct TRootName {
    const wchar_t* Name;
    HKEY Root;
};

// The performance-data root has no entry: a host never keeps a record there.
const TRootName RootNames[] = {
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {L"HKEY_USERS", HKEY_USERS},
    {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
};
}  // namespace

void ExtractRegRootAndPath(UnicodeString text, UnicodeString& root, UnicodeString& path)
{
    const int at = text.Pos(L"\\");
    if (at == 0) {
        root = text;
        path = UnicodeString();
        return;
    }
    root = text.SubString(1, at - 1);
    // For "HKEY_CURRENT_USER\Software\X" (28 characters), at is 18, so root is the first 17
    // characters and path is the 11 characters from position 18: "\Software\X".
    path = text.SubString(at, text.Length() - at + 1);
}

HKEY ExtractRegRootAndPath(UnicodeString text, UnicodeString& path)
{
    UnicodeString root;
    ExtractRegRootAndPath(text, root, path);
    // An unknown root name still fills path but returns null, so a caller must check the handle
    // before opening a key.
    return RootKeyFromString(root);
}

HKEY RootKeyFromString(const UnicodeString& name)
{
    for (const TRootName& entry : RootNames)
        if (name == entry.Name)
            return entry.Root;
    return nullptr;
}

UnicodeString RootKeyToString(HKEY root)
{
    for (const TRootName& entry : RootNames)
        if (root == entry.Root)
            return entry.Name;
    return UnicodeString();
}
