#include "close_while_loading.h"

#include "defs/cmd_kind.h"
#include "defs/ed_shot.h"
#include "defs/flow_cmd.h"
#include "fixture/fixture.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "project/global_data.h"

namespace {

std::atomic<bool> g_bLoaderHeld{false};

// On the loader thread: held until the thread is asked to stop (Sleep is where it unwinds), at
// most 20 s. Elsewhere (the stage written by the test): no swing times.
cSafeVector<int32_t> HoldTheLoader(int) {
  if (GetCurrentThreadId() != thLoadStage.m_dwThreadId.load()) return cSafeVector<int32_t>();
  g_bLoaderHeld = true;
  for (int ms = 0; ms < 20000; ++ms) Sleep(1);
  return cSafeVector<int32_t>();
}

}  // namespace

CloseWhileLoading::CloseWhileLoading() {
  g_bLoaderHeld = false;
  saved_ = g_DefContext.lpfnSwordSwingWaits;
  g_DefContext.lpfnSwordSwingWaits = &HoldTheLoader;
  // The sword's type 0 must be a type the database holds for its swing times to be asked.
  savedSwordTypes_ = g_DefContext.anDbListSize[DBLIST_SWORDTYPE];
  if (savedSwordTypes_ < 1) g_DefContext.anDbListSize[DBLIST_SWORDTYPE] = 1;
  closer_ = std::make_unique<TestThread>([this] {
    if (!WaitUntil([] { return g_bLoaderHeld.load() && thLoadStage.m_hThread.load() != nullptr; })) return;
    thLoadStage.Exit();
    came_ = true;
  });
}

bool CloseWhileLoading::Came() {
  if (!joined_) {
    joined_ = closer_->Join(30000);
    closer_.reset();
  }
  return joined_ && came_;
}

CloseWhileLoading::~CloseWhileLoading() {
  Came();
  g_DefContext.lpfnSwordSwingWaits = saved_;
  g_DefContext.anDbListSize[DBLIST_SWORDTYPE] = savedSwordTypes_;
}

cStage CloseWhileLoading::HeldStage() {
  cStage s = fixture::Stage(30, 15);
  fixture::Fill(s, fixture::Block(1), 0, 14, 29, 14);
  fixture::Place(s, fixture::Hero(2), 2, 13);
  cFlowCmd cmd;
  cmd.m_byKind = CMD_SWORD;
  cmd.m_pShot.reset(new cEdShot);
  cFlow flow;
  flow.m_vCmd.push_back(cmd);
  cCharaData carrier = fixture::Chara(2);
  carrier.m_vFlow.assign(1, flow);
  fixture::Place(s, carrier, 5, 13);
  return s;
}
