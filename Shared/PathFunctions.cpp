/*
 * Splits backslash-separated paths by text alone, and cuts a string at each match of a delimiter.
 */
#include "PathFunctions.h"

#include "SysUtils.h"

UnicodeString ExtractLastPathPortion(UnicodeString path)
{
    path = ExcludeTrailingBackslash(path);
    // LastPos is 1-based and 0 when absent; "C:\a\b\" trims to "C:\a\b", at is 5, giving "b".
    const int at = path.LastPos(L"\\");
    return at == 0 ? path : path.SubString(at + 1, path.Length() - at);
}

UnicodeString ExtractParentPath(const UnicodeString& path)
{
    const UnicodeString trimmed = ExcludeTrailingBackslash(path);
    const int at = trimmed.LastPos(L"\\");
    // "C:\a" gives at 3 and so "C:".
    return at == 0 ? UnicodeString() : trimmed.SubString(1, at - 1);
}

std::vector<UnicodeString> SplitStr(const UnicodeString& text, const UnicodeString& delimiter, bool skipEmpty)
{
    std::vector<UnicodeString> pieces;
    const std::wstring& source = text.std();
    const std::wstring& separator = delimiter.std();
    auto add = [&](size_t from, size_t to) {
        if (!(skipEmpty && from == to))
            pieces.push_back(UnicodeString(source.substr(from, to - from)));
    };
    size_t start = 0;
    // An empty delimiter skips the loop, leaving the whole text as one piece; "a,,b" split at ","
    // gives "a", "", "b".
    for (size_t at = source.find(separator); !separator.empty() && at != std::wstring::npos;
         at = source.find(separator, start)) {
        add(start, at);
        start = at + separator.size();
    }
    // The tail after the last match; empty text yields one empty piece unless skipEmpty.
    add(start, source.size());
    return pieces;
}
