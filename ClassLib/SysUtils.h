// Errors and the file and path functions of the class library.
//
// Paths use the backslash as their only separator. FileExists and
// DirectoryExists follow links (the file system does that for us when we ask
// for a path's attributes).
#pragma once

#include <stdexcept>
#include <string>

#include "UnicodeString.h"

// Base of every error the class library raises. what() gives the message as UTF-8.
class Exception : public std::runtime_error {
public:
    explicit Exception(const UnicodeString& message) : std::runtime_error(ToUtf8(message)), Message(message) {}
    UnicodeString Message;
};

// A text that is not a number where a number is required (UnicodeString::ToInt).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file or folder operation that failed (ForceDirectories on an empty name, ...).
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

// A failed Windows call; Message carries the system's text for the error code.
class EOSError : public Exception {
public:
    EOSError(const UnicodeString& message, unsigned long errorCode) : Exception(message), ErrorCode(errorCode) {}
    unsigned long ErrorCode;
};

// The system's message for an error code, without the trailing line break.
UnicodeString SysErrorMessage(unsigned long errorCode);

bool FileExists(const UnicodeString& fileName, bool followLink = true);
bool DirectoryExists(const UnicodeString& directory, bool followLink = true);
// Creates the folder and every missing level above it. Raises EInOutError for
// an empty name; returns false when a level cannot be created.
bool ForceDirectories(const UnicodeString& directory);

UnicodeString IncludeTrailingBackslash(const UnicodeString& path);
UnicodeString ExcludeTrailingBackslash(const UnicodeString& path);
// Name part: everything after the last backslash or drive colon.
UnicodeString ExtractFileName(const UnicodeString& fileName);
// Folder part with its trailing backslash (or drive colon).
UnicodeString ExtractFilePath(const UnicodeString& fileName);
// Folder part without a trailing backslash (but "C:\" keeps its backslash).
UnicodeString ExtractFileDir(const UnicodeString& fileName);
// From the last "." of the name part on, or empty.
UnicodeString ExtractFileExt(const UnicodeString& fileName);
// Replaces the extension (from the last "." of the name part on) by extension.
UnicodeString ChangeFileExt(const UnicodeString& fileName, const UnicodeString& extension);

// The program's command-line arguments, split by the system's rules (quoted
// arguments count as one). ParamStr(0) is the program's path.
int ParamCount();
UnicodeString ParamStr(int index);
