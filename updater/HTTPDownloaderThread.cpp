#include "HTTPDownloaderThread.h"

#include "PathFunctions.h"

UnicodeString ExtractFileNameFromUri(UnicodeString const& address)
{
    return ExtractLastPathPortion(StringReplace(address, L"/", L"\\", rfReplaceAll));
}
