// The play scene's states 0 to 2 and its frame: Init on the first frame, the fade-in, the start
// banners, and one frame of play with its input (live or from the replay), the time, and the
// sub-steps in their fixed order, each pass acting on the result codes of the objects.
#include <climits>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "core/log.h"
#include "core/shell_link.h"
#include "core/sound_request.h"
#include "defs/def_context.h"
#include "engine/chara_anim.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/play_session.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/stage_chara.h"
#include "engine/stage_draw.h"
#include "platform/input.h"
#include "platform/message.h"
#include "project/global_data.h"
#include "project/replay.h"
#include "project/save_data.h"
#include "project/shell_state.h"
#include "project/stage.h"
#include "project/system_data.h"
#include "project/system_image.h"
#include "script/flow_trigger.h"

namespace {

constexpr int SCENE_PLAY_TYPE = 4;
constexpr int BANNER_FRAMES = 80;

constexpr int SE_HERO_DIES = 8;
constexpr int SE_DEFEAT = 9;

bool IsReplayPlayback() { return g_nPlayMode == PLAYMODE_REPLAY; }

// The appearance conditions of map chips, which the definitions ask through their context.
int CheckChipConds(MapChip& chip) { return g_lpPlayScene ? g_lpPlayScene->CheckBlockConds(chip) : 1; }


}  // namespace

void SetBackLayerImageNames(const cStage& stage) {
  for (int i = 0; i < BACK_LAYER_IMAGES; ++i) {
    const size_t n = static_cast<size_t>(i);
    const bool image = n < stage.m_vBg.size() && !stage.m_vBg[n].m_bFill;
    BitmapEntry& entry = g_SystemBitmapTable[IMAGE_BACK_LAYER + i];
    std::snprintf(entry.szFileName, sizeof entry.szFileName, "%s", image ? stage.m_vBg[n].m_strImage.c_str() : "");
  }
}

void cPlayScene::Update() {
  if (m_bInitFailed) return;
  if (m_nState == -1) {
    int ok = 0;
    // What an error thrown by the set-up said (kept: the error object ends with its handler).
    char error[256] = "";
    bool outOfMemory = false;
    try {
      ok = Init();
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      std::snprintf(error, sizeof error, "out of memory");
    } catch (const std::exception& e) {
      std::snprintf(error, sizeof error, "%s", e.what());
    } catch (const char* text) {
      std::snprintf(error, sizeof error, "%s", text ? text : "an error");
    }
    // A scene that could not be set up ends the program as a failure and does nothing more: an
    // error thrown is told here; a step that failed has shown its box (the first failure told
    // stands for the line).
    if (!ok) {
      char line[MAX_PATH + 320];
      std::snprintf(line, sizeof line, "the stage %s cannot be set up for play: %s", g_StageData.m_strPath.c_str(),
                    error[0] ? error : "see Report_Game.txt");
      if (error[0]) {
        ReportFatal(line, "%s", outOfMemory ? "メモリが不足しています！" : error);
      } else {
        ReportFatalLine(line);
      }
      m_bInitFailed = 1;
      return;
    }
    m_nState = 0;
  }
  switch (m_nState) {
    case 0: FadeIn(); break;
    case 1: StateStart(); break;
    case 2: StatePlay(); break;
    case 3: StateMenu(); break;
    case 4: StateEnd(); break;
    case 5: StateChoice(); break;
    case 6: StateWaitKey(); break;
    case 7: FadeOut(); break;
    default: break;
  }
  m_Objects.Sweep();
}

int cPlayScene::Init() {
  g_DefContext.lpfnCheckBlockConds = &CheckChipConds;
  m_vRankPos.assign(5, 0);
  m_vRankValue.assign(5, 0);
  SelectEffectSurfaces();
  SetBackLayerImageNames(g_StageData);
  const int prev = g_PlayShellLink.lpfnPrevScene ? g_PlayShellLink.lpfnPrevScene() : 0;
  const bool again = prev == SCENE_PLAY_TYPE;
  // Pictures that do not load have shown their box; Update ends the program.
  if (g_PlayShellLink.lpfnLoadImages && !g_PlayShellLink.lpfnLoadImages(again ? 1 : 0)) return 0;
  if (!again) {
    BuildChipSurfaces();
    LoadStageBmp();
    LoadSwords();
    LoadEffects();
    ResetPlayCounters();
    ConsumeLife(g_SaveData);
  }
  if (!SetStage(again ? 1 : 0, 1)) return 0;
  if (g_PlayShellLink.lpfnResetCursor) g_PlayShellLink.lpfnResetCursor();
  m_nStep = 0;
  return 1;
}

void cPlayScene::FadeIn() {
  Draw(0, 1, 0, 1);
  const int done = g_PlayShellLink.lpfnFadeInStep ? g_PlayShellLink.lpfnFadeInStep() : 1;
  if (done) m_nState = 1;
}

void cPlayScene::StateStart() {
  Draw(0, 1, 0, 1);
  auto banner = [](int kind, int number) {
    if (g_PlayShellLink.lpfnDrawBanner) g_PlayShellLink.lpfnDrawBanner(kind, number);
  };
  if (!(g_bTestPlay && g_bFreePlay)) {
    if (IsReplayPlayback()) {
      if (++m_nStartCount < BANNER_FRAMES) {
        banner(0, 0);
        return;
      }
    } else if (g_StageData.m_bShowStageBanner) {
      if (++m_nStartCount < BANNER_FRAMES) {
        banner(1, g_SaveData.m_nStageNumber);
        return;
      }
    }
    if (g_StageData.m_bShowStartBanner) {
      if (++m_nStartCount2 < BANNER_FRAMES) {
        banner(2, 0);
        return;
      }
    }
  }
  cPlayer& hero = m_Objects.m_vPlayer.CheckedAt(0);
  hero.m_Anime.Set(hero.m_bFree ? 2 : 0, 1);
  m_nStartCount = 0;
  m_nState = 2;
}

int cPlayScene::KillHero() {
  cPlayer& hero = m_Objects.m_vPlayer.CheckedAt(0);
  // A hero dies once: a second deadly test in the same pass finds it dead already.
  if (hero.m_bDead) return 0;
  PlaySysSe(SE_HERO_DIES);
  if (hero.Die(*this) == 1) {
    EndPlay();
    m_nState = 4;
    return 1;
  }
  return 0;
}

int cPlayScene::DefeatChara(cChara& chara) {
  const int r = KillChara(chara);
  if (r == 1) {
    EndPlay();
    m_nState = 4;
    return 1;
  }
  if (r == 2) {
    KillHero();
    return 2;
  }
  return r;
}

void cPlayScene::UpdateAppearance(bool bActivate) {
  if (!m_Objects.m_vPlayer.empty()) {
    cPlayer& hero = m_Objects.m_vPlayer[0];
    hero.m_bActive = 1;
    hero.m_bOnScreen = 1;
    hero.NoteSearchKey();
  }
  m_vRangeFlag.assign(60, 0);
  m_Objects.m_lChara.ForEach(
      [&](cStageChara& c) {
        if (CheckCharaConds(c)) {
          c.m_bActive = 1;
          c.m_bOnScreen = c.IsOnScreen() ? 1 : 0;
          c.UpdateInRange(m_vRangeFlag);
        } else {
          c.m_bActive = 0;
          c.m_bOnScreen = 0;
        }
        c.NoteSearchKey();
      },
      [](const cStageChara& c) { c.PrefetchForAppearance(); });
  if (bActivate) {
    m_Objects.m_lChara.ForEach([&](cStageChara& c) { c.m_bInRange = c.m_bActive ? c.TestActivation(m_vRangeFlag) : 0; },
                               [](const cStageChara& c) { c.PrefetchForActivation(); });
  }
  m_Objects.m_lItem.ForEach([&](cItem& item) {
    item.m_bActive = CheckItemConds(item) ? 1 : 0;
    item.m_bOnScreen = item.IsOnScreen() ? 1 : 0;
  });
  m_Objects.m_lShot.ForEach([](cShot& shot) {
    shot.m_bActive = 1;
    shot.m_bOnScreen = shot.IsOnScreen() ? 1 : 0;
  });
}

void cPlayScene::EraseCharaNode(cChara& chara) {
  // The links go at once; the drawing list and the object list drop it at the next sweep.
  chara.ReleaseLinks();
  if (auto* stage = dynamic_cast<cStageChara*>(&chara)) cObjectList<cStageChara>::Remove(*stage);
}

void cPlayScene::StatePlay() {
  if (m_bQuit) {
    CloseMainWindow();
    return;
  }
  if (CheckMenuKey()) {
    m_nStep = 0;
    m_nState = 3;
    return;
  }
  if (CheckReplaySaveKeys()) return;
  ++m_nFrame;
  m_Budget.BeginFrame();

  cInput& input = g_vInput.CheckedAt(0);
  cPlayer& hero = m_Objects.m_vPlayer.CheckedAt(0);
  if (IsReplayPlayback()) {
    input.ClearDir();
    input.ClearButtons();
    if (g_Replay.Play(input)) {
      // The recording is exhausted: the stage starts again from its start display.
      g_SaveData.RestoreStageStart(1);
      SetStage(1, 1);
      m_nState = 1;
      return;
    }
    input.m_nDirCode = cInput::GetDirCode(&input.m_wDir);
    input.PushHistory();
    input.LogChanges();
  } else {
    if (hero.m_bIgnoreDirections) input.ClearDir();
    if (hero.m_bIgnoreButtons) input.ClearButtons();
    if (input.m_wButton == 0) m_bWaitRelease = 0;
    if (m_bWaitRelease) input.m_wButton = 0;
    input.PushHistory();
    input.LogChanges();
    if (g_SystemData.m_bReplay) g_Replay.Record(input);
  }

  CountPlayTime();
  if (CountDownTime(-1) && !hero.m_bDead) {
    if (KillHero()) return;
  }

  ClearFlowFrameFlags(hero);
  hero.m_nPinX = hero.m_nPinY = 0;
  m_Objects.m_lChara.ForEach([](cStageChara& c) {
    if (!c.m_bDead) ClearFlowFrameFlags(c);
    c.m_nPinX = c.m_nPinY = 0;
  });

  const int k = g_StageData.m_nSubSteps;
  for (int i = 1; i <= k; ++i) {
    const int end = SubStep(i);
    m_Objects.Sweep();
    if (end) {
      m_nSubStep = 0;
      return;
    }
  }
  m_nSubStep = 0;
  Draw(1, 0, 1, 1);
}
