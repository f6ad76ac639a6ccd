// Text-only path and string splitting helpers. The backslash is the only
// path separator; "/" is an ordinary character here.
#pragma once

#include <vector>

#include "UnicodeString.h"

// The last element of a path: one trailing backslash is dropped, then
// everything behind the last backslash (the whole text when there is none).
UnicodeString ExtractLastPathPortion(UnicodeString path);
// The path without its last element and without the separating backslash;
// empty when no backslash is left ("C:\" gives "").
UnicodeString ExtractParentPath(const UnicodeString& path);
// The pieces between non-overlapping, case-sensitive matches of delimiter
// (which must not be empty), in order; empty pieces dropped when skipEmpty.
std::vector<UnicodeString> SplitStr(const UnicodeString& text, const UnicodeString& delimiter, bool skipEmpty);
