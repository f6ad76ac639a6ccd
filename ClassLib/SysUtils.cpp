/*
 * Provides file-name, directory and command-line helpers over Win32. The path functions use
 * 1-based UnicodeString positions from LastDelimiter, which scans from the end for any of the
 * given characters. ExtractFileName, ExtractFilePath, ExtractFileDir, ExtractFileExt and
 * ChangeFileExt all split at that index. ParamCount and ParamStr parse the process command line
 * again on each call.
 */
#include "SysUtils.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "HandleOwner.h"

UnicodeString SysErrorMessage(unsigned long errorCode)
{
    wchar_t* buffer = nullptr;
    // ALLOCATE_BUFFER makes the system allocate the text, hence the pointer-to-pointer cast and
    // the LocalFree below. Language 0 lets the system choose. On failure length is 0 and the
    // message comes out empty.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr,                                   // lpSource
        errorCode,                                 // dwMessageId
        0,                                         // dwLanguageId
        reinterpret_cast<wchar_t*>(&buffer),       // lpBuffer (allocated)
        0,                                         // nSize
        nullptr);                                  // Arguments
    UnicodeString message(buffer, static_cast<int>(length));
    LocalFree(buffer);
    // System messages end in a line break, which is trimmed so the text can be built into a
    // sentence.
    while (!message.IsEmpty() && (message[message.Length()] == L'\n' || message[message.Length()] == L'\r'))
        message.SetLength(message.Length() - 1);
    return message;
}

bool FileExists(const UnicodeString& fileName, bool /*followLink*/)
{
    const DWORD attributes = GetFileAttributesW(fileName.c_str());
    // A directory does not count as a file, and followLink is not used.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const UnicodeString& directory, bool /*followLink*/)
{
    const DWORD attributes = GetFileAttributesW(directory.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ForceDirectories(const UnicodeString& directory)
{
    if (directory.IsEmpty())
        throw EInOutError(L"Unable to create directory");
    // "C:\a\" and "C:\a" are treated alike.
    const UnicodeString dir = ExcludeTrailingBackslash(directory);
    // A drive ("C:") or a share root ends the recursion.
    if (dir.Length() < 3 || DirectoryExists(dir))
        return true;
    // Example: "C:\a\b" recurses to "C:\a", then "C:\", which loses its backslash and becomes
    // "C:". Being shorter than 3, it stops the recursion; then "C:\a" and "C:\a\b" are created in
    // turn.
    const UnicodeString parent = ExtractFileDir(dir);
    // The parent != dir test stops a path that is its own parent from recursing for ever.
    if (parent != dir && !parent.IsEmpty() && !ForceDirectories(parent))
        return false;
    // A failed create still succeeds when the directory exists by then, for instance made by
    // another process meanwhile.
    return CreateDirectoryW(dir.c_str(), nullptr) != 0 || DirectoryExists(dir);
}

UnicodeString IncludeTrailingBackslash(const UnicodeString& path)
{
    if (!path.IsEmpty() && path[path.Length()] == L'\\')
        return path;
    return path + L"\\";
}

UnicodeString ExcludeTrailingBackslash(const UnicodeString& path)
{
    if (!path.IsEmpty() && path[path.Length()] == L'\\')
        return path.SubString(1, path.Length() - 1);
    return path;
}

namespace {
// 1-based index of the last backslash or colon, 0 when there is none.
int LastDelimiter(const UnicodeString& path, const wchar_t* delimiters)
{
    // The last match of any delimiter wins.
    for (int i = path.Length(); i >= 1; --i)
        for (const wchar_t* d = delimiters; *d; ++d)
            if (path[i] == *d)
                return i;
    return 0;
}
}  // namespace

UnicodeString ExtractFileName(const UnicodeString& fileName)
{
    // "C:\a\b.txt" gives at = 5 and "b.txt". With no delimiter, at is 0 and the whole name is
    // returned.
    const int at = LastDelimiter(fileName, L"\\:");
    return fileName.SubString(at + 1, fileName.Length() - at);
}

UnicodeString ExtractFilePath(const UnicodeString& fileName)
{
    // The result keeps its trailing delimiter: "C:\a\b.txt" gives "C:\a\".
    return fileName.SubString(1, LastDelimiter(fileName, L"\\:"));
}

UnicodeString ExtractFileDir(const UnicodeString& fileName)
{
    // "C:\a\b.txt" has at = 5; fileName[4] is 'a', so at becomes 4 and the result is "C:\a".
    // "C:\b.txt" keeps at = 3 and gives "C:\".
    int at = LastDelimiter(fileName, L"\\:");
    // Keep the backslash of a root such as "C:\" and the colon of "C:".
    if (at > 1 && fileName[at] == L'\\' && fileName[at - 1] != L'\\' && fileName[at - 1] != L':')
        --at;
    return fileName.SubString(1, at);
}

UnicodeString ExtractFileExt(const UnicodeString& fileName)
{
    // Path delimiters are searched too, so a dot in a directory name is not taken as an extension.
    // "C:\a.d\b" has none, while "b.txt" gives ".txt", dot included.
    const int at = LastDelimiter(fileName, L".\\:");
    if (at > 0 && fileName[at] == L'.')
        return fileName.SubString(at, fileName.Length() - at + 1);
    return UnicodeString();
}

UnicodeString ChangeFileExt(const UnicodeString& fileName, const UnicodeString& extension)
{
    int at = LastDelimiter(fileName, L".\\:");
    // A name without an extension gets the new one appended: "a" becomes "a.txt".
    if (at == 0 || fileName[at] != L'.')
        at = fileName.Length() + 1;
    return fileName.SubString(1, at - 1) + extension;
}

namespace {
std::vector<UnicodeString> CommandLineArguments()
{
    int count = 0;
    TLocalMemory arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<UnicodeString> result;
    auto** items = static_cast<wchar_t**>(arguments.Get());
    // items is null when CommandLineToArgvW fails, and the result is then empty.
    for (int i = 0; items && i < count; ++i)
        result.push_back(items[i]);
    return result;
}
}  // namespace

int ParamCount()
{
    const int count = static_cast<int>(CommandLineArguments().size());
    // The first argument is the program itself and is not counted.
    return count > 0 ? count - 1 : 0;
}

UnicodeString ParamStr(int index)
{
    if (index == 0) {
        wchar_t path[MAX_PATH] = {};
        // Index 0 comes from the module's file name rather than the command line, so it is the
        // program's full path.
        return UnicodeString(path, static_cast<int>(GetModuleFileNameW(nullptr, path, MAX_PATH)));
    }
    const std::vector<UnicodeString> arguments = CommandLineArguments();
    // Out-of-range and negative indices give an empty string.
    return index > 0 && index < static_cast<int>(arguments.size()) ? arguments[index] : UnicodeString();
}
