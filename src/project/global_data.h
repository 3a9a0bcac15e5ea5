// The global data objects: the game's state in single instances. Each layer defines its own in one
// unit of its own: project/global_data.cpp the project's data objects and the game-side objects
// declared below, engine/global_data.cpp the play engine's, app/global_data.cpp the program's. A
// program links only the layers it uses, and with them their objects. The objects whose type has
// a header of its own are declared there (the settings, database, palettes, stages, world map,
// progress, replays, options; the engine's heroes, map grid, characters and items); those of the
// layers below the project files, which do not know them, are declared here.
//
// Nothing of them is built before the program's entry. Each name is a reference, bound before any
// code runs, to a place in its layer's static room; MakeGlobalData, called first by every entry
// (the player's, the tools', the benchmarks', the fuzz targets' and the test programs'), builds the
// objects of every layer the program links in that room: the project's first, then the engine's,
// then the program's, so that an object can refer to those of the layers below it; within a layer
// in the order of its definitions (the definitions are bound to the common palette and the working
// stage once both exist). ReleaseGlobalData destroys them in the reverse order, the program's
// first: its scene manager deletes its screens while every object they may touch still exists.
// The engine's play objects are reset to that made state between tests by ResetEngineGlobalData
// (engine/global_data.h).
#pragma once

#include <cstdint>

#include "audio/bgm.h"
#include "audio/sound_effect.h"
#include "core/safe_container.h"
#include "core/thread.h"
#include "ui/input.h"

// Static room for one layer's objects: holds no object until the layer's maker builds them in it
// (a union constructs only the member it starts with, here a byte), and does not destroy them at
// exit. Constant-initialised, so the references to its objects are bound before any code runs.
template <class T>
union cGlobalRoom {
  constexpr cGlobalRoom() : none() {}
  ~cGlobalRoom() {}
  char none;
  T objects;
};

// Builds the global data objects of every layer the program links, in the order above; once
// (a second call does nothing until they are released).
void MakeGlobalData();
// Destroys them in the reverse order; nothing when they are not made.
void ReleaseGlobalData();

// The global data objects for the lifetime of an entry: made on construction, released on
// destruction.
class cGlobalDataScope {
 public:
  cGlobalDataScope() { MakeGlobalData(); }
  ~cGlobalDataScope() { ReleaseGlobalData(); }
  cGlobalDataScope(const cGlobalDataScope&) = delete;
  cGlobalDataScope& operator=(const cGlobalDataScope&) = delete;
};

// The game thread, the pause thread, the ranking thread and the stage loader's worker.
extern cThread& thGame;
extern cThread& thPause;
extern cThread& thRanking;
extern cThread& thLoadStage;

// The per-player input records; element 0 is player 1, the only one polled.
extern cSafeVector<cInput>& g_vInput;

// The surface numbers a screen asks for when it creates its work surfaces.
extern cSafeVector<int32_t>& g_vScreenSurfaceIds;

// The sound-effect slots (0..16 the system sounds, n + 16 database sound n) and the
// definitions they are made from; the music manager, idle until it is started.
extern cSafeVector<DSSOUNDDATA>& g_vSeSlot;
extern cSafeVector<DSSOUNDDEF>& g_vSeDef;
extern cBgm& g_BgmPlayer;

// Ends the game-side threads that run, in the order the program's close ends them: the stage
// loader, the pause thread, the ranking thread, the game thread. The program calls it before it
// returns from its entry: no thread is left for the destructors at exit.
void ExitGameThreads();
