/*
 * Sets up a stage in play over the engine's global stage, system and save records and puts them
 * back afterwards. It routes fired events, main-window messages and item-list code commands into
 * logs the tests can read. Each recorder registers itself in a file-level pointer and swaps a
 * global hook, window handle or table entry in its constructor. Its destructor restores both, so
 * its lifetime bounds the recording.
 */
#include "play_kit.h"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "core/shell_link.h"
#include "engine/chara_effect.h"
#include "engine/flow_seam.h"
#include "engine/map_grid.h"
#include "engine/play_digest.h"
#include "engine/play_objects.h"
#include "fixture/fixture.h"
#include "platform/message.h"
#include "project/global_data.h"
#include "script/cmd_dispatch.h"

namespace playkit {

namespace {

// The live objects that the hooks below write into; each is null outside its owner's lifetime, and
// the hooks then log nothing.
PlayWorld* g_world = nullptr;
WindowRequestRecorder* g_recorder = nullptr;
ItemListRecorder* g_listRecorder = nullptr;

// The event is logged before onEvent runs, so whatever the hook changes on the character comes
// after the entry. A missing partner is logged as id -1.
void RecordEvent(cPlayScene&, cChara& chara, int key, cObject* partner, int value) {
  if (!g_world) return;
  g_world->events.push_back({chara.m_nId, key, partner ? partner->m_nId : -1, value});
  if (g_world->onEvent) g_world->onEvent(chara, key, partner, value);
}

// No event hooks.
void ClearEventHooks() {
  // Clearing both hooks keeps a hook left by an earlier test from firing, and leaves the jump-key
  // hook empty in a world.
  g_lpfnFireEventEx = nullptr;
  g_lpfnJumpKeyHeld = nullptr;
}

}  // namespace

PlayWorld::PlayWorld(const cStage& stage)
    : session(), scene(session.Scene()), savedStage_(g_StageData), savedSystem_(g_SystemData), savedProgress_(g_SaveData) {
  g_SystemData = cSystemData();
  g_SaveData.m_nStageScore = 0;
  g_StageData = stage;
  // The stage's own speed level is passed back through the setter, so whatever the setter derives
  // from it follows the copied stage.
  g_StageData.SetSpeedLevel(g_StageData.m_nSpeedLevel);
  scene.SetUpScrolls(g_StageData);
  scene.SetUpTime(g_StageData);
  // The camera starts at each axis's minimum and is clamped. The map grid is built after this
  // because Build takes both axes.
  scene.m_ScrollX.m_dPos = scene.m_ScrollX.m_nMin;
  scene.m_ScrollY.m_dPos = scene.m_ScrollY.m_nMin;
  scene.m_ScrollX.Clamp();
  scene.m_ScrollY.Clamp();
  Objects().m_MapGrid.Build(g_StageData, scene.m_ScrollX, scene.m_ScrollY);
  // The hero's input record: player 1's.
  savedInputCount_ = g_vInput.size();
  // At least one input record exists for the hero. The destructor shrinks back to the saved count,
  // so a vector that was empty is empty again.
  if (g_vInput.empty()) g_vInput.resize(1);
  g_world = this;
  ClearEventHooks();
  g_lpfnFireEventEx = &RecordEvent;
}

PlayWorld::~PlayWorld() {
  // The session ends and the hooks go before the globals are restored, so no event is logged into
  // a world that is ending.
  session.End();
  ClearEventHooks();
  g_world = nullptr;
  g_vInput.resize(savedInputCount_);
  g_StageData = savedStage_;
  g_SystemData = savedSystem_;
  g_SaveData = savedProgress_;
}

void PlayWorld::SetUpBody(cChara& c, const cCharaData& def, int cellX, int cellY, int w, int h) {
  static const int32_t none[4] = {0, 0, 0, 0};
  c.Reset(&def, none, 0);
  // Control 0 gives movement kind 0; any other value gives 1.
  int kind = def.m_byControl == 0 ? 0 : 1;
  // The body offset (32 - w) / 2 centres the body across the cell and 32 - h sets it on the
  // bottom. For example, w = 20 and h = 28 give offsets 6 and 4.
  c.Init(scene.m_nNextId++, kind, def.m_byPlayerNo, def.m_byLayer, def.m_wGraphic, nullptr, 0, (32 - w) / 2, 32 - h, w,
         h, 32, 32, 1, def.m_byFlying, 0);
  c.m_nZoom = 1;
  c.m_dX = (cellX + MAP_MARGIN) * CELL_DOTS + c.m_nGraphicX;
  c.m_dY = (cellY + MAP_MARGIN) * CELL_DOTS + c.m_nGraphicY;
  c.UpdateFarX();
  c.UpdateFarY();
  c.m_bActive = 1;
  c.CalcScreenRect();
}

cPlayer& PlayWorld::AddHero(const cCharaData& def, int cellX, int cellY) {
  // Clearing first leaves exactly one hero, so Hero() and element 0 are this one.
  Objects().m_vPlayer.clear();
  Objects().m_vPlayer.emplace_back();
  cPlayer& hero = Objects().m_vPlayer[0];
  SetUpBody(hero, def, cellX, cellY, g_StageData.m_nHeroW, g_StageData.m_nHeroH);
  return hero;
}

cStageChara& PlayWorld::AddChara(const cCharaData& def, int cellX, int cellY) {
  cStageChara& c = Objects().m_lChara.Add(std::make_unique<cStageChara>());
  SetUpBody(c, def, cellX, cellY, g_StageData.m_nCharaW, g_StageData.m_nCharaH);
  return c;
}

cItem& PlayWorld::AddItem(const cItemData& def, int cellX, int cellY) {
  cItem& item = Objects().m_lItem.Add(std::make_unique<cItem>());
  item.Init(scene.m_nNextId++, 1, 0, 0, def.m_wGraphic, nullptr, 0, 0, 0, 32, 32, 32, 32, 1, 1, 0);
  item.m_dX = (cellX + MAP_MARGIN) * CELL_DOTS;
  item.m_dY = (cellY + MAP_MARGIN) * CELL_DOTS;
  item.UpdateFarX();
  item.UpdateFarY();
  item.m_bActive = 1;
  item.CalcScreenRect();
  return item;
}

cPlayer& PlayWorld::PlaceHero(const cCharaData& def, int cellX, int cellY) {
  Objects().m_vPlayer.clear();
  Objects().m_vPlayer.emplace_back();
  cPlayer& hero = Objects().m_vPlayer[0];
  // The position passed is the cell's corner plus 16.0 dots on each axis.
  hero.PlaceAtStageStart(scene.m_nNextId++, def, (cellX + MAP_MARGIN) * CELL_DOTS + 16.0,
                         (cellY + MAP_MARGIN) * CELL_DOTS + 16.0, 0);
  hero.m_bActive = 1;
  hero.CalcScreenRect();
  return hero;
}

cStageChara& PlayWorld::PlaceChara(const cCharaData& def, int cellX, int cellY, const cItem* drop) {
  static const int32_t none[4] = {0, 0, 0, 0};
  cStageChara& c = Objects().m_lChara.Add(std::make_unique<cStageChara>());
  c.Place(scene.m_nNextId++, def, drop, none, 0, nullptr);
  c.SetBlockXY(cellX, cellY);
  c.m_bActive = 1;
  c.CalcScreenRect();
  return c;
}

cItem& PlayWorld::PlaceItem(const cItemData& def, int cellX, int cellY) {
  cItem& item = Objects().m_lItem.Add(std::make_unique<cItem>());
  item.SetData(scene.m_nNextId++, def, 0);
  item.SetTilePos(cellX, cellY);
  item.m_bActive = 1;
  item.CalcScreenRect();
  return item;
}

std::vector<int> PlayWorld::KeysOf(int charaId) const {
  std::vector<int> keys;
  for (const FiredEvent& e : events)
    if (e.charaId == charaId) keys.push_back(e.key);
  return keys;
}

namespace {

LRESULT RecorderProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only messages at WM_USER and above are kept; every message, kept or not, returns 0.
  if (g_recorder && msg >= WM_USER) g_recorder->requests.push_back({msg, wParam, lParam});
  return 0;
}

}  // namespace

WindowRequestRecorder::WindowRequestRecorder() {
  g_recorder = this;
  window_ = CreateWindowHandle(&RecorderProc);
  saved_ = g_hWnd;
  // The previous g_hWnd is restored in the destructor before the recorder's window is destroyed.
  g_hWnd = window_;
}

WindowRequestRecorder::~WindowRequestRecorder() {
  g_hWnd = saved_;
  DestroyWindowHandle(window_);
  g_recorder = nullptr;
}

std::vector<int> WindowRequestRecorder::Sounds() const {
  std::vector<int> slots;
  for (const Request& r : requests)
    if (r.msg == WM_USER + 5) slots.push_back(static_cast<int>(r.wParam));
  return slots;
}

std::string DescribePlay(const cPlayScene& scene) { return DescribePlayState(scene); }

uint64_t PlayDigest(const cPlayScene& scene) { return PlayStateDigest(scene); }

ItemListRecorder::ItemListRecorder() {
  // The constructor throws before touching the table, so the first recorder's entry and the saved
  // pointer stay intact.
  if (g_listRecorder) throw std::logic_error("ItemListRecorder: one at a time");
  g_listRecorder = this;
  saved_ = g_apfnCmdImpl[CMD_CODE];
  g_apfnCmdImpl[CMD_CODE] = &ItemListRecorder::Record;
}

ItemListRecorder::~ItemListRecorder() {
  g_apfnCmdImpl[CMD_CODE] = saved_;
  g_listRecorder = nullptr;
}

cFlowCmd ItemListRecorder::Tagged(int tag) {
  cFlowCmd c;
  c.m_bySelector = 1;
  // List kinds are stored as command kinds less LISTCMD_KIND_OFFSET, in a signed byte.
  c.m_byKind = static_cast<int8_t>(CMD_CODE - LISTCMD_KIND_OFFSET);
  c.m_vParam.assign(1, tag);
  return c;
}

cFlowCmd ItemListRecorder::StageClear() {
  cFlowCmd c;
  c.m_bySelector = 1;
  c.m_byKind = static_cast<int8_t>(CMD_STAGE_CLEAR - LISTCMD_KIND_OFFSET);
  return c;
}

int ItemListRecorder::Record(cPlayScene&, cChara& chara, cFlowCmd& cmd) {
  if (!g_listRecorder) return 0;
  g_listRecorder->taken.push_back(cmd.Param(0));
  // Any other result value leaves the character untouched.
  if (g_listRecorder->result == 2) chara.m_nHp = 0;
  return 0;
}

void StageTest::Build(void (*edit)(cStage&)) {
  cStage stage = fixture::Stage(width_, height_);
  // Speed level 2 gives the two sub-steps per frame that StageTest promises.
  stage.m_nSpeedLevel = 2;
  if (enclose_) fixture::EncloseGrid(stage);
  if (edit) edit(stage);
  // The old world goes first: one stage in play at a time.
  world_.reset();
  world_ = std::make_unique<PlayWorld>(stage);
}

cPlayer& StageTest::PlaceHero(int cellX, int cellY, void (*edit)(cCharaData&)) {
  cCharaData def = fixture::Hero();
  if (edit) edit(def);
  return world_->PlaceHero(def, cellX, cellY);
}

cStageChara& StageTest::PlaceChara(int cellX, int cellY, void (*edit)(cCharaData&), const cItem* drop) {
  cCharaData def = fixture::Chara(2);
  if (edit) edit(def);
  return world_->PlaceChara(def, cellX, cellY, drop);
}

}  // namespace playkit
