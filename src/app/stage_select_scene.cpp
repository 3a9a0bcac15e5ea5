/*
 * Runs the challenge-mode stage list, which moves through its phases as FadeIn, OnSelect, then
 * FadeOut. Init loads the cursor and frame pictures and restores the cursor row and scroll kept in
 * the scene manager. It then makes one 640x480 panel surface and draws the list into it. DrawPanel
 * redraws that surface whenever the row, the ranking view or the ranking kind changes, and
 * DrawScreen shows it each frame. Confirming a row loads its stage file, sets the save data's
 * progress and lives, and fades out toward play. Cancel fades out toward the title menu. FadeOut
 * writes m_nScene, and the manager's next tick switches to that screen.
 */
#include "app/stage_select_scene.h"

#include <cstdio>

#include "app/menu_cursor.h"
#include "app/ranking.h"
#include "app/ranking_window.h"
#include "app/screen_panel.h"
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

namespace {

// The pictures Init loads and the destructor releases.
const int kStageSelectImages[] = {IMAGE_CURSOR, IMAGE_FRAME};
constexpr int kListX = 32;
constexpr int kListY = 160;
constexpr int kRowHeight = 32;
// Written as both start and current lives when challenge mode has unlimited lives.
constexpr int kUnlimitedLives = 999999;
// The system texts of the screen.
constexpr int TEXT_ICON_COLUMN = 0;
constexpr int TEXT_STAGE = 1;
constexpr int TEXT_BEST = 3;
constexpr int TEXT_TOTAL = 4;

const cInput& Input() { return g_vInput.CheckedAt(0); }

// Whether challenge mode's ranking kind has ranking switched on; buttons 3 and 4 do nothing else
// without it.
int ChallengeRanking() { return static_cast<int>(g_SystemData.m_vRankingKinds.CheckedAt(GAMEMODE_CHALLENGE).m_bRanking); }

const char* Text(int n) { return g_SystemData.m_vTexts.CheckedAt(n).c_str(); }

}  // namespace

std::string ChallengeStageName(int n) {
  char name[64];
  // ChallengeStageName(3) gives "data\stg4\c03-1.stg4"; %02d pads only to two digits, so 100 gives
  // "c100-1".
  std::snprintf(name, sizeof name, "%s%02d-1.%s", "data\\stg4\\c", n, "stg4");
  return name;
}

cScene* CreateStageSelectScene() { return new cStageSelectScene; }

cStageSelectScene::cStageSelectScene() {
  // Phase 0 is FadeIn and the last phase is FadeOut, as StepScreen and the manager expect.
  m_vHandler = {static_cast<Handler>(&cStageSelectScene::FadeIn), static_cast<Handler>(&cStageSelectScene::OnSelect),
                static_cast<Handler>(&cStageSelectScene::FadeOut)};
}

cStageSelectScene::~cStageSelectScene() {
  for (int n : kStageSelectImages) DDReleaseSurface(&g_SystemImage[n]);
  // The panel lives in g_vScreenSurface, which the next screen clears when it lays itself out.
  DDReleaseSurfaceArray(g_vScreenSurface);
}

// Buttons 3 and 4 toggle the ranking view and step its kind: like buttons 1 and 2 they report
// once per press, else a press held over several frames would toggle the view on every one.
void cStageSelectScene::Update() { StepScreen(15); }

void cStageSelectScene::UpdateListSize() {
  // All challenge stages are listed when the system data opens them all, else only as many as the
  // save has opened.
  m_nListLength = g_SystemData.m_bChallengeAllOpen ? g_SystemData.m_nChallengeStages : g_SaveData.m_nChallengeOpen;
  // Fewer rows are shown when fewer than STAGE_SELECT_ROWS remain after m_nFirstRow: length 7 with
  // first row 2 shows 5 when the constant is larger.
  m_nShownRows = m_nListLength >= m_nFirstRow + STAGE_SELECT_ROWS ? STAGE_SELECT_ROWS : m_nListLength - m_nFirstRow;
}

// n is 1-based while cursor rows are 0-based, so callers pass row + 1.
void cStageSelectScene::SelectStageNumber(int n) {
  const std::string name = ChallengeStageName(n);
  g_SaveData.SetCurrentStage(name.c_str(), 0, 0, 0);
  // The ranking table follows the highlighted stage only while rankings are on.
  if (g_SceneManager.m_bRanking)
    LoadDataFile(g_RankingTable, g_nGameMode, g_SaveData.m_strStage.c_str(), g_SaveData.m_bStageCond,
                 g_SaveData.m_nCondVar, g_SaveData.m_nCondValue);
}

void cStageSelectScene::Init() {
  RequestScreenMusic(2);
  if (!DDLoadSystemBitmaps(g_SystemImage, kStageSelectImages, 2)) ReportFatalLine("the stage list's pictures cannot be loaded");
  g_Cursor.Reset();
  // The row and scroll come back from the scene manager, where a confirmed selection left them.
  g_Cursor.Current().nRow = g_SceneManager.m_nStageSelRow;
  m_nFirstRow = g_SceneManager.m_nStageSelScroll;
  // The ranking table is loaded for the restored row before the panel is first drawn.
  SelectStageNumber(g_Cursor.Current().nRow + 1);
  // The work surfaces left by the previous screen are released before the list is emptied, so none
  // stay allocated.
  DDReleaseSurfaceArray(g_vScreenSurface);
  g_vScreenSurface.clear();
  g_vScreenSurfaceEntry.clear();
  if (!DDAddSurface(g_vScreenSurface, g_vScreenSurfaceEntry, 640, 480, 0, 1, 0, 0))
    ReportFatal("the stage list's panel cannot be made: out of memory", "メモリが不足しています！");
  else
    DrawPanel();
  m_nStep = 0;
}

void cStageSelectScene::DrawPanel() {
  UpdateListSize();
  // Without the panel surface there is nothing to draw into; the list size is still refreshed.
  if (g_vScreenSurface.empty()) return;
  DDSURFACEDATA* panel = &g_vScreenSurface.CheckedAt(0);
  g_Font[2].DrawBox(panel, 1, 1, 638, 478);
  const char* heading = g_SystemData.m_vTitleMenu.CheckedAt(PLAYMODE_CHALLENGE).m_strName.c_str();
  // The heading is centred at 32 pixels per character: 6 characters give x = 320 - 96 = 224.
  g_Font[2].Print(panel, 320 - 32 * CountChars(heading) / 2, 32, heading);
  const int total = g_SaveData.m_nClearTotal;
  if (g_SystemData.m_bChallengeTotalScore && total > 0) {
    const int w = 16 * (CountChars(Text(TEXT_TOTAL)) + CountDigits(total));
    g_Font[1].Printf(panel, 320 - w / 2, 88, "%s%d", Text(TEXT_TOTAL), total);
  }
  if (!g_SaveData.m_bShowRanking && g_SystemData.m_bChallengeScores)
    g_Font[2].Printf(panel, 32, 128, "         %s", Text(TEXT_BEST));
  // The cleared icon column starts after the icon-column text plus four 32-pixel cells.
  const int iconX = 32 * (CountChars(Text(TEXT_ICON_COLUMN)) + 4);
  for (int i = 0; i < m_nShownRows; ++i) {
    const int n = m_nFirstRow + i;
    const int y = kListY + kRowHeight * i;
    g_Font[2].Printf(panel, 64, y, "%s%d", Text(TEXT_STAGE), n + 1);
    const cIntPair& entry = g_SaveData.m_vChallenge.CheckedAt(n);
    // The cleared mark is the 32x32 cell at (0, 96) of the cursor picture.
    if (entry.m_bCleared) DDBltFast(panel, iconX, y, 32, 32, &g_SystemImage[IMAGE_CURSOR], 0, 96, 1);
    if (g_SystemData.m_bChallengeScores) g_Font[2].Printf(panel, iconX + 64, y, "%d", entry.m_nBest);
  }
  // The ranking is drawn over the right side of the panel at (292, 108) while the view is on.
  if (ChallengeRanking() && g_SaveData.m_bShowRanking)
    DrawRankingOf(g_RankingTable, panel, 292, 108, g_SaveData.m_nRankingKind, -1);
}

void cStageSelectScene::DrawScreen() {
  ShowScreenPanel([this] { DrawPanel(); });
}

void cStageSelectScene::FadeIn() {
  // At 8 bits the panel is drawn again before every fade frame.
  if (DDBpp == 8) DrawPanel();
  DrawScreen();
  // The phase advances only when DDFadeIn reports the fade finished; until then each frame steps
  // it.
  if (DDFadeIn(DDPaletteWork, 0, 255, 0, 0, 0, g_SceneManager.m_nFadeStep, DDPalette, 0)) m_nPhase = PHASE_SELECT;
}

bool cStageSelectScene::StepSelect() {
  const cInput& input = Input();
  UpdateListSize();
  g_Cursor.MoveInList(input.m_wDir, 1, m_nFirstRow, kListY, kRowHeight, kListX, m_nShownRows, m_nListLength, 1);
  PlayCursorSe(input.m_wDir, 3, 0);
  const int row = g_Cursor.Current().nRow;
  // Any of the four direction bits selects the new row's stage and redraws, so the ranking follows
  // the cursor.
  if (input.m_wDir & 15) {
    SelectStageNumber(row + 1);
    DrawPanel();
  }
  if (input.m_wButton & 1) {
    const std::string name = ChallengeStageName(row + 1);
    const StageLoad loaded = LoadStageFile(name.c_str(), 1, &g_StageInit);
    // A load ended by the program's close is not told: the program ends.
    if (loaded == StageLoad::kClosed) return true;
    if (loaded != StageLoad::kLoaded) {
      PlaySysSe(3);
      // A stage that does not load keeps the list open on the same row after the error box.
      ErrorBoxF("ステージファイル %s が読み込めません！", name.c_str());
      return true;
    }
    PlaySysSe(1);
    cSaveData& p = g_SaveData;
    p.SetCurrentStage(g_StageData.m_strPath.c_str(), 0, 0, 0);
    p.m_nStageNumber = 1;
    p.m_nStageIndex = row + 1;
    if (g_SystemData.m_vUnlimitedLives.CheckedAt(GAMEMODE_CHALLENGE)) {
      p.m_nStartLives = kUnlimitedLives;
      p.m_nLives = kUnlimitedLives;
    } else {
      p.m_nStartLives = g_SystemData.m_vStartLives.CheckedAt(GAMEMODE_CHALLENGE);
      // With finite lives, the counter starts one below m_nStartLives: 3 starting lives leave
      // m_nLives at 2.
      p.m_nLives = p.m_nStartLives - 1;
    }
    p.m_bSeries = 1;
    // Kept in the manager so the next Init puts the cursor and scroll back here.
    g_SceneManager.m_nStageSelRow = row;
    g_SceneManager.m_nStageSelScroll = m_nFirstRow;
    g_SceneManager.m_nNextScene = SCENE_PLAY;
    g_SceneManager.m_nPrevScene = SCENE_STAGE_SELECT;
    // Returning false skips this frame's draw; FadeOut runs from the next frame.
    m_nPhase = PHASE_FADE_OUT;
    return false;
  }
  if (input.m_wButton & 2) {
    PlaySysSe(2);
    g_SceneManager.m_nNextScene = SCENE_TITLE;
    g_SceneManager.m_nPrevScene = SCENE_STAGE_SELECT;
    m_nPhase = PHASE_FADE_OUT;
    return false;
  }
  if (input.m_wButton & 4) {
    if (ChallengeRanking()) {
      PlaySysSe(6);
      g_SaveData.m_bShowRanking = !g_SaveData.m_bShowRanking;
      DrawPanel();
    } else {
      // Without rankings, a press only clears the flag so the view cannot stay on.
      g_SaveData.m_bShowRanking = 0;
    }
  } else if (input.m_wButton & 8) {
    if (ChallengeRanking()) {
      // The kind is stepped only when there is another kind to step to, but the panel is redrawn
      // either way.
      if (g_SystemData.CountRankingKinds(g_nGameMode) >= 2) {
        PlaySysSe(6);
        g_SaveData.StepRankingKind(g_nGameMode, 1);
      }
      DrawPanel();
    }
  }
  return true;
}

void cStageSelectScene::OnSelect() {
  if (!StepSelect()) return;
  DrawScreen();
  const CursorPos& c = g_Cursor.Current();
  // The cursor is the 32x32 cell at (0, 0) of the cursor picture, drawn over the shown panel at
  // the cursor's position.
  DDBltFast(&BackBuffer, c.x, c.y, 32, 32, &g_SystemImage[IMAGE_CURSOR], 0, 0, 1);
}

void cStageSelectScene::FadeOut() {
  if (!DDFadeOut(DDPaletteWork, 0, 255, 0, 0, 0, g_SceneManager.m_nFadeStep, DDPalette, 0)) return;
  DDClearSurface(&BackBuffer, 16);
  g_Cursor.Reset();
  g_SceneManager.m_nPrevScene = SCENE_STAGE_SELECT;
  // The manager's next tick makes this type and deletes this screen unless it is the same type.
  g_SceneManager.m_nScene = g_SceneManager.m_nNextScene;
  // A kept screen object starts again with Init.
  m_nPhase = -1;
}
