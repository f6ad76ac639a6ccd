// The updater's window and the completion of a download.
#pragma once

#include "UnicodeString.h"

// The parameters with every "%UP_LEVEL_CUR_DIR%" (exact case) replaced by the
// folder two levels above the running program's folder, with a trailing
// backslash. No other placeholder and no environment variable is expanded.
UnicodeString ExpandCommandLineParameters(UnicodeString const& parameters);
// The same for a given program path (ExpandCommandLineParameters passes the
// running program's).
UnicodeString ExpandCommandLineParameters(UnicodeString const& parameters, UnicodeString const& exeName);
