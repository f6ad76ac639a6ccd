/*
 * Defines the process-wide settings object that UpdaterGlobals.h declares.
 */
#include "UpdaterGlobals.h"

TUpdaterSettings ProcessSettings;
