/*
 * Picks free file names and creates unique files in a folder, fills in the system temporary
 * folder, and runs single shell file operations. CreateUniqueFile lets GetTempFileNameW create a
 * file, then renames it to the wanted extension through SHFileOperation_SingleFile. That call
 * builds zero-separated path lists with CreateBufferFromPaths and hands them to SHFileOperationW
 * through SHFileOperationWrapper, with the application window as owner. When the system name
 * cannot be used, a time-stamped name is created directly instead.
 */
#include "FileFunctions.h"

#include <windows.h>
#include <shellapi.h>

#include "Application.h"
#include "HandleOwner.h"
#include "SysUtils.h"

namespace {

// The extension used when the caller gives none: always in GetUniqueFileFullPath, and in
// CreateUniqueFile only on the time-stamp fall-back.
const wchar_t DefaultExtension[] = L".tmp";

// The local time as "hhmmss" (24-hour clock).
UnicodeString TimeStamp()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Zero-padded, so 9:05:07 gives "090507".
    return UnicodeString::sprintf(L"%02u%02u%02u", static_cast<unsigned>(now.wHour),
                                  static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
}

}  // namespace

UnicodeString GetUniqueFileFullPath(const UnicodeString& name, const UnicodeString& extension,
                                    const UnicodeString& folder)
{
    // "C:\Data" and "C:\Data\" lead to the same path.
    const UnicodeString folderPart = IncludeTrailingBackslash(folder);
    const UnicodeString ext = extension.IsEmpty() ? UnicodeString(DefaultExtension) : extension;
    UnicodeString candidate = name + ext;
    // The counter starts at 2: report.txt, then report2.txt, report3.txt. The name is only free at
    // the moment of the check, because nothing reserves it.
    for (int counter = 2; FileExists(folderPart + candidate); ++counter)
        candidate = name + IntToStr(counter) + ext;
    // The folder is created only after the name has been chosen. If the folder was missing, the
    // first candidate is the one returned.
    if (!DirectoryExists(folderPart))
        ForceDirectories(folderPart);
    return folderPart + candidate;
}

UnicodeString CreateUniqueFile(const UnicodeString& prefix, const UnicodeString& extension,
                               const UnicodeString& folder)
{
    if (!DirectoryExists(folder))
        ForceDirectories(folder);
    for (;;) {
        wchar_t systemName[MAX_PATH] = {};
        // With uUnique 0, the system picks a number and creates an empty file under it. Only the
        // first three characters of the prefix are used.
        if (!GetTempFileNameW(folder.c_str(),   // lpPathName
                              prefix.c_str(),   // lpPrefixString
                              0,                // uUnique: the system picks and creates
                              systemName))      // lpTempFileName
            break;
        const UnicodeString systemPath(systemName);
        if (extension.IsEmpty())
            return systemPath;
        // ChangeFileExt replaces the system's extension, so a name ending in .tmp ends in .txt
        // when extension is ".txt".
        const UnicodeString target = ChangeFileExt(systemPath, extension);
        if (FileExists(target)) {
            // Taken under the wanted extension: try the system's next number.
            DeleteFileW(systemPath.c_str());
            continue;
        }
        // Renames the file created by the system. On success the renamed path is the result.
        if (SHFileOperation_SingleFile(&systemPath, &target, FO_MOVE,
                                       FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI))
            return target;
        // The fall-back below makes its own file; this one would only be litter.
        DeleteFileW(systemPath.c_str());
        break;
    }
    // For example, prefix "log" at 14:30:00 with ".txt" gives folder\log143000.txt.
    const UnicodeString path = IncludeTrailingBackslash(folder) + prefix + TimeStamp() +
                               (extension.IsEmpty() ? UnicodeString(DefaultExtension) : extension);
    // CREATE_NEW leaves an existing file of that name untouched.
    TFileHandle file(CreateFileW(path.c_str(),           // lpFileName
                                 GENERIC_WRITE,          // dwDesiredAccess
                                 0,                      // dwShareMode
                                 nullptr,                // lpSecurityAttributes
                                 CREATE_NEW,             // dwCreationDisposition
                                 FILE_ATTRIBUTE_NORMAL,  // dwFlagsAndAttributes
                                 nullptr));              // hTemplateFile
    return path;
}

bool SHFileOperation_SingleFile(const UnicodeString* from, const UnicodeString* to, unsigned int operation,
                                unsigned short flags)
{
    std::vector<UnicodeString> sources;
    if (from)
        sources.push_back(*from);
    std::vector<UnicodeString> targets;
    if (to)
        targets.push_back(*to);
    return SHFileOperationWrapper(sources, targets, operation, flags);
}

bool SHFileOperationWrapper(const std::vector<UnicodeString>& from, const std::vector<UnicodeString>& to,
                            unsigned int operation, unsigned short flags)
{
    // An empty list still gives a buffer holding a single terminating zero.
    std::vector<wchar_t> sourceBuffer = CreateBufferFromPaths(from);
    std::vector<wchar_t> targetBuffer;
    if (!to.empty())
        targetBuffer = CreateBufferFromPaths(to);
    SHFILEOPSTRUCTW fileOperation = {};
    // The application window owns any dialog the shell shows; the FOF_ flags passed in decide
    // whether one appears.
    fileOperation.hwnd = Application->Handle();
    fileOperation.wFunc = operation;
    fileOperation.pFrom = sourceBuffer.data();
    // An empty target list is passed as a null pTo, as FO_DELETE expects.
    fileOperation.pTo = targetBuffer.empty() ? nullptr : targetBuffer.data();
    fileOperation.fFlags = flags;
    fileOperation.fAnyOperationsAborted = FALSE;
    fileOperation.hNameMappings = nullptr;
    fileOperation.lpszProgressTitle = nullptr;
    // Success is a zero return from SHFileOperationW; fAnyOperationsAborted is not read.
    return SHFileOperationW(&fileOperation) == 0;
}

// For example, {"a", "bc"} gives a, 0, b, c, 0, 0.
std::vector<wchar_t> CreateBufferFromPaths(const std::vector<UnicodeString>& paths)
{
    std::vector<wchar_t> buffer;
    for (const UnicodeString& path : paths) {
        buffer.insert(buffer.end(), path.c_str(), path.c_str() + path.Length());
        buffer.push_back(L'\0');
    }
    // The extra zero ends the list. An empty list is just this one zero.
    buffer.push_back(L'\0');
    return buffer;
}

UnicodeString GetTempDirMy()
{
    // A result of MAX_PATH or more is the size the path would need: the
    // buffer was too small and holds nothing usable.
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD shortLength = GetTempPathW(MAX_PATH, shortPath);
    if (shortLength == 0 || shortLength >= MAX_PATH)
        return UnicodeString();
    wchar_t longPath[MAX_PATH] = {};
    // Expands 8.3 short names in the path. If the folder does not exist, the call fails and the
    // result is empty.
    const DWORD longLength = GetLongPathNameW(shortPath, longPath, MAX_PATH);
    if (longLength == 0 || longLength >= MAX_PATH)
        return UnicodeString();
    return IncludeTrailingBackslash(longPath);
}
