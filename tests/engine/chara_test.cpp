// Characters: hit points and skill points, damage and reports, impact and knock-back, contact
// pauses, death and score, zoom anchoring, grid placement, contact box A and the jump figures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/play_objects.h"
#include "engine/shot.h"
#include "fixture/fixture.h"
#include "play_kit.h"

namespace {

// Speed level 10: k = 10, gravity step 0.4 / 100 = 0.004.
class CharaTest : public ::testing::Test {
 protected:
  // Each test builds a fresh world on the WholeField stage, so the state one test leaves in world_
  // does not reach the next.
  CharaTest() : world_(WholeField()) {}
  // A 20 × 15 stage whose field edges enclose the whole map grid, as the editor stores them.
  static cStage WholeField() {
    cStage stage = fixture::Stage(20, 15);
    // The grid is the map's 20 columns plus 20 more cells, each 32 dots wide, less the 640-dot
    // view: 40 × 32 − 640 = 640 across, and (15 + 20) × 32 − 640 = 480 down.
    stage.m_nScrollExtraX = (20 + 20) * 32 - 640;
    stage.m_nScrollExtraY = (15 + 20) * 32 - 640;
    return stage;
  }
  // Adds a new character from definition 1 on cell (2, 2) with the given maximum HP, so tests can
  // make a victim and an attacker with separate calls.
  cStageChara& Make(int maxHp = 10) {
    cCharaData def = fixture::Chara(1);
    def.m_nMaxHp = maxHp;
    return world_.AddChara(def, 2, 2);
  }
  playkit::PlayWorld world_;
};

TEST_F(CharaTest, HitPointsClampedAndReportedAtZero) {
  cStageChara& c = Make(10);
  ASSERT_EQ(c.m_nHp, 10);
  // Columns: starting HP, delta, force flag, the expected return (1 when HP ends at 0, even if it
  // was already 0 and the delta was 0), and the HP after. An HP above the maximum (12) drops back
  // to 10, and INT_MIN or INT_MAX deltas stop at 0 or 10 without wrapping.
  const struct {
    int hp;
    int delta;
    int force;
    int result;
    int after;
  } cases[] = {
      {10, -3, 0, 0, 7},  {7, 5, 0, 0, 10},  {10, 0, 0, 0, 10}, {0, 0, 0, 1, 0},  {3, -3, 0, 1, 0},
      {3, -2, 0, 0, 1},   {3, -50, 0, 1, 0}, {12, 1, 0, 0, 10}, {5, -2147483647 - 1, 1, 1, 0},
      {5, 2147483647, 0, 0, 10},
  };
  for (const auto& k : cases) {
    c.m_nHp = k.hp;
    // The third argument asks for the gauge animation; the table passes 0, so only the clamping
    // and the return value are checked here.
    EXPECT_EQ(c.AddHp(k.delta, k.force, 0), k.result) << k.hp << " " << k.delta;
    EXPECT_EQ(c.m_nHp, k.after) << k.hp << " " << k.delta;
  }
  // Invincible: no loss unless forced, healing still works.
  c.m_Data.m_byInvincible = 2;
  c.m_nHp = 5;
  EXPECT_EQ(c.AddHp(-3, 0, 1), 0);
  EXPECT_EQ(c.m_nHp, 5);
  EXPECT_EQ(c.m_HpGauge.nFrames, 0);
  EXPECT_EQ(c.AddHp(2, 0, 0), 0);
  EXPECT_EQ(c.m_nHp, 7);
  // A forced loss ignores invincibility: 7 − 3 = 4.
  EXPECT_EQ(c.AddHp(-3, 1, 0), 0);
  EXPECT_EQ(c.m_nHp, 4);
}

TEST_F(CharaTest, GaugeAnimationOfAChange) {
  cStageChara& c = Make(10);
  // 10 → 7 with animation: the target 35 and the change −15 are 7 and −3 HP at 5 gauge units a
  // point. The per-frame step −0.25 covers the −15 in 60 frames, half of the 120-frame count.
  EXPECT_EQ(c.AddHp(-3, 0, 1), 0);
  EXPECT_EQ(c.m_HpGauge.nFrames, 120);
  EXPECT_EQ(c.m_HpGauge.nTarget, 35);
  EXPECT_EQ(c.m_HpGauge.dChange, -15.0);
  EXPECT_EQ(c.m_HpGauge.dPerFrame, -0.25);
  // No animation when the hit points run out.
  c.m_HpGauge = cGauge();
  // 7 − 7 reaches 0: the call returns 1 and no animation starts.
  EXPECT_EQ(c.AddHp(-7, 0, 1), 1);
  EXPECT_EQ(c.m_HpGauge.nFrames, 0);
}

TEST_F(CharaTest, SkillPointsReportAMissingCapacity) {
  cStageChara& c = Make();
  // With no SP capacity, every delta (negative, zero or positive) returns 1 and leaves SP and its
  // gauge untouched.
  c.m_Data.m_nMaxSp = 0;
  c.m_nSp = 0;
  for (int delta : {-5, 0, 5}) EXPECT_EQ(c.AddSp(delta, 1), 1) << delta;
  EXPECT_EQ(c.m_nSp, 0);
  EXPECT_EQ(c.m_SpGauge.nFrames, 0);
  c.m_Data.m_nMaxSp = 20;
  c.m_nSp = 10;
  // 10 + 15 is clamped to 20. The change of 25.0 is the clamped gain of 10 at 2.5 units a point,
  // the same 50-unit span that 10 HP × 5 gives.
  EXPECT_EQ(c.AddSp(15, 1), 0);
  EXPECT_EQ(c.m_nSp, 20);
  EXPECT_EQ(c.m_SpGauge.dChange, 25.0);
  // SP reaching 0 still returns 0: for AddSp a 1 reports only a missing capacity, unlike AddHp.
  EXPECT_EQ(c.AddSp(-30, 0), 0);
  EXPECT_EQ(c.m_nSp, 0);
}

TEST_F(CharaTest, DamageAfterDefenceAndHealingPower) {
  cStageChara& victim = Make(10);
  cStageChara& attacker = Make();
  // Damage is power minus defence, taken only when positive: 11 − 10 = 1 takes 5 to 4. A negative
  // power heals regardless of defence, up to the maximum. 2000000 − (−2000000) = 4000000 still
  // fits in an int, and HP stops at 0.
  const struct {
    int power;
    int defence;
    int hp;
    int result;
    int after;
  } cases[] = {
      // Exactly the defence: no damage; 1 only when already at 0.
      {10, 10, 5, 0, 5},
      {10, 10, 0, 1, 0},
      {11, 10, 5, 0, 4},
      // A negative power heals, without the defence, up to the maximum.
      {-5, 100, 3, 0, 8},
      {-5, 0, 8, 0, 10},
      {2000000, 0, 10, 1, 0},
      {2000000, -2000000, 10, 1, 0},
  };
  for (const auto& k : cases) {
    attacker.m_Data.m_nPower = k.power;
    victim.m_Data.m_nDefence = k.defence;
    victim.m_nHp = k.hp;
    EXPECT_EQ(victim.TakeDamage(world_.scene, attacker), k.result) << k.power << " " << k.defence;
    EXPECT_EQ(victim.m_nHp, k.after) << k.power << " " << k.defence;
  }
}

TEST_F(CharaTest, InvincibleLosesNothingButIsHealedKnockedBackAndReported) {
  cStageChara& victim = Make(10);
  cStageChara& attacker = Make();
  // Invincible victim: power 4 is blocked, but the attacker's impact 4 and rightward speed still
  // knock it to the right.
  victim.m_Data.m_byInvincible = 1;
  victim.m_nHp = 5;
  attacker.m_Data.m_nPower = 4;
  attacker.m_Data.m_cImpact = 4;
  attacker.m_dVX = 1;
  EXPECT_EQ(victim.TakeDamage(world_.scene, attacker), 0);
  EXPECT_EQ(victim.m_nHp, 5);
  EXPECT_EQ(victim.m_bKnocked, 1);
  EXPECT_GT(victim.m_dKnockX, 0);
  // The victim fires keys 1 and 2. Key 2 comes only with a nonzero impact: the next test fires key
  // 1 alone with impact 0.
  victim.ReportDamage(world_.scene, attacker);
  EXPECT_EQ(world_.KeysOf(victim.m_nId), (std::vector<int>{1, 2}));
  // Healing passes through invincibility: 5 + 3 = 8.
  attacker.m_Data.m_nPower = -3;
  victim.TakeDamage(world_.scene, attacker);
  EXPECT_EQ(victim.m_nHp, 8);
}

TEST_F(CharaTest, ReportsGoThroughTheSummonerOrTheShotOwner) {
  cStageChara& victim = Make();
  cStageChara& summoner = Make();
  cStageChara& attacker = Make();
  // Passing the summoner here links it to the attacker, so the reports below can go through it.
  attacker.LinkInitialTargets(world_.scene.Objects(), &summoner);
  attacker.m_Data.m_nPower = 3;
  attacker.m_Data.m_cImpact = 0;
  victim.ReportDamage(world_.scene, attacker);
  ASSERT_EQ(world_.events.size(), 1u);
  EXPECT_EQ(world_.events[0].key, 1);
  EXPECT_EQ(world_.events[0].partnerId, attacker.m_nId);
  world_.events.clear();
  // With the flag set, the victim's events take the summoner as partner instead of the attacker.
  // After each victim key the summoner receives key 17 more than it (18 after 1, 19 after 2) with
  // the victim as partner and the report value 7. The negative impact −2 counts as nonzero for key
  // 2.
  attacker.m_bReportToSummoner = 1;
  attacker.m_byReportValue = 7;
  attacker.m_Data.m_cImpact = -2;
  victim.ReportDamage(world_.scene, attacker);
  const std::vector<playkit::FiredEvent> expected = {{victim.m_nId, 1, summoner.m_nId, 0},
                                                      {summoner.m_nId, 18, victim.m_nId, 7},
                                                      {victim.m_nId, 2, summoner.m_nId, 0},
                                                      {summoner.m_nId, 19, victim.m_nId, 7}};
  ASSERT_EQ(world_.events.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(world_.events[i].charaId, expected[i].charaId) << i;
    EXPECT_EQ(world_.events[i].key, expected[i].key) << i;
    EXPECT_EQ(world_.events[i].partnerId, expected[i].partnerId) << i;
    EXPECT_EQ(world_.events[i].value, expected[i].value) << i;
  }
  // A shot: key 1 with the owner as partner, key 18 on the owner when the shot reports.
  world_.events.clear();
  cShot shot;
  // The summoner becomes the shot's owner, and the owner is the partner of the victim's event.
  shot.Link(&summoner, nullptr);
  shot.m_Shot.m_nPower = 2;
  shot.m_Shot.m_cImpact = 0;
  victim.ReportShotDamage(world_.scene, shot);
  ASSERT_EQ(world_.events.size(), 1u);
  EXPECT_EQ(world_.events[0].partnerId, summoner.m_nId);
  // The shot's report flag adds key 18 on the owner, carrying the report value 9. Impact 0 still
  // gives key 1 alone on the victim.
  shot.m_bReport = 1;
  shot.m_byReportValue = 9;
  world_.events.clear();
  victim.ReportShotDamage(world_.scene, shot);
  ASSERT_EQ(world_.events.size(), 2u);
  EXPECT_EQ(world_.events[1].charaId, summoner.m_nId);
  EXPECT_EQ(world_.events[1].key, 18);
  EXPECT_EQ(world_.events[1].value, 9);
  // Without power or impact nothing is reported.
  world_.events.clear();
  // Power 0 with impact 0 fires nothing, not even key 1.
  shot.m_Shot.m_nPower = 0;
  victim.ReportShotDamage(world_.scene, shot);
  EXPECT_TRUE(world_.events.empty());
}

TEST_F(CharaTest, ImpactLessTheResistanceWithinTwentyHalfBlocks) {
  double k = g_StageData.m_dSubSteps;
  // The expected knock speed for an effective impact e, signed like e. For example e = 1 at k = 10
  // gives (√1281 − 1) / 20 ≈ 1.7396.
  auto speed = [k](int e) { return (std::sqrt(1 + 128 * k * std::abs(e)) - 1) / (2 * k) * (e < 0 ? -1 : 1); };
  const struct {
    int impact;
    int resist;
    // The resistance shrinks the impact toward 0 but never past it (−2 with 5 gives 0), and the
    // result is capped at ±20: 25 − 3 = 22 → 20, −30 + 5 = −25 → −20. 127 and −128 are the int8
    // extremes.
    int effective;
  } cases[] = {{25, 3, 20}, {23, 3, 20}, {22, 3, 19}, {-2, 5, 0}, {-6, 5, -1}, {-30, 5, -20}, {3, 3, 0}, {127, 0, 20},
               {-128, 0, -20}};
  for (const auto& c : cases) {
    cStageChara& ch = Make();
    ch.m_Data.m_byImpactResist = static_cast<uint8_t>(c.resist);
    ch.m_dKnockX = 0.125;
    // Direction (3, 0) points right only, so the whole speed goes into m_dKnockX. m_bKnocked is
    // set even when the effective impact is 0; then the earlier 0.125 is kept.
    ch.ApplyImpact(c.impact, 3, 0);
    EXPECT_EQ(ch.m_bKnocked, 1);
    if (c.effective == 0)
      EXPECT_EQ(ch.m_dKnockX, 0.125) << c.impact;
    else
      EXPECT_DOUBLE_EQ(ch.m_dKnockX, speed(c.effective)) << c.impact;
  }
  cStageChara& z = Make();
  // Only an impact of 0 leaves m_bKnocked unset.
  z.ApplyImpact(0, 3, 0);
  EXPECT_EQ(z.m_bKnocked, 0);
}

TEST_F(CharaTest, KnockBackAgainstThrustAndFall) {
  cStageChara& c = Make();
  c.m_dAX = 0.5;
  c.m_dAY = -0.5;
  c.m_dVY = -1;
  // Knocked left and down (−1, 1): each thrust or speed that points against the knock is cleared
  // (AX 0.5 right, AY −0.5 up, VY −1 up).
  c.ApplyImpact(4, -1, 1);
  EXPECT_LT(c.m_dKnockX, 0);
  EXPECT_GT(c.m_dKnockY, 0);
  EXPECT_EQ(c.m_dAX, 0);
  EXPECT_EQ(c.m_dAY, 0);
  EXPECT_EQ(c.m_dVY, 0);
  // Along the thrust nothing is cleared.
  cStageChara& d = Make();
  d.m_dAX = 0.5;
  d.m_dVY = 1;
  d.ApplyImpact(4, 1, 1);
  EXPECT_EQ(d.m_dAX, 0.5);
  EXPECT_EQ(d.m_dVY, 1);
}

// Rows: attacker flying flag, its vy, and whether a vertical knock results. The threshold is 8 ×
// 10 × 0.004 = 0.32. A flying attacker keeps dy even at vy −2; a walking one at −2 loses it.
TEST_F(CharaTest, AWalkingAttackerPushesOnlySidewaysUnlessItFallsFast) {
  // dy is dropped while 8k × gravity step (0.32) > vy: at exactly 0.32 it is kept.
  const struct {
    int flying;
    double vy;
    bool vertical;
  } cases[] = {{0, 0.3, false}, {0, 8 * 10.0 * 0.004, true}, {0, 0.33, true}, {1, -2, true}, {0, -2, false}};
  for (const auto& c : cases) {
    cStageChara& attacker = Make();
    cStageChara& victim = Make();
    attacker.m_Data.m_cImpact = 6;
    attacker.m_Data.m_byFlying = static_cast<uint8_t>(c.flying);
    attacker.m_dVX = 1;
    attacker.m_dVY = c.vy;
    victim.KnockFromChara(attacker);
    EXPECT_EQ(victim.m_dKnockY != 0, c.vertical) << c.flying << " " << c.vy;
    EXPECT_GT(victim.m_dKnockX, 0);
  }
  // A sword pushes along its facing.
  cStageChara& v = Make();
  cShot sword;
  // m_bShot 0 marks a sword. Direction 0 pushes left, and its vy of 5 gives no vertical knock.
  sword.m_bShot = 0;
  sword.m_nDir = 0;
  sword.m_dVY = 5;
  sword.m_Shot.m_cImpact = 4;
  v.KnockFromShot(sword);
  EXPECT_LT(v.m_dKnockX, 0);
  EXPECT_EQ(v.m_dKnockY, 0);
}

TEST_F(CharaTest, KnockBackEntersTheVerticalStep) {
  cStageChara& c = Make();
  c.m_dKnockY = -1;
  c.m_dVY = 0.5;
  c.m_dLastKnockY = 0;
  // vy becomes vy − last knock + knock: 0.5 − 0 − 1 = −0.5, and −1 is remembered for the next
  // sub-step.
  c.ApplyKnockY();
  EXPECT_EQ(c.m_dVY, -0.5);
  EXPECT_EQ(c.m_dLastKnockY, -1);
  // Next sub-step: the knock-back decayed to -0.9; the part already added is replaced.
  c.m_dKnockY = -0.875;
  c.m_dVY += 0.25;
  c.ApplyKnockY();
  EXPECT_EQ(c.m_dVY, -0.875 + (-0.25 + 1));
  // Downward while standing: dropped.
  MapChip solid(fixture::Block(1));
  // Standing on a solid block, a downward knock is discarded entirely: knockY and the remembered
  // part both become 0, and vy is not touched.
  c.m_lpFloor = &solid;
  c.m_dKnockY = 0.5;
  c.m_dVY = 0;
  c.ApplyKnockY();
  EXPECT_EQ(c.m_dKnockY, 0);
  EXPECT_EQ(c.m_dVY, 0);
  EXPECT_EQ(c.m_dLastKnockY, 0);
  // Flying: added.
  c.m_bFree = 1;
  c.m_dKnockY = 0.5;
  c.m_dVY = 1;
  c.ApplyKnockY();
  EXPECT_EQ(c.m_dVY, 1.5);
}

TEST_F(CharaTest, ContactPausesInSubSteps) {
  g_StageData.m_nCharaContactPause = 2;
  g_StageData.m_nCharaPartnerPause = 3;
  g_StageData.m_nHeroContactPause = 5;
  cStageChara& c = Make();
  // Pauses are counted in sub-steps: contact pause 2 × k 10 = 20, and the partner pause for 42
  // lasts 3 × 10 = 30.
  c.StartPartnerPause(42);
  EXPECT_EQ(c.m_nPause, 20);
  // While the general pause runs, every partner counts as paused, 7 included.
  EXPECT_TRUE(c.IsPausedFor(7));
  for (int i = 0; i < 20; ++i) c.AgePauses();
  EXPECT_FALSE(c.IsPaused());
  EXPECT_FALSE(c.IsPausedFor(7));
  EXPECT_TRUE(c.IsPausedFor(42));
  // Ages 21..29 still hold partner 42; the 30th removes it from the list.
  for (int i = 0; i < 9; ++i) c.AgePauses();
  EXPECT_TRUE(c.IsPausedFor(42));
  c.AgePauses();
  EXPECT_FALSE(c.IsPausedFor(42));
  EXPECT_TRUE(c.m_lPartnerPause.empty());
  EXPECT_EQ(c.m_nPause, 0);
  cPlayer& h = world_.AddHero(fixture::Hero(), 1, 1);
  // Hero contact pause 5 × 10 = 50.
  h.StartPause();
  EXPECT_EQ(h.m_nPause, 50);
  // A pause from the file too long for k sub-steps stays the longest one.
  g_StageData.m_nHeroContactPause = 2147483647;
  // INT_MAX × 10 would overflow; the pause saturates at INT_MAX instead.
  h.StartPause();
  EXPECT_EQ(h.m_nPause, 2147483647);
  // Pauses from the file down to INT32_MIN are over at the next sub-step.
  g_StageData.m_nHeroContactPause = INT32_MIN;
  g_StageData.m_nHeroPartnerPause = INT32_MIN;
  h.StartPartnerPause(42);
  EXPECT_EQ(h.m_nPause, INT32_MIN);
  // A negative pause is not counted down step by step: one sub-step sets it to 0 and clears the
  // partner list.
  h.AgePauses();
  EXPECT_EQ(h.m_nPause, 0);
  EXPECT_TRUE(h.m_lPartnerPause.empty());
}

class DyingChara : public cStageChara {
 public:
  // Records the dying flag of each call, so the test can see that Die ran the act once with 1.
  int Act(cPlayScene&, int bDying) override {
    acts.push_back(bDying);
    return 0;
  }
  // Hands Die the item set in drop; nullptr means no drop.
  cItem* GetDropItem() override { return drop; }
  std::vector<int> acts;
  cItem* drop = nullptr;
};

TEST_F(CharaTest, DeathFiresRunsTheDyingFlowsScoresAndReleases) {
  // The list returns a base reference, so it is cast back to reach acts and drop.
  auto& c = static_cast<DyingChara&>(world_.Objects().m_lChara.Add(std::make_unique<DyingChara>()));
  c.m_Data.m_nScore = 20;
  c.m_nId = 99;
  cPlayer& hero = world_.AddHero(fixture::Hero(), 1, 1);
  c.LinkInitialTargets(world_.scene.Objects(), nullptr);
  // 999990 + 20 stops at the 999999 ceiling.
  g_SaveData.m_nStageScore = 999990;
  // Die fires key 3 on the character, runs Act(1), scores, marks it dead and unlinks it: its slot
  // 0 no longer holds the hero, and the hero's back references are emptied.
  EXPECT_EQ(c.Die(world_.scene), 0);
  EXPECT_EQ(world_.KeysOf(99), (std::vector<int>{3}));
  EXPECT_EQ(c.acts, (std::vector<int>{1}));
  EXPECT_EQ(g_SaveData.m_nStageScore, 999999);
  EXPECT_EQ(c.m_bDead, 1);
  EXPECT_EQ(c.m_vTarget[0], nullptr);
  EXPECT_TRUE(hero.m_vBackRef.empty());
  // A negative score never takes the total below 0.
  c.m_Data.m_nScore = -50;
  g_SaveData.m_nStageScore = 10;
  c.Die(world_.scene);
  EXPECT_EQ(g_SaveData.m_nStageScore, 0);
}

TEST_F(CharaTest, DeathAfterTheEndOfPlayKeepsTheCharacterAlive) {
  cPlayer& hero = world_.AddHero(fixture::Hero(), 1, 1);
  cStageChara& c = Make();
  c.LinkInitialTargets(world_.scene.Objects(), nullptr);
  // Once the stage has a result, Die returns 1 and changes nothing: the character stays alive and
  // its target links stay on both sides.
  world_.scene.m_nStageResult = 1;
  EXPECT_EQ(c.Die(world_.scene), 1);
  EXPECT_EQ(c.m_bDead, 0);
  EXPECT_EQ(c.m_vTarget[0], &hero);
  EXPECT_EQ(hero.m_vBackRef.size(), 1u);
  // A drop item that ends the play does the same.
  world_.scene.m_nStageResult = 0;
  auto& d = static_cast<DyingChara&>(world_.Objects().m_lChara.Add(std::make_unique<DyingChara>()));
  playkit::ItemListRecorder lists;
  cItemData def = fixture::Item(6);
  def.m_vCmd.assign(1, playkit::ItemListRecorder::Tagged(1));
  def.m_vCmd.push_back(playkit::ItemListRecorder::StageClear());
  cItem item;
  item.SetData(0, def, 1);
  d.drop = &item;
  // The drop's list runs (the tagged command is taken) and its stage clear makes Die return 1 as
  // above, without marking the character dead.
  EXPECT_EQ(d.Die(world_.scene), 1);
  EXPECT_EQ(lists.taken, std::vector<int>{1});
  EXPECT_EQ(d.m_bDead, 0);
  // A drop item that kills the hero does not end this death.
  item.m_Data.m_vCmd.pop_back();
  // With the stage clear removed and the recorder's result set to 2, the item leaves the hero at 0
  // HP, yet Die returns 0 and marks the character dead.
  lists.result = 2;
  EXPECT_EQ(d.Die(world_.scene), 0);
  EXPECT_EQ(hero.m_nHp, 0);
  EXPECT_EQ(d.m_bDead, 1);
}

TEST_F(CharaTest, ZoomKeepsTheFeetWithBothValuesOfTheLegacySwitch) {
  for (int legacy : {0, 1}) {
    g_SystemData.m_bLegacy261 = legacy;
    cStageChara& c = Make();
    c.m_nBaseHeight = 24;
    c.m_nBaseGraphicH = 32;
    c.m_nBaseGraphicY = 4;
    c.m_nBaseWidth = 16;
    c.m_dX = 500;
    c.m_dY = 1000;
    // The first argument is the new zoom and the second the old one. Going from 1 to 2 widens the
    // 16-dot body by 16, so x moves 8 left to stay centred. y rises by one height step: 24 with
    // the legacy switch, 24 + 4 (the graphic offset) without it.
    c.ChangeZoom(2, 1);
    EXPECT_EQ(c.m_dX, 492);
    EXPECT_EQ(c.m_dY, legacy ? 976 : 972);
    c.ChangeZoom(2, 2);
    EXPECT_EQ(c.m_dY, legacy ? 976 : 972);
    // From 3 to 1 is two steps down: 1000 − 24 + 48 = 1024 with the legacy switch, 1000 − 28 + 56
    // = 1028 without.
    c.ChangeZoom(1, 3);
    EXPECT_EQ(c.m_dY, legacy ? 1024 : 1028);
  }
}

TEST_F(CharaTest, PlacementOnTheGridAndContactBoxA) {
  cStageChara& c = Make();
  c.m_nBaseGraphicX = 8;
  c.m_nBaseGraphicY = 6;
  c.m_nBaseWidth = 16;
  c.m_nZoom = 1;
  // The cell column and row are shifted by 10 cells, and the graphic offsets are added: x = 13 ×
  // 32 + 8 + 0.5, y = 14 × 32 + 6.
  c.SetBlock(3, 4);
  EXPECT_EQ(c.m_dX, 13 * 32 + 8 + 0.5);
  EXPECT_EQ(c.m_dY, 14 * 32 + 6);
  c.m_nZoom = 3;
  c.SetBlockX(3);
  EXPECT_EQ(c.m_dX, 13 * 32 + 8 + 0.5 - 16);
  c.m_nGraphicX = 8;
  c.m_nGraphicY = 6;
  // Mode 1 puts the box at the bottom of the 32-dot cell: x = 16 − 8 − 12 / 2 = 2, y = 32 − 6 − 20
  // = 6. The base offset is set to the same value.
  c.SetBoxA(1, 12, 20);
  EXPECT_EQ(c.m_BoxA.nOffsetX, 16 - 8 - 6);
  EXPECT_EQ(c.m_BoxA.nOffsetY, 32 - 6 - 20);
  EXPECT_EQ(c.m_BoxA.nBaseOffsetY, 32 - 6 - 20);
  // Mode 0 centres it vertically; the odd sizes halve by integer division: 13 / 2 = 6, 21 / 2 =
  // 10, so y = 16 − 6 − 10 = 0.
  c.SetBoxA(0, 13, 21);
  EXPECT_EQ(c.m_BoxA.nOffsetX, 16 - 8 - 6);
  EXPECT_EQ(c.m_BoxA.nOffsetY, 16 - 6 - 10);
  EXPECT_EQ(c.m_BoxA.nWidth, 13);
  EXPECT_EQ(c.m_BoxA.nBaseHeight, 21);
}

TEST_F(CharaTest, JumpFigures) {
  cStageChara& c = Make();
  cPlayer& h = world_.AddHero(fixture::Hero(), 1, 1);
  double g = 0.004;
  ASSERT_EQ(g_StageData.m_dGravityStep, g);
  // The start speed for a height of 64 dots, which is 4 half blocks of 16 dots.
  double vs = (-g - std::sqrt(g * (8 * 64 + g))) / 2;
  EXPECT_EQ(c.JumpSpeedForHbl(4), vs);
  EXPECT_EQ(c.JumpSpeedForHeight(64), vs);
  // The hero's start speed is scaled by 0.99 − 0.025 × 0.4 = 0.98.
  EXPECT_EQ(h.JumpSpeedForHbl(4), vs * (0.99 - 0.025 * 0.4));
  // vs = -0.71754...: trunc(10 + 179.38...) = 189 sub-steps; (189 / 10) / 6 + 1 = 4 tenths.
  EXPECT_EQ(c.JumpTicks(vs), 189);
  EXPECT_EQ(c.JumpTimeForHbl(4), 4);
  // A height of 0 still gives the speed of one gravity step, −g.
  EXPECT_EQ(c.JumpSpeedForHbl(0), -g);
  // A height below the ground has no start speed; the count is signed 8-bit.
  EXPECT_EQ(c.JumpSpeedForHbl(-1), 0);
  EXPECT_EQ(c.JumpSpeedForHbl(255), 0);
  EXPECT_EQ(c.JumpSpeedForHbl(127), c.JumpSpeedForHeight(127 * 16));
  // Without gravity a jump lasts k sub-steps and never divides by 0.
  g_StageData.m_dGravityStep = 0;
  EXPECT_EQ(c.JumpTicks(-1), 10);
  EXPECT_EQ(c.JumpTimeForHbl(4), 1);
  EXPECT_FALSE(std::isnan(c.JumpSpeedForHbl(4)));
}

TEST_F(CharaTest, ResetFromTheDefinition) {
  cCharaData def = fixture::Chara(3);
  def.m_nMaxHp = 30;
  def.m_nMaxSp = 12;
  def.m_bScrollSync = 1;
  def.m_bySight = 3;
  def.m_sStop = 50;
  cStageChara& c = world_.AddChara(def, 1, 1);
  c.m_bDead = 1;
  c.m_vVar[4] = 9;
  c.m_nWallSide = 1;
  c.m_bAirborne = 0;
  const int32_t values[4] = {1, 2, 3, 4};
  // Reset fills the character from the definition: HP and SP at their maxima, sight 3 half blocks
  // = 48 dots, friction 50 × 0.01 / 100 = 0.005. It clears the dead flag, the variables and the
  // effect, sets the wall side to −1 and the airborne flag to 1, and copies the four place values
  // and the tag. There are 27 group-run entries and 4 target slots.
  c.Reset(&def, values, 77);
  EXPECT_EQ(c.m_nHp, 30);
  EXPECT_EQ(c.m_nSp, 12);
  EXPECT_EQ(c.m_bScrollSync, 1);
  EXPECT_EQ(c.m_nSight, 48);
  EXPECT_EQ(c.m_dFriction, 50 * 0.01 / 100);
  EXPECT_EQ(c.m_bDead, 0);
  EXPECT_EQ(c.m_vVar[4], 0);
  EXPECT_EQ(c.m_nWallSide, -1);
  EXPECT_EQ(c.m_bAirborne, 1);
  EXPECT_EQ(c.m_nPlaceValue[3], 4);
  EXPECT_EQ(c.m_sTag, 77);
  EXPECT_EQ(c.m_vGroupRunning.size(), 27u);
  EXPECT_EQ(c.m_vTarget.size(), 4u);
  EXPECT_EQ(c.m_Effect.m_sEffect, 0);
}

}  // namespace
