// Registry key paths as the host names them: a root key name, a backslash and
// the key path below that root ("HKEY_CURRENT_USER\Software\Vendor\Product").
#pragma once

#include <windows.h>

#include "UnicodeString.h"

// Splits at the first backslash; the path keeps that backslash. Without a
// backslash the whole text is the root and the path is empty.
void ExtractRegRootAndPath(UnicodeString text, UnicodeString& root, UnicodeString& path);
// The same, returning the root's predefined handle (null for an unknown name).
HKEY ExtractRegRootAndPath(UnicodeString text, UnicodeString& path);
// Exact, case-sensitive root names; null for anything else.
HKEY RootKeyFromString(const UnicodeString& name);
// The name of a predefined root handle, empty for any other handle.
UnicodeString RootKeyToString(HKEY root);
