// The shot, sword and summon commands run from flows: volleys per tick, the sword made once
// per start with its sound rule and its single owner link, and the summons of blocks,
// characters and items from the palettes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/map_grid.h"
#include "engine/object_limits.h"
#include "engine/play_objects.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/shot_formation.h"
#include "engine/summon.h"
#include "fixture/fixture.h"
#include "play_kit.h"
#include "project/database.h"
#include "script/cmd_shot.h"
#include "script/cmd_state.h"
#include "script_kit.h"
#include "temp_dir.h"

namespace {

using scriptkit::Cmd;
using scriptkit::Flow;
using scriptkit::RunToEnd;
using scriptkit::ScriptWorld;


// Collects a pointer to each shot the scene's shot list holds, in its ForEach order, so that tests
// can count the shots and check their owners.
std::vector<cShot*> Shots(const ScriptWorld& w) {
  std::vector<cShot*> v;
  w.world.scene.Objects().m_lShot.ForEach([&](cShot& s) { v.push_back(&s); });
  return v;
}

// Takes the shots in play out of it, as their end in play does.
void EndShots(const ScriptWorld& w) {
  // Clears each volley before the next run, so later counts see only the new shots.
  for (cShot* s : Shots(w)) EraseShot(*s);
}

// Each test runs once with k = 1 and once with k = 3 sub-steps (see the instantiation below). A
// tenth of a second is 6k ticks, so tick counts and lifetimes are written as multiples of 6k.
class ShotCommands : public ::testing::TestWithParam<int> {
 protected:
  // SwordType overwrites the global sword list, so the copy taken when the fixture was built is
  // put back after every test.
  void TearDown() override { g_Database.m_vSwordType = savedSwords_; }
  int k() const { return GetParam(); }
  // A command of a kind lasting a tenth of a second with its shot data.
  static cFlowCmd WithShot(int kind, const cEdShot& shot, int sound = 0) {
    // Cmd(kind, 1) gives a duration of one tenth. The first test shows this runs for 6k ticks
    // unless the running state's duration is overridden.
    cFlowCmd c = Cmd(kind, 1);
    // The command gets its own copy of the shot data, so the caller's cEdShot can be a temporary.
    c.m_pShot.reset(new cEdShot(shot));
    c.m_sSound = static_cast<int16_t>(sound);
    return c;
  }
  // Two shots a volley from the user's centre.
  static cEdShot TwoShots() {
    cEdShot s;
    s.m_byFormation = 4;
    s.m_byCount = 2;
    s.m_sSpeed = 10;
    return s;
  }
  // Sword type 1 with one frame of 24 × 8.
  static cEdShot SwordType() {
    // Entry 0 of the list keeps its defaults and entry 1 gets the one-frame swing. The shot picks
    // its sword type by m_byTrajectory, which is set to 1 below.
    cSwordType t;
    t.m_vSwing.assign(1, cSwordTypeSub());
    t.m_vSwing[0].m_nWidth = 24;
    t.m_vSwing[0].m_nHeight = 8;
    t.m_vSwing[0].m_nTime = 1;
    g_Database.m_vSwordType.assign(2, cSwordType());
    g_Database.m_vSwordType[1] = t;
    cEdShot s;
    s.m_byTrajectory = 1;
    return s;
  }

  // Copied when the fixture object is built, which is before a test body can call SwordType.
  cSafeVector<cSwordType> savedSwords_ = g_Database.m_vSwordType;
};

TEST_P(ShotCommands, OneTickFiresOneVolleyAndATenthLaterTheNext) {
  ScriptWorld w(k(), {Flow(0, {WithShot(CMD_SHOT, TwoShots())}), Flow(0, {WithShot(CMD_SHOT, TwoShots())})});
  // Overriding the running state's duration to 1 ends the command after its first tick, so
  // RunToEnd returns 1 and one volley of two shots is made.
  w.chara.m_vFlowRun[0].m_vCmdState[0].m_nDuration = 1;
  EXPECT_EQ(RunToEnd(w, 0), 1);
  EXPECT_EQ(Shots(w).size(), 2u);
  EndShots(w);
  // 6k ticks: one volley; 6k + 1: two.
  EXPECT_EQ(RunToEnd(w, 1), 6 * k());
  EXPECT_EQ(Shots(w).size(), 2u);
  EndShots(w);
  // With 6k + 1 ticks, the command lives into a second tenth and fires a second volley: 2 + 2 = 4
  // shots.
  w.chara.m_vFlowRun[1].m_vCmdState[0].m_nDuration = 6 * k() + 1;
  RunToEnd(w, 1);
  std::vector<cShot*> v = Shots(w);
  ASSERT_EQ(v.size(), 4u);
  // Only the four live shots are linked, so the shots erased by EndShots earlier took their links
  // with them.
  for (cShot* s : v) EXPECT_EQ(s->m_lpOwner, &w.chara);
  EXPECT_EQ(w.chara.m_vShotLink.size(), 4u);
}

// One run makes one sword, however many ticks the command lasts. The sword is not a shot (m_bShot
// 0), takes its width from the single swing frame, and has no target.
TEST_P(ShotCommands, SwordMadeOnceLinkedOnceAndAgainOnARerun) {
  playkit::WindowRequestRecorder sounds;
  ScriptWorld w(k(), {Flow(0, {WithShot(CMD_SWORD, SwordType(), 3)})});
  RunToEnd(w, 0);
  std::vector<cShot*> v = Shots(w);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0]->m_bShot, 0);
  EXPECT_EQ(v[0]->m_nWidth, 24);
  EXPECT_EQ(v[0]->m_lpTarget, nullptr);
  ASSERT_EQ(w.chara.m_vShotLink.size(), 1u);
  EXPECT_EQ(w.chara.m_vShotLink.begin()->lpShot, v[0]);
  // The user's only link to its sword uses SUMMONER_SLOT as its kind.
  EXPECT_EQ(w.chara.m_vShotLink.begin()->nKind, SUMMONER_SLOT);
  EXPECT_EQ(sounds.Sounds(), std::vector<int>{3 + 16});
  // Running the flow again starts the command anew. A second sword with its own id and link is
  // added, while the first still stands.
  RunToEnd(w, 0);
  v = Shots(w);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_NE(v[0]->m_nId, v[1]->m_nId);
  EXPECT_EQ(w.chara.m_vShotLink.size(), 2u);
}

TEST_P(ShotCommands, SwordOffScreenWithTheOnScreenSoundIsSilent) {
  playkit::WindowRequestRecorder sounds;
  ScriptWorld w(k(), {Flow(0, {WithShot(CMD_SWORD, SwordType(), 3)})});
  // The user is moved 700 dots right of the scroll position, off screen. The sword is still made
  // there, but the sound with the on-screen rule is dropped.
  w.chara.m_dX = w.world.scene.m_ScrollX.m_dPos + 700;
  w.chara.UpdateFarX();
  RunToEnd(w, 0);
  EXPECT_EQ(Shots(w).size(), 1u);
  EXPECT_TRUE(sounds.Sounds().empty());
}

TEST_P(ShotCommands, SwordWithoutFramesOrTypeMakesNothing) {
  cEdShot s = SwordType();
  // Type 1 loses its frames, and the second flow names type 9, beyond the two-entry list. Neither
  // flow makes a sword or a link.
  g_Database.m_vSwordType[1].m_vSwing.clear();
  cEdShot beyond = s;
  beyond.m_byTrajectory = 9;
  ScriptWorld w(k(), {Flow(0, {WithShot(CMD_SWORD, s)}), Flow(0, {WithShot(CMD_SWORD, beyond)})});
  RunToEnd(w, 0);
  RunToEnd(w, 1);
  EXPECT_TRUE(Shots(w).empty());
  EXPECT_TRUE(w.chara.m_vShotLink.empty());
}

TEST_P(ShotCommands, BlockSummonPutsTheBlockUnderTheUsersCentre) {
  ScriptWorld w(k(), {});
  g_StageData.m_vBlock.push_back(fixture::Block(7));
  cEdShot s;
  s.m_byFormation = 4;
  s.m_byCount = 1;
  s.m_bySummonPalette = 1;
  // The block just pushed is the last entry of the stage's block palette.
  s.m_sSummonIndex = static_cast<int16_t>(g_StageData.m_vBlock.size() - 1);
  cCmdState state;
  // Called directly rather than through a flow, with a fresh command state.
  CmdSummonBlock(w.world.scene, w.chara, state, s);
  // The cell is found from the user's centre in screen coordinates plus the truncated scroll
  // position. CalcScreenRect runs first so that this centre is current.
  w.chara.CalcScreenRect();
  long long cx = w.chara.CenterX() + TruncPos(w.world.scene.m_ScrollX.m_dPos);
  long long cy = w.chara.CenterY() + TruncPos(w.world.scene.m_ScrollY.m_dPos);
  EXPECT_EQ(w.world.Objects()
                .m_MapGrid[static_cast<size_t>(w.world.scene.MapCollision().Probe().CellAtDot(cx, cy))]
                .m_wGraphic,
            7);
  // An index beyond the list changes nothing.
  s.m_sSummonIndex = static_cast<int16_t>(g_StageData.m_vBlock.size());
  // With the index past the end, the cell keeps graphic 7 even when the other block summon mode is
  // chosen.
  s.m_byBlockSummonMode = 1;
  CmdSummonBlock(w.world.scene, w.chara, state, s);
  EXPECT_EQ(w.world.Objects()
                .m_MapGrid[static_cast<size_t>(w.world.scene.MapCollision().Probe().CellAtDot(cx, cy))]
                .m_wGraphic,
            7);
}

// Returns every stage character except the user, in list order. The summon tests match this order
// against the ids given out.
std::vector<cStageChara*> CharasOtherThan(ScriptWorld& w, const cChara& user) {
  std::vector<cStageChara*> v;
  w.world.Objects().m_lChara.ForEach([&](cStageChara& c) {
    if (&c != &user) v.push_back(&c);
  });
  return v;
}

// True when the character sits in any of the scene's draw lists.
bool InDrawList(const cPlayScene& scene, const cChara& c) {
  for (const auto& l : scene.Objects().m_vDrawList)
    for (const cChara* p : l)
      if (p == &c) return true;
  return false;
}

TEST_P(ShotCommands, CharacterSummonOnlyComputerCharactersWithTheirSideAndFacing) {
  ScriptWorld w(k(), {});
  cCharaData computer = fixture::Chara(4);
  computer.m_byLayer = 6;
  cCharaData player = fixture::Chara(5);
  player.m_byControl = 0;
  g_StageData.m_vChara.push_back(computer);
  g_StageData.m_vChara.push_back(player);
  const int n = static_cast<int>(g_StageData.m_vChara.size());
  cEdShot s;
  s.m_byFormation = 4;
  s.m_byCount = 2;
  s.m_bySummonPalette = 1;
  // Index n - 2 is the computer character. Index n - 1, with control 0, is tried at the end and
  // makes nothing.
  s.m_sSummonIndex = static_cast<int16_t>(n - 2);
  s.m_byLayer = 3;
  s.m_bLifetime = 1;
  s.m_sLifetime = 5;
  cCmdState state;
  w.chara.m_nDir = 1;
  w.chara.m_nLayer = 2;
  // Layer mode 0 gives the summoned data's own layer 6, mode 1 the user's layer 2, and mode 2 the
  // shot's layer 3. Reverse facing turns the user's facing 1 into 0.
  struct Case {
    int mode, reverse, layer, dir;
  } cases[] = {{0, 0, 6, 1}, {1, 1, 2, 0}, {2, 0, 3, 1}};
  for (const Case& c : cases) {
    // Earlier summons are erased and swept before each case, so made holds only this case's two.
    w.world.Objects().m_lChara.ForEach([&](cStageChara& o) {
      if (&o != &w.chara) w.world.scene.EraseCharaNode(o);
    });
    w.world.scene.Objects().Sweep();
    // Ids come from m_nNextId in order, one per summoned character.
    const int firstId = w.world.scene.m_nNextId;
    s.m_byLayerMode = static_cast<uint8_t>(c.mode);
    s.m_bReverseFacing = static_cast<uint8_t>(c.reverse);
    CmdSummonChara(w.world.scene, w.chara, state, s);
    std::vector<cStageChara*> made = CharasOtherThan(w, w.chara);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(w.world.scene.m_nNextId, firstId + 2);
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i]->m_nId, firstId + static_cast<int>(i));
      EXPECT_EQ(made[i]->m_nLayer, c.layer);
      EXPECT_EQ(made[i]->m_nDir, c.dir);
      EXPECT_EQ(made[i]->m_lpSummoner, &w.chara);
      // Five tenths of a second: 5 x 6k sub-steps.
      EXPECT_EQ(made[i]->m_nLife, 5 * 6 * k());
      EXPECT_TRUE(InDrawList(w.world.scene, *made[i]));
    }
  }
  // Neither the player-controlled entry nor an index past the palette adds a character.
  const size_t before = CharasOtherThan(w, w.chara).size();
  s.m_sSummonIndex = static_cast<int16_t>(n - 1);
  CmdSummonChara(w.world.scene, w.chara, state, s);
  s.m_sSummonIndex = static_cast<int16_t>(n);
  CmdSummonChara(w.world.scene, w.chara, state, s);
  EXPECT_EQ(CharasOtherThan(w, w.chara).size(), before);
}

TEST_P(ShotCommands, CharacterSummonIntoAWallIsNotKeptButUsesItsId) {
  ScriptWorld w(k(), {});
  g_StageData.m_vBlock.push_back(fixture::Block(7));
  g_StageData.m_vChara.push_back(fixture::Chara(4));
  cEdShot s;
  s.m_byFormation = 4;
  s.m_byCount = 1;
  s.m_bySummonPalette = 1;
  s.m_sSummonIndex = static_cast<int16_t>(g_StageData.m_vChara.size() - 1);
  cCmdState state;
  // Without a lifetime the summoned character lives on.
  CmdSummonChara(w.world.scene, w.chara, state, s);
  ASSERT_EQ(CharasOtherThan(w, w.chara).size(), 1u);
  EXPECT_EQ(CharasOtherThan(w, w.chara)[0]->m_nLife, LIFETIME_UNLIMITED);
  // The block uses the same formation and count, so it fills the spot where the character would
  // appear.
  cEdShot block = s;
  block.m_sSummonIndex = static_cast<int16_t>(g_StageData.m_vBlock.size() - 1);
  CmdSummonBlock(w.world.scene, w.chara, state, block);
  // The refused summon still uses one id, so m_nNextId moves from id to id + 1.
  const int id = w.world.scene.m_nNextId;
  CmdSummonChara(w.world.scene, w.chara, state, s);
  EXPECT_EQ(CharasOtherThan(w, w.chara).size(), 1u);
  EXPECT_EQ(w.world.scene.m_nNextId, id + 1);
}

TEST_P(ShotCommands, ItemSummonFromThePalette) {
  ScriptWorld w(k(), {});
  cItemData item = fixture::Item(6);
  g_StageData.m_vItem.push_back(item);
  cEdShot s;
  s.m_byFormation = 4;
  s.m_byCount = 3;
  s.m_bySummonPalette = 1;
  s.m_sSummonIndex = static_cast<int16_t>(g_StageData.m_vItem.size() - 1);
  s.m_bLifetime = 1;
  s.m_sLifetime = 2;
  cCmdState state;
  // New items are appended, so items[before] is the first of the three made.
  const size_t before = w.world.Objects().m_lItem.Count();
  const int firstId = w.world.scene.m_nNextId;
  CmdSummonItem(w.world.scene, w.chara, state, s);
  std::vector<cItem*> items;
  w.world.Objects().m_lItem.ForEach([&](cItem& i) { items.push_back(&i); });
  ASSERT_EQ(items.size(), before + 3);
  EXPECT_EQ(w.world.scene.m_nNextId, firstId + 3);
  // Explosion from the centre: 32 x 32 cells at the user's centre less 16; the item's graphic
  // sits centred in its cell.
  w.chara.CalcScreenRect();
  // The left edge is the user's screen left plus half its graphic width, plus the scroll, less 16,
  // truncated. The item's x then adds 16 less half the item width, plus 0.5.
  const long long left = TruncPos(w.chara.m_rcScreen.left + (w.chara.m_nGraphicW >> 1) +
                                  w.world.scene.m_ScrollX.m_dPos - 16);
  cItem& first = *items[before];
  EXPECT_EQ(first.m_nId, firstId);
  EXPECT_EQ(first.m_nGraphic, 6);
  EXPECT_EQ(first.m_nLife, 2 * 6 * k());
  EXPECT_EQ(first.m_dX, static_cast<double>(left) + (16 - (g_StageData.m_nItemW >> 1)) + 0.5);
}

// k is the number of sub-steps in each sixth of a tenth.
INSTANTIATE_TEST_SUITE_P(SubSteps, ShotCommands, ::testing::Values(1, 3));

// Overlapping matches count too, since each search restarts one character after the last match.
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// At the limit of their kind the summons and the shot command make nothing and use no id; the
// refusal is reported once an attempt, and only by a formation that has objects to refuse
// (thunder without an aim object has none). An encirclement refused at the limit still brings its
// aim object's screen rectangle up to date, as laying it out does.
TEST(ObjectsAtTheLimit, NothingIsMadeAndOnlyAFormationWithObjectsReportsTheRefusal) {
  // Gathers the report text in which the refusals are counted.
  CoreTestEnv env;
  ScriptWorld w(1, {});
  g_StageData.m_vChara.push_back(fixture::Chara(4));
  g_StageData.m_vItem.push_back(fixture::Item(6));
  const cCharaData idle = fixture::Chara(5);
  // Room for two more characters and one more item.
  while (w.world.Objects().m_lChara.Stored() < MAX_STAGE_CHARAS - 2) w.world.AddChara(idle, 5, 5);
  while (w.world.Objects().m_lItem.Stored() < MAX_STAGE_ITEMS - 1) w.world.AddItem(fixture::Item(6), 6, 6);
  cEdShot explosion;
  explosion.m_byFormation = 4;
  explosion.m_byCount = 5;
  explosion.m_bySummonPalette = 1;
  cEdShot thunder = explosion;
  thunder.m_byFormation = 3;
  thunder.m_sFormParam[1] = 2;
  // Confirms the aim slot is empty, the case where thunder has no object to refuse.
  ASSERT_EQ(w.chara.Target(thunder.m_byAimSlot), nullptr);
  cEdShot encircle = explosion;
  encircle.m_byFormation = 5;
  encircle.m_byAimOrigin = 1;
  cCmdState state;
  // Each kind holds how to run a summon, how many of its objects are held, the room left before
  // the limit (2 characters, 1 item), the limit, and the refusal text.
  struct Kind {
    const char* name;
    std::function<void(const cEdShot&)> run;
    std::function<size_t()> held;
    size_t made;  // by the first five-object command
    size_t limit;
    const char* refusal;
  } kinds[] = {
      {"characters",
       [&](cEdShot s) {
         s.m_sSummonIndex = static_cast<int16_t>(g_StageData.m_vChara.size() - 1);
         CmdSummonChara(w.world.scene, w.chara, state, s);
       },
       [&] { return w.world.Objects().m_lChara.Stored(); }, 2, MAX_STAGE_CHARAS, "characters held"},
      {"items",
       [&](cEdShot s) {
         s.m_sSummonIndex = static_cast<int16_t>(g_StageData.m_vItem.size() - 1);
         CmdSummonItem(w.world.scene, w.chara, state, s);
       },
       [&] { return w.world.Objects().m_lItem.Stored(); }, 1, MAX_STAGE_ITEMS, "items held"},
  };
  cPlayer& hero = w.world.AddHero(fixture::Hero(2), 8, 8);
  // For each kind: five explosions fill the room and report once, a second explosion adds neither
  // objects nor a report, thunder after a reset adds no report, and encirclement reports again.
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const int id = w.world.scene.m_nNextId;
    const size_t before = k.held();
    k.run(explosion);
    EXPECT_EQ(k.held(), before + k.made);
    EXPECT_EQ(k.held(), k.limit);
    EXPECT_EQ(w.world.scene.m_nNextId, id + static_cast<int>(k.made));
    EXPECT_EQ(Occurrences(env.ReportText(), k.refusal), 1u);
    k.run(explosion);
    EXPECT_EQ(k.held(), k.limit);
    EXPECT_EQ(w.world.scene.m_nNextId, id + static_cast<int>(k.made));
    EXPECT_EQ(Occurrences(env.ReportText(), k.refusal), 1u) << "once an attempt";
    // After the reset, a later refusal adds a second report, as the encirclement shows by raising
    // the count to 2.
    ResetObjectLimitReports();
    k.run(thunder);
    EXPECT_EQ(Occurrences(env.ReportText(), k.refusal), 1u) << "no object to refuse";
    hero.CalcScreenRect();
    const RECT shown = hero.m_rcScreen;
    // The rectangle is spoiled first, so equality afterwards proves that the refused encirclement
    // recalculated it.
    hero.m_rcScreen = RECT{-7, -7, -7, -7};
    k.run(encircle);
    EXPECT_EQ(Occurrences(env.ReportText(), k.refusal), 2u);
    EXPECT_EQ(hero.m_rcScreen.left, shown.left);
    EXPECT_EQ(hero.m_rcScreen.top, shown.top);
    EXPECT_EQ(hero.m_rcScreen.right, shown.right);
    EXPECT_EQ(hero.m_rcScreen.bottom, shown.bottom);
    EXPECT_EQ(k.held(), k.limit);
    EXPECT_EQ(w.world.scene.m_nNextId, id + static_cast<int>(k.made));
  }
  // Shots: 255 a command until the list holds the most; the command that reaches it makes the
  // last that fit.
  cEdShot volley = explosion;
  volley.m_byCount = 255;
  cObjectList<cShot>& shots = w.world.scene.Objects().m_lShot;
  int commands = 0;
  // The cap of 100 commands stops the loop if the list never fills.
  while (shots.Stored() < MAX_STAGE_SHOTS && commands < 100) {
    CmdShot(w.world.scene, w.chara, state, volley);
    ++commands;
  }
  // (MAX + 254) / 255 is MAX / 255 rounded up. A limit of 1000, for example, would take 4
  // commands, the fourth making the last 235.
  EXPECT_EQ(commands, static_cast<int>((MAX_STAGE_SHOTS + 254) / 255));
  EXPECT_EQ(shots.Stored(), MAX_STAGE_SHOTS);
  EXPECT_EQ(Occurrences(env.ReportText(), "shots held"), 1u);
  ResetObjectLimitReports();
  CmdShot(w.world.scene, w.chara, state, thunder);
  EXPECT_EQ(Occurrences(env.ReportText(), "shots held"), 1u) << "no object to refuse";
  // A full list refuses a volley of 255 and reports it anew after the reset, while the stored
  // count stays at the limit.
  CmdShot(w.world.scene, w.chara, state, volley);
  EXPECT_EQ(Occurrences(env.ReportText(), "shots held"), 2u);
  EXPECT_EQ(shots.Stored(), MAX_STAGE_SHOTS);
}

}  // namespace
