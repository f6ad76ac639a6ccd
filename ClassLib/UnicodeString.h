// UnicodeString: the UTF-16 text type of the class library.
//
// A value type over std::wstring (copies are cheap enough for the short texts
// this program handles). Character positions follow the class library's
// convention: they start at 1, and 0 means "not found" (Pos, SubString,
// operator[]).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

class UnicodeString {
public:
    UnicodeString() = default;
    UnicodeString(const wchar_t* text) : Data(text ? text : L"") {}
    UnicodeString(const wchar_t* text, int length) : Data(text ? std::wstring(text, length) : std::wstring()) {}
    UnicodeString(std::wstring text) : Data(std::move(text)) {}
    UnicodeString(wchar_t ch, int count = 1) : Data(count > 0 ? count : 0, ch) {}

    // Formats like swprintf (%i, %d, %lld, %ls for a wchar_t* text).
    static UnicodeString sprintf(const wchar_t* format, ...);

    const wchar_t* c_str() const { return Data.c_str(); }
    // Writable buffer of Length() characters (plus the terminating zero).
    wchar_t* data() { return &Data[0]; }
    const std::wstring& std() const { return Data; }
    int Length() const { return static_cast<int>(Data.size()); }
    bool IsEmpty() const { return Data.empty(); }
    void SetLength(int length) { Data.resize(length > 0 ? length : 0); }

    // 1-based character access.
    wchar_t operator[](int index) const { return Data.at(index - 1); }
    wchar_t& operator[](int index) { return Data.at(index - 1); }

    // 1-based position of the first occurrence of sub, 0 when absent or sub is empty.
    int Pos(const UnicodeString& sub) const;
    // 1-based position of the last occurrence of sub, 0 when absent.
    int LastPos(const UnicodeString& sub) const;
    // count characters from the 1-based index (clipped to the text).
    UnicodeString SubString(int index, int count) const;
    // Removes count characters from the 1-based index.
    UnicodeString& Delete(int index, int count);
    // Inserts text before the 1-based index.
    UnicodeString& Insert(const UnicodeString& text, int index);

    // Case-sensitive and case-insensitive comparisons: <0, 0, >0.
    int Compare(const UnicodeString& other) const;
    int CompareIC(const UnicodeString& other) const;

    UnicodeString UpperCase() const;
    UnicodeString LowerCase() const;
    UnicodeString Trim() const;

    // Decimal integer with optional surrounding blanks and sign; raises
    // EConvertError for anything else, including values outside 32 bits.
    int ToInt() const;
    int ToIntDef(int defaultValue) const;
    // The same for signed 64-bit values; false instead of an error.
    bool TryToInt64(long long& value) const;

    UnicodeString& operator+=(const UnicodeString& other) { Data += other.Data; return *this; }
    UnicodeString& operator+=(wchar_t ch) { Data += ch; return *this; }
    friend UnicodeString operator+(UnicodeString left, const UnicodeString& right) { return left += right; }
    friend UnicodeString operator+(UnicodeString left, const wchar_t* right) { return left += UnicodeString(right); }
    friend UnicodeString operator+(const wchar_t* left, const UnicodeString& right) { return UnicodeString(left) += right; }
    friend UnicodeString operator+(UnicodeString left, wchar_t right) { return left += right; }

    friend bool operator==(const UnicodeString& a, const UnicodeString& b) { return a.Data == b.Data; }
    friend bool operator!=(const UnicodeString& a, const UnicodeString& b) { return a.Data != b.Data; }
    friend bool operator<(const UnicodeString& a, const UnicodeString& b) { return a.Data < b.Data; }

private:
    std::wstring Data;
};

UnicodeString IntToStr(int value);
UnicodeString IntToStr(long long value);
int StrToInt(const UnicodeString& text);

// UTF-8 <-> UTF-16 (for messages of std::exception and for test output).
std::string ToUtf8(const UnicodeString& text);
UnicodeString FromUtf8(const std::string& text);

// Prints as UTF-8; lets test frameworks show UnicodeString values.
std::ostream& operator<<(std::ostream& out, const UnicodeString& text);

enum TReplaceFlag { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Replaces from left to right without rescanning inserted text.
UnicodeString StringReplace(const UnicodeString& text, const UnicodeString& oldPattern,
                            const UnicodeString& newPattern, int flags);
