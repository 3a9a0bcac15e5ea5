// The end of a stage's play: the play session ended (the play scene and its objects destroyed),
// as a close or the way out of a stage ends it, after the play made many images of its own:
// n message windows each with its drawing surface, n pictures each with its surface and n
// effect images, all textures under Direct3D at 32 bits on the software device, so that each
// stands in the device's restore list. Processor time, also as a multiple of one frame copy
// timed in the same run (the column "copies"); the time a surface grows with n when the end is
// linear in what it frees.
//   BM_PlayEnd/n: up to 16,384 of each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "draw/surface.h"
#include "engine/global_data.h"
#include "engine/message_window.h"
#include "engine/picture.h"
#include "engine/play_scene.h"
#include "engine/stage_images.h"
#include "fixture/fixture.h"
#include "frame_copy.h"
#include "layer_scene.h"
#include "play_kit.h"

namespace {

using framecopy::BM_FrameCopy;
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

// With TW_BENCH_SMOKE set (CTest's run of every benchmark), 64 times fewer: a check that the
// path still runs.
bool Smoke() {
  static const bool smoke = std::getenv("TW_BENCH_SMOKE") != nullptr;
  return smoke;
}

// The drawing layer for the life of the object, its bitmaps in a folder of its own.
class Drawing {
 public:
  Drawing() { opened_ = mkdtemp(dir_) && OpenLayerScene(1, 32, dir_); }
  ~Drawing() {
    if (opened_) CloseLayerScene(1, false, nullptr);
    for (const char* name : {"sheet.bmp", "font.bmp"}) std::remove((std::string(dir_) + "/" + name).c_str());
    rmdir(dir_);
  }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  bool Opened() const { return opened_; }

 private:
  char dir_[32] = "/tmp/play_end_bench-XXXXXX";
  bool opened_ = false;
};

// A play world on a small stage whose play has made n of each image; false when a surface
// could not be made.
bool ShowImages(playkit::PlayWorld& world, int n) {
  cPlayScene& scene = world.scene;
  for (int i = 0; i < n; ++i) {
    if (!DDPushSurface(Off_Msg, Off_MsgEntry, 16, 16, 1, 0, 0, 0)) return false;
    cMessageWindow& window = scene.m_lMessage.emplace_back();
    window.m_nWindowKind = MESSAGE_TEXT;
    window.m_nDisplayMode = MESSAGE_UNTIL_STAGE_END;
    window.m_pSurface = &Off_Msg.back();
    window.m_pSurfaceEntry = &Off_MsgEntry.back();
    if (!DDPushSurface(g_lPictureSurface, g_lPictureBmpEntry, 16, 16, 1, 0, 0, 0)) return false;
    scene.m_lPicture.emplace_back();
    if (!DDAddSurface(g_vEffectSurface, g_vEffectBmpEntry, 16, 16, 1, 0, 0, 0)) return false;
  }
  return true;
}

void BM_PlayEnd(benchmark::State& state) {
  Drawing drawing;
  if (!drawing.Opened()) {
    state.SkipWithError("the drawing layer could not be set up");
    return;
  }
  const int n = static_cast<int>(Smoke() ? std::max<int64_t>(1, state.range(0) / 64) : state.range(0));
  cStage stage = fixture::Stage(20, 15);
  fixture::Place(stage, fixture::Hero(2), 2, 13);
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<playkit::PlayWorld>(stage);
    g_vEffectSurface.reserve(static_cast<size_t>(n));
    g_vEffectBmpEntry.reserve(static_cast<size_t>(n));
    if (!ShowImages(*world, n)) {
      state.SkipWithError("a surface could not be made");
      break;
    }
    state.ResumeTiming();
    world->session.End();
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlayEnd)->Arg(1024)->Arg(4096)->Arg(16384)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  cEngineGlobalDataScope globals;
  return framecopy::Main(argc, argv);
}
