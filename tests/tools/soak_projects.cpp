// Writes the project folder the soak plays: the test project of the player's tests (the stage
// "free" in its numbered versions 2 and 10) and two more stages with something to meet: a
// short walk under a time limit, and a crowded field with pits, deadly blocks, flying
// characters and carried items.
//   write_soak_projects DIR
//   write_soak_projects --crowds DIR
// With --crowds it writes instead the test project with the crowded stages of the frame
// benchmark, for timing play_headless at the most characters a stage holds: "walkers", 4,096
// characters placed on floors, all in play; "summon255", "summon1" and "summonwalk", a character
// whose every-frame summon names itself (255 or 1 a summon, flying, or 1 a summon walking) until
// play's limit of 4,096 characters stops it; "pile", 2,048 characters of one side and 2,048 of
// the other on one spot, every pair meeting; "pileflows", 256 and 256 with flows for touches
// and damage.
#include <cstdio>
#include <string>

#include "app/app_fixture.h"
#include "defs/cmd_kind.h"
#include "defs/ed_shot.h"
#include "fixture/fixture.h"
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

// One sub-step a frame, no start banners, the grid enclosed: play begins with the first frame.
void StartAtOnce(cStage& stage) {
  stage.m_nSpeedLevel = 1;
  stage.m_bShowStartBanner = 0;
  stage.m_bShowStageBanner = 0;
  fixture::EncloseGrid(stage);
}

// Characters placed on floors, 128 to a row a cell apart, in collision layers 2 and 3 by turns,
// the hero (who takes no hits) on the lowest floor; every character acts wherever the screen
// stands (activation range 3).
cStage PlacedStage(int charas) {
  constexpr int perRow = 128;
  const int rows = (charas + perRow - 1) / perRow;
  cStage stage = fixture::Stage(2 * perRow + 4, 3 * rows + 4);
  for (int r = 0; r <= rows; ++r) fixture::Fill(stage, fixture::Block(1), 0, 3 * r + 3, 2 * perRow + 3, 3 * r + 3);
  cCharaData hero = fixture::Hero(2);
  hero.m_byInvincible = 2;
  fixture::Place(stage, hero, 1, 3 * rows + 2);
  cCharaData def = fixture::Chara(3);
  def.m_byActRange = 3;
  for (int i = 0; i < charas; ++i) {
    def.m_byLayer = static_cast<uint8_t>(2 + i % 2);
    fixture::Place(stage, def, 2 + 2 * (i % perRow), 3 * (i / perRow) + 2);
  }
  StartAtOnce(stage);
  return stage;
}

// A 20 × 15 stage: the hero on a floor at its left end, and entry 1 of the stage's character
// palette placed at its right end, summoning `per` copies of itself every frame.
cStage SelfSummonStage(int per, bool flying) {
  cFlowCmd summon = fixture::ShotCommand(CMD_SUMMON_CHARA, per);
  summon.m_pShot->m_bySummonPalette = 1;
  summon.m_pShot->m_sSummonIndex = 1;
  cStage s = fixture::Stage(20, 15);
  fixture::Fill(s, fixture::Block(1), 0, 14, 19, 14);
  fixture::Place(s, fixture::Hero(2), 1, 13);
  cCharaData maker = fixture::Chara(3);
  maker.m_byFlying = flying ? 1 : 0;
  maker.m_vFlow.push_back(fixture::Flow(TRIGGER_ALWAYS, {summon}));
  s.m_vChara.push_back(maker);
  s.m_vItem.push_back(fixture::Item(4));
  fixture::Place(s, maker, 16, flying ? 5 : 13);
  StartAtOnce(s);
  return s;
}

// n characters of layer 2 and n of layer 3 on one spot in the air, each with the power to hurt
// the others: every pair of the two sides meets. With flows, each has a flow for touches
// (taking the partner into target slot 2) and one for damage.
cStage PileStage(int n, bool flows) {
  cStage stage = fixture::Stage(20, 15);
  fixture::Fill(stage, fixture::Block(1), 0, 14, 19, 14);
  fixture::Place(stage, fixture::Hero(2), 1, 13);
  cCharaData def = fixture::Chara(3);
  def.m_byFlying = 1;
  def.m_nPower = 1;
  def.m_nMaxHp = 1000000;
  if (flows) {
    cFlowCmd wait = fixture::Command(CMD_WAIT);
    wait.m_sTime = 3;
    wait.m_bZeroTime = 0;
    cFlow touched = fixture::Flow(TRIGGER_CHARA, {wait});
    touched.m_bPartner = 1;
    touched.m_byPartnerSlot = 2;
    def.m_vFlow.push_back(touched);
    def.m_vFlow.push_back(fixture::Flow(TRIGGER_DAMAGE, {wait}));
  }
  for (int i = 0; i < 2 * n; ++i) {
    def.m_byLayer = static_cast<uint8_t>(2 + i % 2);
    fixture::Place(stage, def, 12, 6);
  }
  stage.m_bHitOnScreenOnly = 0;
  StartAtOnce(stage);
  return stage;
}

int WriteCrowds(const std::string& root) {
  bool ok = appfixture::WriteProject(root);
  fixture::Project project(root);
  cStage walkers = PlacedStage(4096);
  cStage summon255 = SelfSummonStage(255, true);
  cStage summon1 = SelfSummonStage(1, true);
  cStage summonWalk = SelfSummonStage(1, false);
  cStage pile = PileStage(2048, false);
  cStage pileFlows = PileStage(256, true);
  ok = ok && project.WriteStage(walkers, "walkers", 0) && project.WriteStage(summon255, "summon255", 0) &&
       project.WriteStage(summon1, "summon1", 0) && project.WriteStage(summonWalk, "summonwalk", 0) &&
       project.WriteStage(pile, "pile", 0) && project.WriteStage(pileFlows, "pileflows", 0);
  if (!ok) {
    std::fprintf(stderr, "write_soak_projects: cannot write %s\n", root.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--crowds") return WriteCrowds(argv[2]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_soak_projects [--crowds] DIR\n");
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
