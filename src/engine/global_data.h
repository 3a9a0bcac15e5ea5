// The play engine's global objects: made and released with the project's (project/global_data.h),
// and put back to that made state between tests.
#pragma once

#include "project/global_data.h"

// Builds the project's objects, then the engine's; once (a second call does nothing until they are
// released).
void MakeEngineGlobalData();
// Destroys the engine's objects, then the project's; nothing when they are not made.
void ReleaseEngineGlobalData();
using cEngineGlobalDataScope = cGlobalDataScope<MakeEngineGlobalData, ReleaseEngineGlobalData>;
// The engine's objects as they are made: no heroes, characters or items, an empty map grid, no
// character-effect templates. No play session may be running (its scene's shots point into the
// characters).
void ResetEngineGlobalData();
