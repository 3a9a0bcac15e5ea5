/*
 * Runs the world map: a walker stands on a grid of 32-pixel cells while the view scrolls under it.
 * Each map node shows and plays its first stage entry whose flag, variable and clear-count
 * conditions hold. The map layer (background picture, terrain chips, node icons) goes into a kept
 * surface, redrawn only when the view origin changes. DrawScreen puts the walker, lives, stage
 * title, best score and ranking panel over that layer each frame. Walking onto a stage selects it
 * and loads its ranking; button 1, or a stage that starts by itself, opens the confirm menu, which
 * loads the stage file before play.
 */
#include "app/world_map_scene.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/menu_box.h"
#include "app/palette_anim.h"
#include "app/ranking.h"
#include "app/ranking_window.h"
#include "app/screen_surface.h"
#include "app/title_scene.h"
#include "core/log.h"
#include "core/shell_link.h"
#include "core/sound_request.h"
#include "core/text.h"
#include "draw/blit.h"
#include "draw/context.h"
#include "draw/fill.h"
#include "draw/font.h"
#include "draw/surface.h"
#include "draw/surface_ops.h"
#include "draw/wave_split_fade.h"
#include "platform/message.h"
#include "project/global_data.h"
#include "project/save_data.h"
#include "project/shell_state.h"
#include "project/stage.h"
#include "project/stage_load.h"
#include "project/system_data.h"
#include "project/system_image.h"
#include "project/world_map.h"

namespace {

// IMAGE_MAP_BACK's file name is taken from the world map in Init before these six are loaded.
const int kMapImages[] = {IMAGE_MAP_BACK, IMAGE_MAP_CHIPS, IMAGE_MAP_NODES, IMAGE_CURSOR, IMAGE_FRAME, IMAGE_MAP_LAYER};
// The walker is always drawn at pixel (288, 224), which is cell (9, 7) of the 32-pixel view.
// Subtracting kViewCellX and kViewCellY from the walker's cell therefore gives the view origin
// that puts its cell under it.
constexpr int kWalkerX = 288;
constexpr int kWalkerY = 224;
constexpr int kViewCellX = 9;
constexpr int kViewCellY = 7;
constexpr int kMenuY = 260;
// The 272 by 352 ranking panel reaches x 639 and y 416 from here.
constexpr int kRankingX = 367;
constexpr int kRankingY = 64;
// A lives count of exactly this value is shown as ∞, with the width of one digit.
constexpr int kUnlimitedLives = 999999;
constexpr int TEXT_SCORE = 2;
constexpr int TEXT_CONFIRM = 10;
const char kLoadError[] = "ステージファイル %s が読み込めません！";

// The view origin the map layer was last drawn for, kept across visits; the walker's animation.
int g_nLastOriginX = -1;
int g_nLastOriginY = -1;
// Counts 0..80 on each DrawScreen call and picks the walker's animation frame.
int g_nWalkerAnim = 0;

const cInput& Input() { return g_vInput.CheckedAt(0); }

int StoryRanking() { return static_cast<int>(g_SystemData.m_vRankingKinds.CheckedAt(GAMEMODE_STORY).m_bRanking); }

int Flag(int n) { return g_SaveData.m_vStageFlags.CheckedAt(n); }

// Ops 0 to 5 are ==, !=, >=, <=, > and <. Op 6 is "|v| divisible by c", taking c = 0 as true, and
// op 7 is its negation, taking c = 0 as false. For example, v = -6 and c = 4 give 6 % 4 = 2, so op
// 6 fails and op 7 holds. Any other op fails.
bool CompareVar(int v, int op, int c) {
  switch (op) {
    case 0: return v == c;
    case 1: return v != c;
    case 2: return v >= c;
    case 3: return v <= c;
    case 4: return v > c;
    case 5: return v < c;
    case 6: return c == 0 || std::abs(v) % c == 0;
    case 7: return c != 0 && std::abs(v) % c != 0;
    default: return false;
  }
}

// SelectStage passes the entry's stage file here, and PrepareStagePlay passes the loaded stage's
// path; the entry's condition fields go along with either.
void SetCurrentStageOf(const cWorldStage& s, const char* name) {
  g_SaveData.SetCurrentStage(name, s.m_bStageCond, s.m_nCondVar, s.m_nCondValue);
}

}  // namespace

// The first entry of the node whose conditions all hold wins, so the entries' order decides. A
// need-flag of 0 or less, or a variable index of 0, skips that test. A null node, or no matching
// entry, gives null.
const cWorldStage* CurrentStageOf(const cWorldNode* lpNode) {
  if (!lpNode) return nullptr;
  for (const cWorldStage& s : lpNode->m_vStage) {
    if (s.m_nNeedFlag > 0 && !Flag(s.m_nNeedFlag)) continue;
    if (s.m_nVar != 0 && !CompareVar(g_SaveData.m_vCommonVar.CheckedAt(s.m_nVar), s.m_nVarOp, s.m_nVarValue)) continue;
    if (g_SaveData.m_nClearTotal < s.m_nNeedClears) continue;
    return &s;
  }
  return nullptr;
}

cScene* CreateWorldMapScene() { return new cWorldMapScene; }

cWorldMapScene::cWorldMapScene() {
  m_vHandler = {static_cast<Handler>(&cWorldMapScene::FadeIn), static_cast<Handler>(&cWorldMapScene::OnWalk),
                static_cast<Handler>(&cWorldMapScene::OnStageMenu), static_cast<Handler>(&cWorldMapScene::FadeOut)};
}

cWorldMapScene::~cWorldMapScene() {
  for (int n : kMapImages) DDReleaseSurface(&g_SystemImage[n]);
  DDReleaseSurfaceArray(g_vScreenSurface);
}

// Buttons 3 and 4 (ranking view and kind) report once per press, like buttons 1 and 2.
void cWorldMapScene::Update() { StepScreen(15); }

void cWorldMapScene::LookUp() {
  const CursorPos& c = g_Cursor.Current();
  // Every stage test below reads m_lpStage, so this runs again after each change of the cursor
  // cell.
  m_lpNode = g_WorldMap.FindNodeAt(c.nCol, c.nRow);
  m_lpStage = CurrentStageOf(m_lpNode);
}

bool cWorldMapScene::HasStage() const { return m_lpStage && m_lpStage->m_nKind == WORLDSTAGE_STAGE; }

bool cWorldMapScene::IsCleared() const { return m_lpStage && Flag(m_lpStage->m_nClearFlag) != 0; }

// Holds for any current entry, not only stage kinds, unless it needs a manual start or its clear
// flag is set.
bool cWorldMapScene::StartsByItself() const { return m_lpStage && !m_lpStage->m_bManualStart && !IsCleared(); }

void cWorldMapScene::Init() {
  RequestScreenMusic(1);
  BitmapEntry& back = g_SystemBitmapTable[IMAGE_MAP_BACK];
  // snprintf cuts a longer name to the table entry's buffer.
  std::snprintf(back.szFileName, sizeof back.szFileName, "%s", g_WorldMap.m_strBackFile.c_str());
  if (!DDLoadSystemBitmaps(g_SystemImage, kMapImages, 6)) ReportFatalLine("the world map's pictures cannot be loaded");
  SetUp();
  // Drawn here whatever the last origin was, since the layer picture has just been loaded again.
  DrawMapLayer();
}

void cWorldMapScene::SetUp() {
  g_Cursor.Reset();
  // Must come before LookUp, since CurrentStageOf compares entries against the clear total.
  g_SaveData.RecountClears();
  CursorPos& c = g_Cursor.Current();
  c.nCol = g_SaveData.m_nMapX;
  c.nRow = g_SaveData.m_nMapY;
  c.x = kWalkerX;
  c.y = kWalkerY;
  m_nOriginX = c.nCol - kViewCellX;
  m_nOriginY = c.nRow - kViewCellY;
  m_nFacing = g_SaveData.m_nMapState;
  LookUp();
  // The starting cell is the one a blocked first step returns to; m_bWalked stays false until a
  // step is taken.
  m_PrevPos = c;
  m_bWalked = false;
  DDReleaseSurfaceArray(g_vScreenSurface);
  g_vScreenSurface.clear();
  g_vScreenSurfaceEntry.clear();
  if (!DDAddSurface(g_vScreenSurface, g_vScreenSurfaceEntry, 272, 352, 1, 1, 0, 0))
    ReportFatal("the world map's ranking panel cannot be made: out of memory", "メモリが不足しています！");
  else
    DrawRankingSurface();
  if (HasStage()) SelectStage();
  // Saves to the current slot only on coming back from play.
  if (g_SaveData.m_bAutoSave && g_SceneManager.m_nPrevScene == SCENE_PLAY) g_SaveData.SaveSlot(g_SaveData.m_nSlot);
  m_nStep = 0;
}

void cWorldMapScene::SelectStage() {
  const cWorldStage& s = *m_lpStage;
  SetCurrentStageOf(s, s.m_strStageFile.c_str());
  // m_nBest is the stage's recorded best, which DrawScreen shows when above 0.
  m_nBest = g_SaveData.FindClear(g_SaveData.m_strStage);
  // The ranking table is loaded only when ranking is on for the mode; the kind then steps by 0,
  // back to the start, and the panel is redrawn.
  if (g_SceneManager.m_bRanking)
    LoadDataFile(g_RankingTable, g_nGameMode, g_SaveData.m_strStage.c_str(), s.m_bStageCond, s.m_nCondVar,
                 s.m_nCondValue);
  g_SaveData.StepRankingKind(g_nGameMode, 0);
  DrawRankingSurface();
}

void cWorldMapScene::PrepareStagePlay() {
  cSaveData& p = g_SaveData;
  const cWorldStage& s = *m_lpStage;
  p.m_lpStageEntry = &s;
  SetCurrentStageOf(s, g_StageData.m_strPath.c_str());
  p.m_nStageNumber = 1;
  // The clear flag doubles as the stage index.
  p.m_nStageIndex = s.m_nClearFlag;
  // Keeping lives starts the stage with the current lives plus one (3 gives 4), or with 999999
  // when the story's lives are unlimited. Otherwise the story's start lives are used.
  if (g_SystemData.m_bMapKeepsLives)
    p.m_nStartLives = g_SystemData.m_vUnlimitedLives.CheckedAt(GAMEMODE_STORY) ? kUnlimitedLives : p.m_nLives + 1;
  else
    p.m_nStartLives = g_SystemData.m_vStartLives.CheckedAt(GAMEMODE_STORY);
}

void cWorldMapScene::StepWalker(int nBits) {
  CursorPos& c = g_Cursor.Current();
  // Any direction bit records the cell being left, both in the progress and in m_PrevPos, before
  // the move.
  if (nBits & 15) {
    g_SaveData.m_nPrevMapX = c.nCol;
    g_SaveData.m_nPrevMapY = c.nRow;
    m_PrevPos = c;
    m_bWalked = true;
  }
  // Only the first set bit in the order left, right, up, down moves the walker; left plus up moves
  // left. Moves stop at the map's edges.
  if (nBits & 1) {
    m_nFacing = MAPFACE_LEFT;
    if (c.nCol > 0) --c.nCol;
  } else if (nBits & 2) {
    m_nFacing = MAPFACE_RIGHT;
    if (c.nCol < g_WorldMap.m_nWidth - 1) ++c.nCol;
  } else if (nBits & 4) {
    m_nFacing = MAPFACE_UP;
    if (c.nRow > 0) --c.nRow;
  } else if (nBits & 8) {
    m_nFacing = MAPFACE_DOWN;
    if (c.nRow < g_WorldMap.m_nHeight - 1) ++c.nRow;
  }
  LookUp();
  bool blocked = false;
  // A current stage entry decides on its own whether the cell can be entered, so a non-wall entry
  // can be walked onto even over blocked terrain.
  if (m_lpStage)
    blocked = m_lpStage->m_nKind == WORLDSTAGE_WALL;
  else
    blocked = g_WorldMap.m_vTerrain.CheckedAt(g_WorldMap.Cell(c.nCol, c.nRow)).m_bBlocked != 0;
  if (blocked) {
    c = m_PrevPos;
    LookUp();
  } else {
    g_SaveData.m_nMapState = m_nFacing;
  }
  // A blocked step puts the walker back where it stood before: the view goes there too, which
  // matters when it was placed on a cell it cannot stand on (a step-back to a cell of the sea).
  FollowWalker();
  // The restored m_PrevPos carries its own pixel position, so the fixed walker position is set
  // again.
  c.x = kWalkerX;
  c.y = kWalkerY;
}

void cWorldMapScene::FollowWalker() {
  const CursorPos& c = g_Cursor.Current();
  m_nOriginX = c.nCol - kViewCellX;
  m_nOriginY = c.nRow - kViewCellY;
  // Redraws the layer only when the origin differs from the one the layer was last drawn for.
  if (m_nOriginX != g_nLastOriginX || m_nOriginY != g_nLastOriginY) DrawMapLayer();
}

void cWorldMapScene::RankingButtons(int nButtons) {
  // Button 3 wins when both are pressed. With story ranking off, a panel left shown is hidden
  // without a sound.
  if (nButtons & 4) {
    if (StoryRanking()) {
      PlaySysSe(6);
      g_SaveData.m_bShowRanking = !g_SaveData.m_bShowRanking;
      DrawRankingSurface();
    } else if (g_SaveData.m_bShowRanking) {
      g_SaveData.m_bShowRanking = 0;
      DrawRankingSurface();
    }
  } else if ((nButtons & 8) && StoryRanking()) {
    // The kind steps only when there are at least two, but the panel is redrawn either way.
    if (g_SystemData.CountRankingKinds(g_nGameMode) >= 2) {
      PlaySysSe(6);
      g_SaveData.StepRankingKind(g_nGameMode, 1);
    }
    DrawRankingSurface();
  }
}

// Returns true only when the walk screen is to be drawn this frame.
bool cWorldMapScene::StepWalk() {
  const cInput& input = Input();
  StepWalker(input.m_wDir);
  PlayCursorSe(input.m_wDir, 3, 0);
  LookUp();
  bool enter = false;
  if (HasStage()) {
    const CursorPos& c = g_Cursor.Current();
    // Selects again only when the walker's cell differs from the last one selected.
    if (c.nCol != m_SelectPos.nCol || c.nRow != m_SelectPos.nRow) {
      SelectStage();
      m_SelectPos = c;
    }
    if (StartsByItself()) {
      enter = true;
    } else if (input.m_wButton & 1) {
      // A cleared stage without replay ignores button 1, and this frame is not drawn.
      if (!m_lpStage->m_bReplay && IsCleared()) return false;
      enter = true;
    }
  }
  if (!enter) {
    // The ranking buttons belong to the stage under the walker.
    if (HasStage()) RankingButtons(input.m_wButton);
    if (!(input.m_wButton & 2)) return true;
    PlaySysSe(4);
    g_SaveData.m_nMapX = g_Cursor.Current().nCol;
    g_SaveData.m_nMapY = g_Cursor.Current().nRow;
    m_nStep = 0;
    m_nPhase = PHASE_FADE_OUT;
    // Button 2 stores the walker's cell and leaves for the save screen.
    g_SceneManager.m_nNextScene = SCENE_SAVE;
    return false;
  }
  g_SaveData.m_nMapX = g_Cursor.Current().nCol;
  g_SaveData.m_nMapY = g_Cursor.Current().nRow;
  // Saves the walker's cursor; leaving the stage menu pops it back.
  g_Cursor.Push(0);
  m_nStep = 0;
  m_nPhase = PHASE_STAGE_MENU;
  return false;
}

void cWorldMapScene::OnWalk() {
  if (StepWalk()) DrawScreen(true);
}

// Moves the walker and view without touching m_PrevPos, and always redraws the layer.
void cWorldMapScene::PlaceWalker(int nCol, int nRow) {
  CursorPos& c = g_Cursor.Current();
  c.nCol = nCol;
  c.nRow = nRow;
  c.x = kWalkerX;
  c.y = kWalkerY;
  m_nOriginX = nCol - kViewCellX;
  m_nOriginY = nRow - kViewCellY;
  LookUp();
  DrawMapLayer();
}

bool cWorldMapScene::StepStageMenu() {
  const cInput& input = Input();
  // Step 0 runs once per menu opening: the stage file is loaded and the cursor starts on the
  // second row.
  if (m_nStep == 0) {
    PlaySysSe(1);
    const StageLoad loaded = LoadStageFile(m_lpStage->m_strStageFile.c_str(), 1, &g_StageInit);
    m_bLoaded = loaded == StageLoad::kLoaded ? 1 : 0;
    // A load ended by the program's close is not told: the program ends.
    if (loaded == StageLoad::kFailed) ErrorBoxF(kLoadError, m_lpStage->m_strStageFile.c_str());
    g_Cursor.Current().nRow = 1;
    m_nStep = 1;
  }
  const int x = GetMenuLeft(304, TEXT_CONFIRM, 2, 1);
  g_Cursor.Move(input.m_wDir, x, kMenuY, 0, 16, 1, 2);
  PlayCursorSe(input.m_wDir, 2, 0);
  bool leave = false;
  if (input.m_wButton & 1) {
    PlaySysSe(1);
    // Play starts only from the first row with a loaded stage. Any other button-1 choice leaves
    // like button 2.
    if (g_Cursor.Current().nRow == 0 && m_bLoaded) {
      g_SaveData.m_nMapState = m_nFacing;
      // A walker that has stood on the stage since the screen began (a new or continued game,
      // the way back from the save screen) has no step to go back on: the cell before the stage
      // becomes its own, so that a stage left unfinished puts walker and view back here (after
      // a new game the progress holds the cell (0, 0), out in the sea). A walker that stepped
      // onto the stage keeps the cell it came from. The cursor entry is the menu's now; the
      // progress holds the walker's cell.
      if (!m_bWalked) {
        g_SaveData.m_nPrevMapX = g_SaveData.m_nMapX;
        g_SaveData.m_nPrevMapY = g_SaveData.m_nMapY;
      }
      PrepareStagePlay();
      m_nStep = 0;
      m_nPhase = PHASE_FADE_OUT;
      g_SceneManager.m_nNextScene = SCENE_PLAY;
      return false;
    }
    leave = true;
  } else if (input.m_wButton & 2) {
    PlaySysSe(2);
    leave = true;
  }
  if (leave) {
    g_Cursor.Pop(1);
    // A stage that starts by itself would reopen the menu at once, so the walker goes back to the
    // cell it came from.
    if (StartsByItself()) {
      PlaceWalker(m_PrevPos.nCol, m_PrevPos.nRow);
    }
    m_nStep = 0;
    m_nPhase = PHASE_WALK;
    return false;
  }
  // The ranking buttons still work while the menu is open; returning true draws it.
  RankingButtons(input.m_wButton);
  return true;
}

void cWorldMapScene::OnStageMenu() {
  if (!StepStageMenu()) return;
  DrawScreen(true);
  DrawMenuList(&BackBuffer, GetMenuLeft(304, TEXT_CONFIRM, 2, 1), kMenuY, TEXT_CONFIRM, 2, 1);
  const CursorPos& c = g_Cursor.Current();
  DDBltFast(&BackBuffer, c.x, c.y, 16, 16, &g_SystemImage[IMAGE_CURSOR], 64, 0, 1);
}

// Runs once when the fade-in ends. It returns false, without leaving the fade-in phase, only when
// an auto-start stage's load is ended by the close or fails.
bool cWorldMapScene::Arrive() {
  if (HasStage()) {
    // Back from a stage left unfinished, the flag is cleared and the walker goes to its remembered
    // cell; on a cleared stage it stays.
    if (g_SaveData.m_bLeftStage) {
      g_SaveData.m_bLeftStage = 0;
      if (!IsCleared()) {
        PlaceWalker(g_SaveData.m_nPrevMapX, g_SaveData.m_nPrevMapY);
      }
    } else if (g_SceneManager.m_nPrevScene != SCENE_SAVE && StartsByItself()) {
      std::string untold;
      const StageLoad loaded = LoadStageFile(m_lpStage->m_strStageFile.c_str(), 1, &g_StageInit, &untold);
      if (loaded == StageLoad::kClosed) return false;
      if (loaded != StageLoad::kLoaded) {
        // The walker cannot stand on a stage that starts by itself and does not load (what the
        // loader told as a failure itself is not told again).
        const char* file = m_lpStage->m_strStageFile.c_str();
        if (!untold.empty()) ReportFatal(untold.c_str(), kLoadError, file);
        return false;
      }
      PrepareStagePlay();
      // The stage's own cell becomes the cell to go back to.
      g_SaveData.m_nPrevMapX = g_Cursor.Current().nCol;
      g_SaveData.m_nPrevMapY = g_Cursor.Current().nRow;
      m_nStep = 0;
      m_nPhase = PHASE_FADE_OUT;
      g_SceneManager.m_nNextScene = SCENE_PLAY;
      return true;
    }
  }
  m_nPhase = PHASE_WALK;
  return true;
}

void cWorldMapScene::FadeIn() {
  if (DDBpp == 8) DrawRankingSurface();
  // While a left stage is pending, the stage information is hidden until Arrive has moved the
  // walker.
  DrawScreen(!g_SaveData.m_bLeftStage);
  if (DDFadeIn(DDPaletteWork, 0, 255, 0, 0, 0, g_SceneManager.m_nFadeStep, DDPalette, 0)) Arrive();
}

void cWorldMapScene::FadeOut() {
  // Drawn every frame so the fade darkens the current map.
  DrawScreen(true);
  if (!DDFadeOut(DDPaletteWork, 0, 255, 0, 0, 0, g_SceneManager.m_nFadeStep, DDPalette, 0)) return;
  DDClearSurface(&BackBuffer, 16);
  g_Cursor.Reset();
  g_SceneManager.m_nPrevScene = SCENE_WORLD_MAP;
  g_SceneManager.m_nScene = g_SceneManager.m_nNextScene;
  // A kept screen object starts again with Init.
  m_nPhase = -1;
}

void cWorldMapScene::DrawRankingSurface() {
  if (g_vScreenSurface.empty()) return;
  DDSURFACEDATA* surface = &g_vScreenSurface.CheckedAt(0);
  DDClearSurface(surface, 0);
  DrawRankingOf(g_RankingTable, surface, 0, 0, g_SaveData.m_nRankingKind, -1);
}

// Gives the origin the layer was last drawn for, or (-1, -1) before any drawing.
void MapLayerOrigin(int* lpnX, int* lpnY) {
  *lpnX = g_nLastOriginX;
  *lpnY = g_nLastOriginY;
}

void cWorldMapScene::DrawMapLayer() {
  // The layer shows this view from now on; a step redraws it only for another one.
  g_nLastOriginX = m_nOriginX;
  g_nLastOriginY = m_nOriginY;
  // The layer is 640 by 480, or 20 by 15 cells of 32 pixels.
  DDSURFACEDATA* layer = &g_SystemImage[IMAGE_MAP_LAYER];
  // Without a surface behind the layer nothing is drawn, though the origin is already recorded.
  if (!layer->lpDT && !layer->lpDDObj) return;
  const cWorldMap& map = g_WorldMap;
  DDFillRect(layer, 0, 0, 640, 480, static_cast<DWORD>(map.m_nBackColor));
  if (map.m_bBackImage) {
    // A negative origin moves the picture right or down, and a positive one moves the source. For
    // example, origin (-3, 5) gives dx 96, dy 0, sx 0 and sy 160.
    const int dx = m_nOriginX < 0 ? -m_nOriginX * 32 : 0;
    const int dy = m_nOriginY < 0 ? -m_nOriginY * 32 : 0;
    const int sx = m_nOriginX > 0 ? m_nOriginX * 32 : 0;
    const int sy = m_nOriginY > 0 ? m_nOriginY * 32 : 0;
    DDBltFast(layer, dx, dy, 640, 480, &g_SystemImage[IMAGE_MAP_BACK], sx, sy, 0);
  }
  // Terrain and nodes each go to the device as one batch of quads.
  DDBeginSpriteBatch(0);
  for (int r = 0; r < 15; ++r) {
    for (int col = 0; col < 20; ++col) {
      const int mx = m_nOriginX + col;
      const int my = m_nOriginY + r;
      if (!map.Contains(mx, my)) continue;
      // Rows are 2^m_nPitchShift cells apart. The chip picture has 5 chips per row, so chip 12 is
      // taken from (64, 64).
      const int n = map.m_vTerrain.CheckedAt(map.m_vCell.CheckedAt(mx + (my << map.m_nPitchShift))).m_nChip;
      DDBltFast(layer, 32 * col, 32 * r, 32, 32, &g_SystemImage[IMAGE_MAP_CHIPS], (n % 5) * 32, (n / 5) * 32, 1);
    }
  }
  DDFlushSpriteBatch();
  DDBeginSpriteBatch(0);
  for (const cWorldNode& node : map.m_vNode) {
    const cWorldStage* s = CurrentStageOf(&node);
    if (!s) continue;
    // An icon's uncleared look is at x 0 and its cleared one at x 32, in row m_nIcon.
    const int sx = Flag(s->m_nClearFlag) ? 32 : 0;
    DDBltFast(layer, (node.m_nX - m_nOriginX) * 32, (node.m_nY - m_nOriginY) * 32, 32, 32,
              &g_SystemImage[IMAGE_MAP_NODES], sx, s->m_nIcon * 32, 1);
  }
  DDFlushSpriteBatch();
}

void cWorldMapScene::DrawScreen(bool bStageInfo) {
  DDSURFACEDATA* layer = &g_SystemImage[IMAGE_MAP_LAYER];
  if (layer->bLost) {
    layer->bLost = 0;
    DrawMapLayer();
  }
  DDBltFast(&BackBuffer, 0, 0, 640, 480, layer, 0, 0, 0);
  static const int kWalkerSrc[4][2] = {{0, 64}, {64, 64}, {64, 96}, {0, 96}};
  // A facing outside 0..3 is drawn as facing 0.
  const int f = m_nFacing >= 0 && m_nFacing < 4 ? m_nFacing : 0;
  // Counts 0..40 show the first frame and 41..80 the second, 32 pixels to the right; then the
  // count wraps to 0.
  const int anim = g_nWalkerAnim > 40 ? 32 : 0;
  g_nWalkerAnim = g_nWalkerAnim >= 80 ? 0 : g_nWalkerAnim + 1;
  DDBltFast(&BackBuffer, kWalkerX, kWalkerY, 32, 32, &g_SystemImage[IMAGE_CURSOR], kWalkerSrc[f][0] + anim,
            kWalkerSrc[f][1], 1);
  if (g_SystemData.m_bMapShowLives) {
    const int lives = g_SaveData.m_nLives;
    const int d = lives == kUnlimitedLives ? 1 : CountDigits(lives);
    // The box holds the 16-pixel life icon and one 16-pixel cell per digit. For example, 12 lives
    // give w 48 and x 573, ending at 621.
    const int w = (d + 1) * 16;
    const int x = 621 - w;
    g_Font[1].DrawBox(&BackBuffer, x, 17, w, 20);
    DDBltFast(&BackBuffer, x, 19, 16, 16, &g_SystemImage[IMAGE_CURSOR], 0, 48, 1);
    if (lives == kUnlimitedLives)
      g_Font[1].Print(&BackBuffer, x + 16, 19, "∞");
    else
      g_Font[1].Printf(&BackBuffer, x + 16, 19, "%d", lives);
  }
  if (bStageInfo && HasStage()) {
    if (StoryRanking() && g_SaveData.m_bShowRanking && !g_vScreenSurface.empty()) {
      DDSURFACEDATA* ranking = &g_vScreenSurface.CheckedAt(0);
      if (ranking->bLost) {
        DrawRankingSurface();
        ranking->bLost = 0;
      }
      DDBltFast(&BackBuffer, kRankingX, kRankingY, 272, 352, ranking, 0, 0, 1);
    }
    const bool best = g_SystemData.m_bStoryMapScore && m_nBest > 0;
    // Text is centred on x 304, the middle of the walker's cell. With a best score the title moves
    // up to 184 so the score line at 204 still stays above the walker at 224.
    const int y = best ? 184 : 204;
    const int n = CountChars(m_lpStage->m_strTitle.c_str());
    // Each character is 16 pixels wide; a 6-character title is boxed at x 256 with a width of 96.
    if (n > 0) g_Font[1].PrintInBox(&BackBuffer, 304 - 16 * n / 2, y, 16 * n, 16, m_lpStage->m_strTitle.c_str(), 0);
    if (best) {
      const char* text = g_SystemData.m_vTexts.CheckedAt(TEXT_SCORE).c_str();
      const int w = (CountChars(text) + CountDigits(m_nBest)) * 16;
      g_Font[1].PrintfInBox(&BackBuffer, 304 - w / 2, y + 20, w, 16, "%s%d", text, m_nBest);
    }
  }
  AnimatePalette();
}
