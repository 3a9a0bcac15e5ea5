// Writes the project folder the soak plays: the test project of the player's tests (the stage
// "free" in its numbered versions 2 and 10) and two more stages with something to meet: a
// short walk under a time limit, and a crowded field with pits, deadly blocks, flying
// characters and carried items.
//   write_soak_projects DIR
//   write_soak_projects --crowds DIR
//   write_soak_projects --hostile DIR
// With --crowds it writes instead the test project with the crowded stages of the frame
// benchmark, for timing play_headless at the most characters a stage holds: "walkers", 4,096
// characters placed on floors, all in play; "summon255", "summon1" and "summonwalk", a character
// whose every-frame summon names itself (255 or 1 a summon, flying, or 1 a summon walking) until
// play's limit of 4,096 characters stops it; "pile", 2,048 characters of one side and 2,048 of
// the other on one spot, every pair meeting; "pileflows", 256 and 256 with flows for touches
// and damage; at speed level 10 (ten sub-steps a frame), "summonwalk3", walkers summoning 3
// copies of themselves a frame, and "piled", 16,384 flying characters piled on 154 cells of the
// screen. With --hostile it writes the test project with the stages of fixture/hostile_stages.h,
// whose scripts would make a frame or the stage's start run for minutes, or hold without end
// what play adds, for timing the player and play_headless on them.
#include <cstdio>
#include <string>

#include "app/app_fixture.h"
#include "fixture/crowd_stages.h"
#include "fixture/fixture.h"
#include "fixture/hostile_stages.h"
#include "project/global_data.h"
#include "project/stage.h"

namespace {

// A wide field: a floor broken by pits and deadly blocks, platforms, walking and flying
// characters (some carrying items) and loose items.
cStage CrowdStage() {
  constexpr int kWidth = 60;
  cStage s = fixture::Stage(kWidth, 15);
  for (int x = 0; x < kWidth; ++x) {
    if (x % 13 == 7 || x % 13 == 8) continue;  // a pit
    fixture::Place(s, x % 17 == 11 ? fixture::DeadlyBlock(5) : fixture::Block(1), x, 14);
  }
  fixture::Fill(s, fixture::Block(1), 10, 10, 16, 10);
  fixture::Fill(s, fixture::Block(1), 30, 9, 38, 9);
  fixture::Place(s, fixture::Hero(2), 2, 13);
  for (int i = 0; i < 6; ++i) fixture::Place(s, fixture::Item(4), 5 + i * 9, 12);
  cCharaData flyer = fixture::Chara(3);
  flyer.m_byFlying = 1;
  for (int i = 0; i < 12; ++i) {
    const int carried = i % 4 == 0 ? i / 4 : -1;  // items 0, 1 and 2 ride with a character
    if (i % 3 == 0) {
      fixture::Place(s, flyer, 6 + i * 4, 4 + i % 5, carried);
    } else {
      fixture::Place(s, fixture::Chara(3), 6 + i * 4, 13, carried);
    }
  }
  s.m_bShowStartBanner = 1;
  fixture::EncloseGrid(s);
  return s;
}

int WriteCrowds(const std::string& root) {
  bool ok = appfixture::WriteProject(root);
  fixture::Project project(root);
  auto selfSummon = [](int per, bool flying, int speedLevel = 1) {
    return fixture::MakerStage(fixture::Flow(TRIGGER_ALWAYS, {fixture::StageSummon(per, 1)}), flying, speedLevel);
  };
  cStage walkers = fixture::PlacedStage(4096, 0);
  cStage summon255 = selfSummon(255, true);
  cStage summon1 = selfSummon(1, true);
  cStage summonWalk = selfSummon(1, false);
  cStage pile = fixture::PileStage(2048, false);
  cStage pileFlows = fixture::PileStage(256, true);
  cStage summonWalk3 = selfSummon(3, false, 10);
  cStage piled = fixture::PiledStage(16384, 10);
  ok = ok && project.WriteStage(walkers, "walkers", 0) && project.WriteStage(summon255, "summon255", 0) &&
       project.WriteStage(summon1, "summon1", 0) && project.WriteStage(summonWalk, "summonwalk", 0) &&
       project.WriteStage(pile, "pile", 0) && project.WriteStage(pileFlows, "pileflows", 0) &&
       project.WriteStage(summonWalk3, "summonwalk3", 0) && project.WriteStage(piled, "piled", 0);
  if (!ok) {
    std::fprintf(stderr, "write_soak_projects: cannot write %s\n", root.c_str());
    return 1;
  }
  return 0;
}

int WriteHostile(const std::string& root) {
  bool ok = appfixture::WriteProject(root);
  fixture::Project project(root);
  for (fixture::NamedStage& s : fixture::HostileStages()) ok = ok && project.WriteStage(s.stage, s.name, 0);
  if (!ok) {
    std::fprintf(stderr, "write_soak_projects: cannot write %s\n", root.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  cProjectGlobalDataScope globals;
  if (argc == 3 && std::string(argv[1]) == "--crowds") return WriteCrowds(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--hostile") return WriteHostile(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_soak_projects [--crowds | --hostile] DIR\n");
    return 2;
  }
  const std::string root = argv[1];
  bool ok = appfixture::WriteProject(root);
  fixture::Project project(root);
  cStage walk = appfixture::WalkStage();
  cStage crowd = CrowdStage();
  ok = ok && project.WriteStage(walk, "walk", 0) && project.WriteStage(crowd, "crowd", 0);
  if (!ok) {
    std::fprintf(stderr, "write_soak_projects: cannot write %s\n", root.c_str());
    return 1;
  }
  return 0;
}
