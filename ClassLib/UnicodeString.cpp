/*
 * Implements UnicodeString's text operations over std::wstring, turning the class's 1-based
 * positions into 0-based std::wstring indexes and back. Case mapping and case-insensitive
 * comparison go through Windows calls. UTF-8 conversion asks Windows for the size first and then
 * fills the buffer. TryToInt64 parses integers by hand, and ToInt and ToIntDef share it, narrowing
 * its result to 32 bits. StringReplace builds its result in one left-to-right pass.
 */
#include "UnicodeString.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>
#include <ostream>
#include <vector>

#include "SysUtils.h"

UnicodeString UnicodeString::sprintf(const wchar_t* format, ...)
{
    std::vector<wchar_t> buffer(256);
    // Each try starts a fresh va_list because vswprintf consumes the arguments. A negative result
    // means the text did not fit, so the buffer doubles: 256, 512, 1024 and so on.
    for (;;) {
        va_list args;
        va_start(args, format);
        const int written = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        // A result equal to the size would leave no room for the terminating zero, so it needs
        // another round.
        if (written >= 0 && static_cast<size_t>(written) < buffer.size())
            return UnicodeString(buffer.data(), written);
        buffer.resize(buffer.size() * 2);
    }
}

int UnicodeString::Pos(const UnicodeString& sub) const
{
    if (sub.IsEmpty())
        return 0;
    const auto at = Data.find(sub.Data);
    // Turns the 0-based find result into a 1-based position: "abc".Pos("b") finds index 1 and
    // returns 2.
    return at == std::wstring::npos ? 0 : static_cast<int>(at) + 1;
}

int UnicodeString::LastPos(const UnicodeString& sub) const
{
    // An empty sub gives 0 here too.
    if (sub.IsEmpty())
        return 0;
    const auto at = Data.rfind(sub.Data);
    return at == std::wstring::npos ? 0 : static_cast<int>(at) + 1;
}

UnicodeString UnicodeString::SubString(int index, int count) const
{
    // A low index is raised to 1 without shortening count. substr clips count at the end, so
    // "Hello".SubString(4, 10) gives "lo".
    if (index < 1)
        index = 1;
    if (count <= 0 || index > Length())
        return UnicodeString();
    return UnicodeString(Data.substr(index - 1, count));
}

UnicodeString& UnicodeString::Delete(int index, int count)
{
    // An index outside 1..Length() changes nothing, and erase clips a count that runs past the
    // end.
    if (index >= 1 && index <= Length() && count > 0)
        Data.erase(index - 1, count);
    return *this;
}

UnicodeString& UnicodeString::Insert(const UnicodeString& text, int index)
{
    // The index is clamped into 1..Length()+1, so an out-of-range index inserts at the start or
    // the end.
    if (index < 1)
        index = 1;
    if (index > Length() + 1)
        index = Length() + 1;
    Data.insert(index - 1, text.Data);
    return *this;
}

int UnicodeString::Compare(const UnicodeString& other) const
{
    // Narrows std::wstring::compare to exactly -1, 0 or 1.
    return Data.compare(other.Data) < 0 ? -1 : (Data == other.Data ? 0 : 1);
}

int UnicodeString::CompareIC(const UnicodeString& other) const
{
    const int result = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, Data.c_str(), Length(),
                                      other.Data.c_str(), other.Length());
    return result - CSTR_EQUAL;  // CSTR_LESS_THAN/EQUAL/GREATER_THAN are 1, 2, 3.
}

UnicodeString UnicodeString::UpperCase() const
{
    UnicodeString result(*this);
    if (!result.IsEmpty())
        CharUpperBuffW(result.data(), result.Length());
    return result;
}

UnicodeString UnicodeString::LowerCase() const
{
    UnicodeString result(*this);
    if (!result.IsEmpty())
        CharLowerBuffW(result.data(), result.Length());
    return result;
}

UnicodeString UnicodeString::Trim() const
{
    // Only space, tab, CR and LF count as blanks. A text made only of them gives an empty string.
    const auto first = Data.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return UnicodeString();
    const auto last = Data.find_last_not_of(L" \t\r\n");
    return UnicodeString(Data.substr(first, last - first + 1));
}

bool UnicodeString::TryToInt64(long long& value) const
{
    const UnicodeString trimmed = Trim();
    const std::wstring& text = trimmed.Data;
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
        negative = text[at++] == L'-';
    // An empty text or a lone sign is not a number.
    if (at == text.size())
        return false;
    unsigned long long magnitude = 0;
    // A negative value may reach 2^63, because the lowest long long has no positive counterpart.
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; at < text.size(); ++at) {
        const wchar_t ch = text[at];
        if (ch < L'0' || ch > L'9')
            return false;
        const unsigned digit = ch - L'0';
        // Stops before magnitude * 10 + digit exceeds limit. With limit 9223372036854775807 and
        // magnitude 922337203685477580, digit 7 passes, but digit 8 gives (limit - 8) / 10 =
        // 922337203685477579 and fails.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // The negation is done on the unsigned value, so 2^63 becomes the lowest long long without a
    // signed overflow.
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

int UnicodeString::ToInt() const
{
    long long value = 0;
    // "3000000000" parses in 64 bits and is then rejected by the 32-bit range check.
    if (!TryToInt64(value) || value < INT32_MIN || value > INT32_MAX)
        throw EConvertError(L"'" + *this + L"' is not a valid integer value");
    return static_cast<int>(value);
}

int UnicodeString::ToIntDef(int defaultValue) const
{
    long long value = 0;
    if (!TryToInt64(value) || value < INT32_MIN || value > INT32_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

UnicodeString IntToStr(int value) { return UnicodeString::sprintf(L"%i", value); }
UnicodeString IntToStr(long long value) { return UnicodeString::sprintf(L"%lld", value); }
int StrToInt(const UnicodeString& text) { return text.ToInt(); }

std::string ToUtf8(const UnicodeString& text)
{
    if (text.IsEmpty())
        return std::string();
    // The first call, with no buffer, only returns the needed size.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), text.Length(), nullptr, 0, nullptr, nullptr);
    std::string result(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), text.Length(), &result[0], size, nullptr, nullptr);
    return result;
}

UnicodeString FromUtf8(const std::string& text)
{
    if (text.empty())
        return UnicodeString();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    UnicodeString result;
    result.SetLength(size);
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

std::ostream& operator<<(std::ostream& out, const UnicodeString& text) { return out << ToUtf8(text); }

UnicodeString StringReplace(const UnicodeString& text, const UnicodeString& oldPattern,
                            const UnicodeString& newPattern, int flags)
{
    if (oldPattern.IsEmpty())
        return text;
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    const std::wstring& source = text.std();
    // The uppercased copy is searched, but the pieces are copied from source, so text outside the
    // matches keeps its case. This relies on CharUpperBuffW working in place at the same length.
    const std::wstring searched = ignoreCase ? text.UpperCase().std() : source;
    const std::wstring pattern = ignoreCase ? oldPattern.UpperCase().std() : oldPattern.std();
    std::wstring result;
    size_t from = 0;
    for (;;) {
        const size_t at = searched.find(pattern, from);
        if (at == std::wstring::npos)
            break;
        result.append(source, from, at - from);
        result += newPattern.std();
        // The search resumes after the match, so inserted text is never rescanned: "aaa" with "a"
        // → "aa" and rfReplaceAll gives "aaaaaa".
        from = at + pattern.size();
        if ((flags & rfReplaceAll) == 0)
            break;
    }
    result.append(source, from, std::wstring::npos);
    return UnicodeString(result);
}
