// The download worker of the updater.
#pragma once

#include <windows.h>

#include "UnicodeString.h"

// Posted to the window once per worker when its thread has ended: wParam 1
// when the worker ran to its normal end, 0 otherwise; lParam 0.
const UINT WM_DOWNLOAD_COMPLETE = WM_USER + 2;

// The file name of an address: what follows its last "/" (one trailing "/"
// dropped). A query stays part of the name.
UnicodeString ExtractFileNameFromUri(UnicodeString const& address);
