// The global data objects: the game's state in single instances that live from static
// construction until the process ends. Each layer defines its own in one unit of its own:
// project/global_data.cpp the project's data objects and the game-side objects declared below,
// engine/global_data.cpp the play engine's, app/global_data.cpp the program's. A program links
// only the layers it uses, and with them their objects. The objects whose type has a header of
// its own are declared there (the settings, database, palettes, stages, world map, progress,
// replays, options; the engine's heroes, map grid, characters and items); those of the layers
// below the project files, which do not know them, are declared here.
//
// The order of construction. C++ fixes it within one source file (the order of the definitions)
// but not between files, so each layer's objects carry their layer's priority below: the
// project's objects are constructed first, then the engine's, then the program's, whatever the
// order in which a program links them; each is destroyed in the reverse order after the
// program's entry has returned, so an object can refer to those of the layers below it from its
// construction to its destruction. (A priority rather than construction on first use: the code
// names the objects themselves, and the order is settled before the entry runs, with no test at
// each use.) The order within a unit matters where a construction reads another object (the
// definitions are bound to the common palette and the working stage once both exist).
//
// Objects defined beside their code without a priority (the toolkit's registry of dialogs, the
// fonts and system images of the drawing layer, the engine's picture and message-window lists,
// ...) are constructed after all of these and destroyed before them: they start empty, read
// nothing at their construction and are read by no other construction.
#pragma once

#include <cstdint>

#include "audio/bgm.h"
#include "audio/sound_effect.h"
#include "core/safe_container.h"
#include "core/thread.h"
#include "ui/input.h"

// The construction priorities of the layers' objects (lower first; 0-100 belong to the compiler
// and its libraries). Written before a definition: TW_PROJECT_GLOBAL cStage g_StageData;
#define TW_PROJECT_GLOBAL __attribute__((init_priority(2000)))
#define TW_ENGINE_GLOBAL __attribute__((init_priority(3000)))
#define TW_APP_GLOBAL __attribute__((init_priority(4000)))

// The game thread, the pause thread, the ranking thread and the stage loader's worker.
extern cThread thGame;
extern cThread thPause;
extern cThread thRanking;
extern cThread thLoadStage;

// The per-player input records; element 0 is player 1, the only one polled.
extern cSafeVector<cInput> g_vInput;

// The surface numbers a screen asks for when it creates its work surfaces.
extern cSafeVector<int32_t> g_vScreenSurfaceIds;

// The sound-effect slots (0..16 the system sounds, n + 16 database sound n) and the
// definitions they are made from; the music manager, idle until it is started.
extern cSafeVector<DSSOUNDDATA> g_vSeSlot;
extern cSafeVector<DSSOUNDDEF> g_vSeDef;
extern cBgm g_BgmPlayer;

// Ends the game-side threads that run, in the order the program's close ends them: the stage
// loader, the pause thread, the ranking thread, the game thread. The program calls it before it
// returns from its entry: no thread is left for the destructors at exit.
void ExitGameThreads();
