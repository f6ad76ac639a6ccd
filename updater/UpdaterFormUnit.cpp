#include "UpdaterFormUnit.h"

#include "Application.h"
#include "PathFunctions.h"
#include "SysUtils.h"

namespace {
const wchar_t UpLevelCurDir[] = L"%UP_LEVEL_CUR_DIR%";
}

UnicodeString ExpandCommandLineParameters(UnicodeString const& parameters)
{
    return ExpandCommandLineParameters(parameters, Application->ExeName());
}

UnicodeString ExpandCommandLineParameters(UnicodeString const& parameters, UnicodeString const& exeName)
{
    if (parameters.Pos(UpLevelCurDir) == 0)
        return parameters;
    const UnicodeString programFolder = ExcludeTrailingBackslash(ExtractFileDir(exeName));
    const UnicodeString upTwoLevels =
        IncludeTrailingBackslash(ExtractParentPath(ExtractParentPath(programFolder)));
    return StringReplace(parameters, UpLevelCurDir, upTwoLevels, rfReplaceAll);
}
