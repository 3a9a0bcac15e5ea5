// The start of play on large maps: square stages of side × side cells with `blocks` blocks
// placed on every third cell, row by row from the top-left corner, and the hero on the bottom
// row. Times are processor time, also as a multiple of one frame copy timed in the same run
// (the column "copies"); the counter peak_rss_mib is the process's peak resident size so far
// (run one benchmark a process to read it for that one).
//   BM_MapStart/side/blocks: the stage file read as the player reads it, the stage set up and
//   its first two frames played (update and draw under Direct3D at 32 bits on the software
//   device).
//   BM_StageRead/side/blocks: the stage file read alone, as the stage loader reads it; the
//   counter read_peak_mib is how far the process's resident size rose above where it stood
//   before the read (the file's bytes in memory and the stage made of them).
//   BM_MapRestart/side/blocks: the stage set up again after a miss (SetStage as the restart
//   calls it) once play has changed 64 of its cells (blocks put in and taken away).
// 1,014 × 1,014 with 342,000 blocks, a stage file of about 22 MB, and 2,028 × 2,028 with
// 1,368,000, the largest square a stage holds.
//
//   bench_map --write-project DIR
// writes instead a project folder with these two stages ("map1014", "map2028"), for measuring
// play_headless on them (/usr/bin/time -v gives its peak resident size).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_fixture.h"
#include "draw/present.h"
#include "engine/global_data.h"
#include "engine/play_scene.h"
#include "fixture/crowd_stages.h"
#include "fixture/fixture.h"
#include "frame_copy.h"
#include "layer_scene.h"
#include "platform/time.h"
#include "play_kit.h"
#include "project/shell_state.h"
#include "project/stage.h"

namespace {

using framecopy::BM_FrameCopy;
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

// With TW_BENCH_SMOKE set (CTest's run of every benchmark), the maps are 64 times smaller in
// area: a check that every path still runs.
bool Smoke() {
  static const bool smoke = std::getenv("TW_BENCH_SMOKE") != nullptr;
  return smoke;
}

// The big map: blocks of four graphics on every third cell, the hero at the left of the bottom
// row, which the blocks leave free.
cStage MapStage(int side, int blocks) {
  cStage stage = fixture::Stage(side, side);
  const cBlockData kinds[4] = {fixture::Block(1), fixture::Block(2), fixture::Block(3), fixture::Block(4)};
  stage.m_vPlacedBlock.reserve(static_cast<size_t>(blocks));
  for (int k = 0; k < blocks; ++k) {
    const long long cell = 3LL * k;
    fixture::Place(stage, kinds[k % 4], static_cast<int>(cell % side), static_cast<int>(cell / side));
  }
  fixture::Place(stage, fixture::Hero(2), 2, side - 1);
  fixture::StartAtOnce(stage);
  return stage;
}

double PeakRssMib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The drawing layer and a folder for the stage file, for the life of the object.
class MapScene {
 public:
  MapScene() {
    if (!mkdtemp(dir_) || !OpenLayerScene(1, 32, dir_)) {
      error_ = "the drawing layer could not be set up";
      return;
    }
    opened_ = true;
  }
  ~MapScene() {
    if (opened_) CloseLayerScene(1, false, nullptr);
    for (const char* name : {"sheet.bmp", "font.bmp", "stage.stg4_000"}) std::remove((std::string(dir_) + "/" + name).c_str());
    rmdir(dir_);
  }
  MapScene(const MapScene&) = delete;
  MapScene& operator=(const MapScene&) = delete;

  const char* Error() const { return error_; }
  std::string Stage() const { return std::string(dir_) + "/stage.stg4_000"; }

 private:
  char dir_[32] = "/tmp/map_bench-XXXXXX";
  bool opened_ = false;
  const char* error_ = nullptr;
};

struct MapSize {
  int side;
  int blocks;
};

MapSize SizeOf(const benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const int blocks = static_cast<int>(state.range(1));
  if (!Smoke()) return {side, blocks};
  return {std::max(16, side / 8), std::max(1, blocks / 64)};
}

// Reads the stage file as the stage loader does and makes it the working stage.
bool ReadStage(const std::string& path) {
  cStage stage;
  if (stage.LoadFile(path.c_str()) != 1) return false;
  g_StageData = std::move(stage);
  g_StageData.SetDefContext();
  g_StageInit.CopyHeaderFrom(g_StageData);
  return true;
}

// A play world on a small stage, ready to take the big stage: its globals and its scene.
std::unique_ptr<playkit::PlayWorld> SmallWorld() {
  cStage small = fixture::Stage(20, 15);
  fixture::Place(small, fixture::Hero(2), 2, 13);
  fixture::StartAtOnce(small);
  auto world = std::make_unique<playkit::PlayWorld>(small);
  g_lpfnFireEventEx = nullptr;
  g_nPlayMode = PLAYMODE_FREE_STAGE;
  g_nGameMode = GAMEMODE_FREE;
  g_bFreePlay = 1;
  UseTestClock(1000);
  return world;
}

// The drawing layer up and the benchmark's stage written to its file; false (the benchmark
// skipped with the reason) when either fails.
bool WriteMapStage(const MapScene& drawing, benchmark::State& state) {
  if (drawing.Error()) {
    state.SkipWithError(drawing.Error());
    return false;
  }
  const MapSize size = SizeOf(state);
  cStage stage = MapStage(size.side, size.blocks);
  if (stage.SaveFile(drawing.Stage().c_str()) != 1) {
    state.SkipWithError("the stage file could not be written");
    return false;
  }
  return true;
}

void BM_MapStart(benchmark::State& state) {
  MapScene drawing;
  if (!WriteMapStage(drawing, state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = SmallWorld();
    state.ResumeTiming();
    if (!ReadStage(drawing.Stage()) || world->scene.SetStage(0, 1) != 1) {
      state.SkipWithError("the stage could not be set up");
      break;
    }
    world->scene.m_nState = 2;
    for (int frame = 0; frame < 2; ++frame) {
      world->scene.Update();
      DDSetVirtualBackBuffer(0);
    }
    state.PauseTiming();
    world.reset();
    g_StageData = cStage();
    state.ResumeTiming();
  }
  state.counters["peak_rss_mib"] = PeakRssMib();
}
BENCHMARK(BM_MapStart)->Args({1014, 342000})->Args({2028, 1368000})->Iterations(2)->Unit(benchmark::kMillisecond);

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in MiB; 0 where the system does not tell.
double StatusMib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = field;
  while (std::getline(status, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
  }
  return 0;
}

// Starts the process's peak resident size again from its present size; false where the system
// does not allow it.
bool ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

void BM_StageRead(benchmark::State& state) {
  MapScene drawing;
  if (!WriteMapStage(drawing, state)) return;
  double rise = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool reset = ResetPeakRss();
    const double before = StatusMib("VmRSS:");
    auto stage = std::make_unique<cStage>();
    state.ResumeTiming();
    if (stage->LoadFile(drawing.Stage().c_str()) != 1) {
      state.SkipWithError("the stage file could not be read");
      break;
    }
    state.PauseTiming();
    if (reset) rise = std::max(rise, StatusMib("VmHWM:") - before);
    stage.reset();
    state.ResumeTiming();
  }
  state.counters["read_peak_mib"] = rise;
}
BENCHMARK(BM_StageRead)->Args({1014, 342000})->Args({2028, 1368000})->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MapRestart(benchmark::State& state) {
  MapScene drawing;
  if (drawing.Error()) {
    state.SkipWithError(drawing.Error());
    return;
  }
  const MapSize size = SizeOf(state);
  auto world = SmallWorld();
  {
    cStage stage = MapStage(size.side, size.blocks);
    if (stage.SaveFile(drawing.Stage().c_str()) != 1 || !ReadStage(drawing.Stage()) ||
        world->scene.SetStage(0, 1) != 1) {
      state.SkipWithError("the stage could not be set up");
      return;
    }
  }
  world->scene.m_nState = 2;
  world->scene.Update();
  cSummonBlockParams put;
  cSummonBlockParams take;
  take.nMode = 1;
  const cBlockData block = fixture::Block(5);
  for (auto _ : state) {
    state.PauseTiming();
    // 32 blocks put on free cells and 32 taken away, in the top rows.
    for (int i = 0; i < 32; ++i) {
      const double x = (10 + 3 * i + 1) * 32.0, y = 10 * 32.0;
      world->scene.SummonBlock(x, y, put, block);
      world->scene.SummonBlock(x - 32.0, y, take, block);
    }
    state.ResumeTiming();
    if (world->scene.SetStage(1, 0) != 1) {
      state.SkipWithError("the stage could not be set up again");
      break;
    }
  }
  state.counters["peak_rss_mib"] = PeakRssMib();
}
BENCHMARK(BM_MapRestart)->Args({1014, 342000})->Args({2028, 1368000})->Iterations(5)->Unit(benchmark::kMillisecond);

int WriteProject(const std::string& root) {
  bool ok = appfixture::WriteProject(root);
  fixture::Project project(root);
  for (MapSize size : {MapSize{1014, 342000}, MapSize{2028, 1368000}}) {
    cStage stage = MapStage(size.side, size.blocks);
    ok = ok && project.WriteStage(stage, "map" + std::to_string(size.side), 0);
  }
  if (!ok) std::fprintf(stderr, "bench_map: cannot write %s\n", root.c_str());
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  cEngineGlobalDataScope globals;
  if (argc == 3 && std::string(argv[1]) == "--write-project") return WriteProject(argv[2]);
  return framecopy::Main(argc, argv);
}
