// The program's global objects: made and released with those of every layer below
// (project/global_data.h).
#pragma once

#include "engine/global_data.h"

// Builds the engine's objects (and with them the project's), then the program's; once (a second
// call does nothing until they are released).
void MakeAppGlobalData();
// Destroys the program's objects, then the engine's and the project's; nothing when they are not
// made.
void ReleaseAppGlobalData();
using cAppGlobalDataScope = cGlobalDataScope<MakeAppGlobalData, ReleaseAppGlobalData>;
