// The common helpers of the shared modules, in one include.
#pragma once

#include "FileFunctions.h"
#include "FormFonts.h"
#include "PathFunctions.h"
#include "RegistryPath.h"
#include "SystemQueries.h"
#include "ThreadTermination.h"
