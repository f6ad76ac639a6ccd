// File helpers: free names, unique files, single-file shell operations and
// the temporary folder. Failures come back as results (false, an empty text,
// a path that may not have been created), never as errors of their own.
#pragma once

#include <vector>

#include "UnicodeString.h"

// folder\name.ext, or folder\name2.ext, name3.ext, ... for the first name no
// file has; extension carries its dot, empty means ".tmp". Creates a missing
// folder. Nothing is created at the returned path.
UnicodeString GetUniqueFileFullPath(const UnicodeString& name, const UnicodeString& extension,
                                    const UnicodeString& folder);
// A new, empty, closed file in folder, named by the system from prefix and
// given extension (the system's own extension when extension is empty).
// Falls back to folder\<prefix><hhmmss><extension>. Raises when folder is empty.
UnicodeString CreateUniqueFile(const UnicodeString& prefix, const UnicodeString& extension,
                               const UnicodeString& folder);
// One shell file operation (FO_MOVE, FO_COPY, FO_DELETE, ...) on one path;
// a null to means no target. True when the shell reports success.
bool SHFileOperation_SingleFile(const UnicodeString* from, const UnicodeString* to, unsigned int operation,
                                unsigned short flags);
bool SHFileOperationWrapper(const std::vector<UnicodeString>& from, const std::vector<UnicodeString>& to,
                            unsigned int operation, unsigned short flags);
// The paths, each followed by a zero, and one more zero at the end: the
// shell's path-list format.
std::vector<wchar_t> CreateBufferFromPaths(const std::vector<UnicodeString>& paths);
// The user's temporary folder in its long form with a trailing backslash, or empty.
UnicodeString GetTempDirMy();
