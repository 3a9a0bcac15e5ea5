// Pictures on the sample game, headless (SDL's dummy drivers), under Direct3D at 32 bits on the
// software device, each as a multiple of a frame copy timed in the same run ("copies"):
// - a sample stage's start up to its first drawn frame: the game started on the stage from the
//   title (its pictures loaded, the stage set up) and the play screen's first frame drawn and
//   presented, the pictures' decoding cache emptied before each start ("first") or left as the
//   starts before left it ("again", a restart);
// - a 256 × 192 picture of 256 colours loaded into a texture as a picture command shows it (the
//   surface made from its file, then released), shown again and again.
// With TW_BENCH_SMOKE set in the environment (CTest's run of every benchmark), each runs once: a
// check that every path still runs, whose figures mean nothing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/global_data.h"
#include "app/main_window.h"
#include "app/process.h"
#include "app/scene.h"
#include "app/start_game.h"
#include "app/startup.h"
#include "app/system_report.h"
#include "core/log.h"
#include "core/path.h"
#include "core/shell_link.h"
#include "draw/context.h"
#include "draw/present.h"
#include "draw/surface.h"
#include "draw/surface_ops.h"
#include "engine/play_scene.h"
#include "engine/play_session.h"
#include "frame_copy.h"
#include "game_copy.h"
#include "program_start.h"
#include "project/shell_state.h"
#ifndef PICTURE_BENCH_BEFORE
#include "platform/bmp.h"
#endif

namespace {

using framecopy::BM_FrameCopy;
BENCHMARK(BM_FrameCopy);

const char* const kStages[] = {"data\\stg4\\c01-1.stg4", "data\\stg4\\c02-1.stg4", "data\\stg4\\c03-1.stg4",
                               "data\\stg4\\c04-1.stg4"};
constexpr int kStageCount = 4;
bool Smoke() {
  static const bool smoke = std::getenv("TW_BENCH_SMOKE") != nullptr;
  return smoke;
}

// The sample game's copy, with a 256 × 192 picture of 256 colours beside it; empty when it
// cannot be made.
const std::string& GameCopy() {
  static const std::string dir = []() -> std::string {
    const std::string& game = benchgame::GameCopy();
    if (game.empty()) return game;
    // The picture: an uncompressed 8-bit BMP with a full colour table and a pattern of indices.
    const int w = 256, h = 192;
    std::vector<uint8_t> f;
    auto u16 = [&](uint32_t v) { f.push_back(v & 0xFF), f.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const uint32_t offBits = 14 + 40 + 256 * 4;
    f.push_back('B'), f.push_back('M');
    u32(offBits + w * h), u32(0), u32(offBits);
    u32(40), u32(w), u32(h), u16(1), u16(8), u32(0), u32(w * h), u32(2835), u32(2835), u32(256), u32(0);
    for (uint32_t i = 0; i < 256; ++i) u32((i * 0x010305u) & 0xFFFFFFu);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f.push_back(static_cast<uint8_t>((x * 7 + y * 13) & 0xFF));
    FILE* bmp = std::fopen((game + "/bench_picture.bmp").c_str(), "wb");
    const bool written = bmp && std::fwrite(f.data(), 1, f.size(), bmp) == f.size();
    if (bmp) std::fclose(bmp);
    return written ? game : std::string();
  }();
  return dir;
}

using benchgame::BackToTitle;
using benchgame::g_bProgramStarted;
bool ProgramRunning() { return benchgame::ProgramRunning(GameCopy()); }

// The game started on the stage as a free play from the title, and the play screen's first
// frame; false when the stage does not start.
bool StartStage(const char* stage) {
  if (!benchgame::EnterFreePlay(stage)) return false;
  benchgame::Frame();
  return g_lpPlayScene != nullptr;
}

void EmptyPictureCache() {
#ifndef PICTURE_BENCH_BEFORE
  gfx::ClearBmpCache();
#endif
}

// range(0): the stage; range(1): 1 when the decoding cache is emptied before each start.
void BM_StageStartToFirstFrame(benchmark::State& state) {
  const char* stage = kStages[state.range(0)];
  const bool first = state.range(1) != 0;
  state.SetLabel(std::string(stage + 10) + (first ? ", first" : ", again"));
  if (!ProgramRunning()) {
    state.SkipWithError("the program did not start");
    return;
  }
  BackToTitle();
  if (!StartStage(stage)) {  // once untimed: the files in the system's cache, the allocator warm
    state.SkipWithError("the stage did not start");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    BackToTitle();
    if (first) EmptyPictureCache();
    state.ResumeTiming();
    if (!StartStage(stage)) {
      state.SkipWithError("the stage did not start");
      return;
    }
  }
  BackToTitle();
}
BENCHMARK(BM_StageStartToFirstFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kStageCount - 1, 1), {1, 0}})
    ->Iterations(Smoke() ? 1 : 20)
    ->Unit(benchmark::kMillisecond);

// The picture command's load of a 256 × 192 picture of 256 colours, shown again and again.
void BM_PictureShownAgain(benchmark::State& state) {
  if (!ProgramRunning()) {
    state.SkipWithError("the program did not start");
    return;
  }
  BackToTitle();
  for (auto _ : state) {
    DDSURFACEDATA sd;
    const int result = DDCreateSurfaceFromFile(&sd, "bench_picture.bmp", 1, DDBpp, 0, 0, 0, 0, 0, 0, 0);
    DDReleaseSurface(&sd);
    if (result != DDCREATE_OK) {
      state.SkipWithError("the picture did not load");
      return;
    }
  }
}
BENCHMARK(BM_PictureShownAgain)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  cAppGlobalDataScope globals;
  const int result = framecopy::Main(argc, argv);
  if (g_bProgramStarted) ExitApplication();
  return result;
}
