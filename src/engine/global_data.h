// The play engine's global objects: made and released with the project's (project/global_data.h).
#pragma once

#include "project/global_data.h"

// Builds the project's objects, then the engine's; once (a second call does nothing until they are
// released).
void MakeEngineGlobalData();
// Destroys the engine's objects, then the project's; nothing when they are not made.
void ReleaseEngineGlobalData();
using cEngineGlobalDataScope = cGlobalDataScope<MakeEngineGlobalData, ReleaseEngineGlobalData>;
