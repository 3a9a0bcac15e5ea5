// The play engine's global objects: made and released with every layer's (project/global_data.h),
// and put back to that made state between tests.
#pragma once

// Builds the engine's objects; called by MakeGlobalData after the project's objects are made.
void MakeEngineGlobalData();
// Destroys them; called by ReleaseGlobalData before the project's objects go.
void ReleaseEngineGlobalData();
// The engine's objects as they are made: no heroes, characters or items, an empty map grid, no
// character-effect templates. No play session may be running (its scene's shots point into the
// characters).
void ResetEngineGlobalData();
