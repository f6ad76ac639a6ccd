// Process-wide objects of the updater.
#pragma once

#include "UpdaterSettings.h"

// The one settings object of the process. It is constructed during static
// initialisation and loads the settings file then, so the file is read once,
// before wWinMain runs; every part of the updater reads its settings here.
extern TUpdaterSettings ProcessSettings;
