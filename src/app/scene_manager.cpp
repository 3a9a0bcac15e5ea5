/*
 * Runs the scene manager's frame tick and the frame step that screens share. Tick waits for the
 * frame and takes the drawing lock. Under DirectDraw it then restores lost surfaces. It polls
 * input, and SetScene makes the object of m_nScene exist while deleting every other before that
 * object's Update runs. A type written into m_nScene during Update is therefore made on the next
 * tick. A screen's Update can call StepScreen, which runs Init once while m_nPhase is -1 and then
 * the handler in m_vHandler for the current phase.
 */
#include "app/scene.h"

#include <cstdio>
#include <exception>
#include <new>

#include "app/font_setup.h"
#include "app/frame.h"
#include "app/screen_surface.h"
#include "app/surface_restore.h"
#include "app/system_ini.h"
#include "core/frame_timing.h"
#include "core/log.h"
#include "core/shell_link.h"
#include "draw/context.h"
#include "draw/device_restore.h"
#include "engine/message_window.h"
#include "engine/play_scene.h"
#include "engine/play_session.h"
#include "engine/picture.h"
#include "engine/stage_images.h"
#include "platform/ddraw.h"
#include "project/global_data.h"
#include "ui/input.h"

int32_t g_FrameCount = 0;
int32_t g_nFps = 0;
int32_t g_nFrameTime = 0;
// The last 16 frame times; g_nFrameTimeIndex wraps to 0 after the 16th, and g_nFrameTimeAvg
// changes only then.
int32_t g_FrameTimeRing[16] = {};
int32_t g_nFrameTimeIndex = 0;
int32_t g_nFrameTimeAvg = 0;

namespace {

// The play type without a play engine: nothing drawn, back to the title menu.
class cNoPlayScene : public cScene {
 public:
  explicit cNoPlayScene(cSceneManager& manager) : m_Manager(manager) {}
  // This is the next tick's SetScene deleting this object and making the title menu in its place.
  void Update() override {
    m_Manager.m_nPrevScene = SCENE_PLAY;
    m_Manager.m_nScene = SCENE_TITLE;
  }

 private:
  cSceneManager& m_Manager;
};

// An error thrown while a screen was made or set up ends the program as a failure: what the
// error says, logged and shown, and the line for standard error.
void ScreenFailed(const char* lpszWhat, const char* lpszError) {
  // A null text becomes empty, so snprintf and the report always get a valid string; the line is
  // cut at 511 characters.
  const char* error = lpszError ? lpszError : "";
  char line[512];
  std::snprintf(line, sizeof line, "%s: %s", lpszWhat, error);
  ReportFatal(line, "%s", error);
}

// Deletion order of the types.
constexpr int kDeleteOrder[SCENE_TYPE_COUNT] = {SCENE_TITLE, SCENE_SAVE, SCENE_WORLD_MAP, SCENE_STAGE_SELECT,
                                                SCENE_PLAY, SCENE_OPTIONS};

}  // namespace

int SceneSlot(int nType) {
  // Play (4) lives in slot 5 and options (5) in slot 4, matching m_pScene's layout: SceneSlot(4)
  // is 5.
  static constexpr int kSlot[SCENE_TYPE_COUNT] = {0, 1, 2, 3, 5, 4};
  return nType >= 0 && nType < SCENE_TYPE_COUNT ? kSlot[nType] : -1;
}

void cScene::StepScreen(int nButtonMask) {
  cInput& input = g_vInput.CheckedAt(0);
  input.AutoRepeat();
  input.LatchButtons(nButtonMask);
  // -1 means Init has not run since the screen was entered or a FadeOut reset it.
  if (m_nPhase == -1) {
    try {
      Init();
    } catch (const std::bad_alloc&) {
      ReportFatal("a screen cannot be set up: out of memory", "メモリが不足しています！");
    } catch (const char* text) {
      ScreenFailed("a screen cannot be set up", text);
    } catch (const std::exception& e) {
      ScreenFailed("a screen cannot be set up", e.what());
    }
    // Phase 0 is set whether or not Init threw, so Init is not tried again on later frames.
    m_nPhase = 0;
  }
  // A phase past the end of m_vHandler, or a null entry, runs nothing; a plain cScene has no
  // handlers at all.
  if (m_nPhase >= 0 && static_cast<size_t>(m_nPhase) < m_vHandler.size() && m_vHandler[static_cast<size_t>(m_nPhase)]) {
    (this->*m_vHandler[static_cast<size_t>(m_nPhase)])();
  }
}

void cSceneManager::SetSceneFactory(int nType, SceneFactory lpfnCreate) {
  // The play type is ignored here because it is made through the play hooks; out-of-range types
  // are ignored too.
  if (nType >= 0 && nType < SCENE_TYPE_COUNT && nType != SCENE_PLAY) m_lpfnCreate[nType] = lpfnCreate;
}

cScene* cSceneManager::SceneOf(int nType) const {
  const int slot = SceneSlot(nType);
  return slot < 0 ? nullptr : m_pScene[slot];
}

cScene* cSceneManager::Create(int nType) {
  if (nType == SCENE_PLAY) {
    if (!m_PlayHooks.lpfnCreate) return new cNoPlayScene(*this);
    return m_PlayHooks.lpfnCreate();
  }
  // A type without a factory gets a base cScene whose Update does nothing.
  return m_lpfnCreate[nType] ? m_lpfnCreate[nType]() : new cScene;
}

void cSceneManager::SetScene(int nType) {
  for (int type : kDeleteOrder) {
    if (type == nType) continue;
    cScene*& slot = m_pScene[SceneSlot(type)];
    if (!slot) continue;
    // A play screen takes the running play scene with it.
    delete slot;
    slot = nullptr;
  }
  // An out-of-range type matches nothing above, so every object has already been deleted before
  // this return.
  if (nType < 0 || nType >= SCENE_TYPE_COUNT) return;
  cScene*& slot = m_pScene[SceneSlot(nType)];
  // An existing object is kept across ticks, so its phase and fields carry over.
  if (slot) return;
  try {
    slot = Create(nType);
  } catch (const std::bad_alloc&) {
    // Other exceptions from a factory go on to Tick's handlers.
    OutOfMemoryExit();
  }
}

void cSceneManager::DeleteAll() {
  for (cScene*& slot : m_pScene) {
    delete slot;
    slot = nullptr;
  }
}

int cSceneManager::CheckSurfaceLost() {
  // Under Direct3D there are no DirectDraw surfaces to restore.
  if (lpDTCon) return 1;
  IDirectDrawSurface7* primary = PrimarySD.lpDDObj ? PrimarySD.lpDDObj->lpSurface : nullptr;
  if (primary && primary->IsLost() == DDERR_SURFACELOST && !DDRestore()) {
    ReportFatal("the screen's surfaces were lost and cannot be restored", "画面の復元に失敗しました！");
    return 0;
  }
  const DDSURFACEDATA* failed = nullptr;
  // The || chain stops at the first set that fails, so later sets are not restored in that call.
  if (!RestoreSurfaces(g_vStageBmpSurface, &failed) || !RestoreSurfaces(g_vEffectSurface, &failed) ||
      !RestoreSurfaces(g_vSwordSurface, &failed) || !RestoreSurfaces(g_lPictureSurface, &failed) ||
      !RestoreSurfaces(g_vScreenSurface, &failed) || !RestoreSurfaces(Off_Msg, &failed)) {
    // Only a picture loaded from a file fails to come back: its file is named.
    const char* file = failed ? failed->szFileName : "";
    char line[MAX_PATH + 96];
    std::snprintf(line, sizeof line, "the picture %s cannot be loaded again after the display lost it", file);
    ReportFatal(line, "%s の読み込みに失敗！", file);
    return 0;
  }
  // The font sheets are restored last, and their result does not decide the return value.
  RestoreFontSurfaces(g_FontSurface, FONT_COUNT);
  return 1;
}

void RecordFrameTime(int32_t nTime) {
  g_FrameTimeRing[g_nFrameTimeIndex] = nTime;
  if (++g_nFrameTimeIndex < 16) return;
  g_nFrameTimeIndex = 0;
  int32_t sum = 0;
  for (int32_t t : g_FrameTimeRing) sum += t;
  // For example, sixteen times of 17 sum to 272, and 272 >> 4 gives an average of 17.
  g_nFrameTimeAvg = sum >> 4;
}

int cSceneManager::Tick() {
  WaitNextFrame();
  ++g_FrameCount;
  // The timer starts after the wait, so g_nFrameTime measures the frame's own work.
  StartTimer();
  // The frame is drawn and shown under the drawing lock: a device restore asked for meanwhile
  // waits until the frame is on the screen.
  const std::lock_guard<std::recursive_mutex> drawing(DDDrawingMutex());
  // Only DirectDraw is checked; a 0 return skips the rest of the frame, present included.
  if (!lpDTCon && lpDDCon && !CheckSurfaceLost()) return 0;
  PollPlayerInput(g_vInput);
  try {
    // A const char* or std::exception thrown while a screen is made ends the program through
    // ScreenFailed.
    SetScene(m_nScene);
  } catch (const char* text) {
    ScreenFailed("a screen cannot be made", text);
  } catch (const std::exception& e) {
    ScreenFailed("a screen cannot be made", e.what());
  }
  if (cScene* scene = SceneOf(m_nScene)) scene->Update();
  g_nFps = CountFps(1);
  g_nFrameTime = static_cast<int32_t>(GetElapsedTime(1));
  // The count reaches the play scene only while one is running and the hook is set.
  if (g_lpPlayScene && m_PlayHooks.lpfnSetFps) m_PlayHooks.lpfnSetFps(g_lpPlayScene, g_nFps);
  if (g_SystemIni.ShowFps != 0) {
    // Frame times are recorded only while the FPS display is on, so the average is stale
    // otherwise.
    RecordFrameTime(g_nFrameTime);
    char text[64];
    // With 60 FPS and an average of 12, this draws "FPS60(12)".
    std::snprintf(text, sizeof(text), "FPS%2d(%2d)", g_nFps, g_nFrameTimeAvg);
    DrawFpsText(g_SystemIni.ShowFps, text);
  }
  PresentFrame();
  return 1;
}
