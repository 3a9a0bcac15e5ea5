// The program's global objects, in the order of their construction, with the program's priority:
// after the objects of every layer below (project/global_data.h tells the order between the
// layers). Each is destroyed in the reverse order after the program's entry has returned.
//
// The registry of open dialogs (g_DialogList) is defined with the toolkit (ui/window_list.cpp),
// whose tests need it without these objects; it is two empty lists that refer to nothing, so no
// other construction depends on its place.
#include "project/global_data.h"

#include "app/font_setup.h"
#include "app/main_window.h"
#include "app/menu_cursor.h"
#include "app/ranking.h"
#include "app/screen_surface.h"
#include "app/scene.h"
#include "app/window_placement.h"

// The main window object; its window exists from the process entry to the close.
TW_APP_GLOBAL cMainWindow g_MainWindow;

// The menu cursor of every menu.
TW_APP_GLOBAL cCursor g_Cursor;

// The work surfaces of the screen being shown.
TW_APP_GLOBAL cSafeVector<DDSURFACEDATA> g_vScreenSurface;
TW_APP_GLOBAL cSafeVector<BitmapEntry> g_vScreenSurfaceEntry;
// The digit sheets of the three fonts (the fonts themselves live with the text code).
DDSURFACEDATA g_FontSurface[FONT_COUNT];

// The saved window placement (the start dialog's saved choice, g_StartSettings, lives with the
// dialog, whose tests need it without the program's globals).
TW_APP_GLOBAL cWindowPlacement g_WindowPlacement;

// The rankings of the stage in question.
TW_APP_GLOBAL cRankingTable g_RankingTable;

// The scene manager: its screens are deleted first at exit, while every object they may touch
// still exists.
TW_APP_GLOBAL cSceneManager g_SceneManager;
