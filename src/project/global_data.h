// The global data objects: the game's state in single instances. Each layer defines its own in one
// unit of its own: project/global_data.cpp the project's data objects and the game-side objects
// declared below, engine/global_data.cpp the play engine's, app/global_data.cpp the program's. A
// program links only the layers it uses, and with them their objects. The objects whose type has
// a header of its own are declared there (the settings, database, palettes, stages, world map,
// progress, replays, options; the engine's character-effect templates); those of the layers below
// the project files, which do not know them, are declared here.
//
// Nothing of them is built before the program's entry. Each name is a reference, bound before any
// code runs, to a place in its layer's static room. Each layer has a maker, which first calls the
// maker of the layer below it and then builds its own objects, and a releaser, which destroys its
// own objects and then calls the releaser below: every entry (the player's, the tools', the
// benchmarks', the fuzz targets' and the test programs') calls the maker of the top layer it
// links, first of all, so that an object can refer to those of the layers below it, and its
// releaser last: the program's objects go first (its scene manager deletes its screens while
// every object they may touch still exists). Within a layer the objects are made in the order of
// their definitions (the definitions are bound to the common palette and the working stage once
// both exist).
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

// Builds the project's objects; once (a second call does nothing until they are released).
void MakeProjectGlobalData();
// Destroys them; nothing when they are not made.
void ReleaseProjectGlobalData();

// A layer's global data objects, with those below it, for the lifetime of an entry: made by the
// layer's maker on construction, released by its releaser on destruction.
template <void (*Make)(), void (*Release)()>
class cGlobalDataScope {
 public:
  cGlobalDataScope() { Make(); }
  ~cGlobalDataScope() { Release(); }
  cGlobalDataScope(const cGlobalDataScope&) = delete;
  cGlobalDataScope& operator=(const cGlobalDataScope&) = delete;
};
using cProjectGlobalDataScope = cGlobalDataScope<MakeProjectGlobalData, ReleaseProjectGlobalData>;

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
