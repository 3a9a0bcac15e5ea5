// The program's global objects, in the order of their construction: after the objects of every
// layer below (project/global_data.h tells the order between the layers). Each is destroyed in the
// reverse order, first of all the layers' objects.
//
// The registry of open dialogs (g_DialogList) is defined with the toolkit (ui/window_list.cpp),
// whose tests need it without these objects; it is two empty lists that refer to nothing, so no
// other construction depends on its place.
#include "app/global_data.h"

#include <new>

#include "app/font_setup.h"
#include "app/main_window.h"
#include "app/menu_cursor.h"
#include "app/ranking.h"
#include "app/scene.h"
#include "app/screen_surface.h"
#include "app/window_placement.h"

// The digit sheets of the three fonts (the fonts themselves live with the text code).
DDSURFACEDATA g_FontSurface[FONT_COUNT];

namespace {

struct AppObjects {
  // The main window object; its window exists from the process entry to the close.
  cMainWindow mainWindow;
  // The menu cursor of every menu.
  cCursor cursor;
  // The work surfaces of the screen being shown.
  cSafeVector<DDSURFACEDATA> vScreenSurface;
  cSafeVector<BitmapEntry> vScreenSurfaceEntry;
  // The saved window placement (the start dialog's saved choice, g_StartSettings, lives with the
  // dialog, whose tests need it without the program's globals).
  cWindowPlacement windowPlacement;
  // The rankings of the stage in question.
  cRankingTable rankingTable;
  // The scene manager: its screens are deleted first, while every object they may touch still
  // exists.
  cSceneManager sceneManager;
};

constinit cGlobalRoom<AppObjects> g_room;
constinit bool g_bMade = false;

}  // namespace

constinit cMainWindow& g_MainWindow = g_room.objects.mainWindow;
constinit cCursor& g_Cursor = g_room.objects.cursor;
constinit cSafeVector<DDSURFACEDATA>& g_vScreenSurface = g_room.objects.vScreenSurface;
constinit cSafeVector<BitmapEntry>& g_vScreenSurfaceEntry = g_room.objects.vScreenSurfaceEntry;
constinit cWindowPlacement& g_WindowPlacement = g_room.objects.windowPlacement;
constinit cRankingTable& g_RankingTable = g_room.objects.rankingTable;
constinit cSceneManager& g_SceneManager = g_room.objects.sceneManager;

void MakeAppGlobalData() {
  if (g_bMade) return;
  MakeEngineGlobalData();
  new (&g_room.objects) AppObjects();
  g_bMade = true;
}

void ReleaseAppGlobalData() {
  if (!g_bMade) return;
  g_bMade = false;
  g_room.objects.~AppObjects();
  ReleaseEngineGlobalData();
}
