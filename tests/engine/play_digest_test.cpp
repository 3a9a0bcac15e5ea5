// The state digest is the FNV-1a hash of the state's text, computed without the text: on busy
// states (the hero, characters with running flows, items, shots, objects removed and not yet
// swept, numbers that are not finite, thousands of characters) the two must agree, and the text
// must write its numbers as printf does, so that the digests of recorded runs hold.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "defs/cmd_kind.h"
#include "defs/ed_shot.h"
#include "engine/play_digest.h"
#include "engine/play_objects.h"
#include "engine/shot.h"
#include "fixture/fixture.h"
#include "platform/random.h"
#include "platform/time.h"
#include "play_scene_kit.h"
#include "project/global_data.h"
#include "script/flow_trigger.h"
#include "ui/input.h"

namespace {

using playscene::PlaySceneTest;

// The digest's hash of a text: FNV-1a from the digests' own basis.
uint64_t Fnv1a(const std::string& text) { return Fnv1a64(kDigestBasis, text); }

double FromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

cFlowCmd WaitCommand(int tenths) {
  cFlowCmd cmd = fixture::Command(CMD_WAIT);
  cmd.m_sTime = static_cast<int16_t>(tenths);
  return cmd;
}

// A field of the first line that starts with `line` ("hero ", "chara id=5 "...): the text
// after " name=" up to the next space or the line's end.
std::string Field(const std::string& text, const std::string& line, const std::string& name) {
  size_t at = text.find(line);
  if (at != 0) at = text.find("\n" + line);
  if (at == std::string::npos) return "<no line>";
  const size_t end = text.find('\n', at + 1);
  const size_t f = text.find(" " + name + "=", at);
  if (f == std::string::npos || f > end) return "<no field>";
  const size_t from = f + name.size() + 2;
  const size_t to = std::min(text.find(' ', from), end);
  return text.substr(from, to - from);
}

std::string Printf(const char* format, double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, d);
  return buf;
}

std::string PrintfInt(int v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d", v);
  return buf;
}

// A crowded stage: the hero, characters on four sides that shoot and summon two of the stage's
// entry 1 when they die, flows of several commands running, items lying about.
cStage BusyStage(int charas, int width) {
  std::mt19937 rng(3);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  cStage s = fixture::Stage(width, 15);
  fixture::Fill(s, fixture::Block(1), 0, 14, width - 1, 14);
  cCharaData hero = fixture::Hero(1);
  hero.m_nMaxHp = 100000;
  fixture::Place(s, hero, 2, 13);
  cCharaData spawn = fixture::Chara(2);
  spawn.m_byFlying = 1;
  spawn.m_nMaxHp = 1;
  s.m_vChara.push_back(spawn);
  for (int i = 0; i < charas; ++i) {
    cCharaData c = fixture::Chara(2);
    c.m_byFlying = static_cast<uint8_t>(pick(0, 2) != 0);
    c.m_byActRange = 3;
    c.m_byLayer = static_cast<uint8_t>(2 + i % 4);
    c.m_nMaxHp = pick(1, 3);
    c.m_nPower = pick(0, 2);
    cFlowCmd shot = fixture::ShotCommand(CMD_SHOT, 1);
    shot.m_pShot->m_sSpeed = static_cast<int16_t>(pick(10, 40));
    shot.m_pShot->m_sAngle = static_cast<int16_t>(pick(0, 359));
    shot.m_pShot->m_nPower = 1;
    shot.m_pShot->m_bLifetime = 1;
    shot.m_pShot->m_sLifetime = static_cast<int16_t>(pick(2, 6));
    const cFlowCmd summon = fixture::StageSummon(2, 1);
    c.m_vFlow.push_back(fixture::Flow(TRIGGER_ALWAYS, {WaitCommand(pick(1, 4)), shot, WaitCommand(2)}));
    c.m_vFlow.push_back(fixture::Flow(3, {summon}));
    fixture::Place(s, c, pick(4, width - 2), pick(2, 13));
  }
  for (int i = 0; i < charas / 8; ++i) fixture::Place(s, fixture::Item(4), pick(4, width - 2), 13);
  s.m_nSpeedLevel = 1;
  s.m_bShowStartBanner = 0;
  s.m_bShowStageBanner = 0;
  fixture::EncloseGrid(s);
  return s;
}

// The digest of the state as it stands and the hash of its text agree; and the text in three
// parts, split anywhere in the character list (removed characters count as stored), into texts
// that held something longer before, is the same text.
void ExpectDigestOfText(const cPlayScene& scene, const char* when) {
  const std::string text = DescribePlayState(scene);
  ASSERT_EQ(PlayStateDigest(scene), Fnv1a(text)) << when << " (" << text.size() << " bytes of text)";
  const size_t stored = scene.Objects().m_lChara.Stored();
  ASSERT_EQ(StoredCharaCount(scene), stored);
  for (size_t split : {size_t{0}, size_t{1}, stored / 2, stored > 0 ? stored - 1 : 0, stored, stored + 3}) {
    std::string head(text.size() + 10, 'h'), middle(text.size() + 10, 'm'), tail(text.size() + 10, 't');
    WritePlayStateHead(head, scene, split);
    WritePlayStateMiddle(middle, scene, split);
    WritePlayStateTail(tail, scene);
    ASSERT_EQ(head + middle + tail, text) << when << ", split at " << split << " of " << stored;
  }
}

// The digests' basis is the published one with its last digit dropped; the hash from it, worked
// out by hand from the definition.
TEST(PlayDigest, StartsFromThePublishedBasisWithItsLastDigitDropped) {
  EXPECT_EQ(kDigestBasis, 1469598103934665603ULL);
  EXPECT_EQ(kFnv1a64Basis, 14695981039346656037ULL);
  EXPECT_EQ(Fnv1a(""), 0x14650fb0739d0383ULL);
  EXPECT_EQ(Fnv1a("a"), 0x44bd8ad473cd9906ULL);
  EXPECT_EQ(Fnv1a("hero id=0 removed=1\n"), 0x12fc7b749bcdd0cbULL);
}

TEST(PlayDigest, IsTheHashOfTheTextOnBusyStates) {
  PlaySceneTest t(BusyStage(160, 40));
  t.Scene().m_nSeed = 7;
  g_StageData.SetDefContext();
  t.world.onEvent = [&t](cChara& c, int key, cObject* partner, int value) {
    FireFlowEvent(t.Scene(), c, key, partner, value);
  };
  std::mt19937 keys(5);
  size_t mostShots = 0, mostRuns = 0;
  for (int f = 1; f <= 90; ++f) {
    g_vInput[0].SetWords(static_cast<WORD>(keys() % 16), static_cast<WORD>(keys() % 3 == 0 ? 1 : 0));
    g_vInput[0].m_nDirCode = cInput::GetDirCode(&g_vInput[0].m_wDir);
    t.Frames(1);
    AdvanceTestClock(16);
    ExpectDigestOfText(t.Scene(), ("frame " + std::to_string(f)).c_str());
    mostShots = std::max(mostShots, t.Scene().Objects().m_lShot.Count());
    size_t running = 0;
    t.world.Objects().m_lChara.ForEach([&](cStageChara& c) {
      for (const cFlowRun& r : c.m_vFlowRun) running += r.m_bRunning ? 1 : 0;
    });
    mostRuns = std::max(mostRuns, running);
  }
  // The state was a busy one.
  EXPECT_GT(mostShots, 20u);
  EXPECT_GT(mostRuns, 100u);
  ASSERT_GT(t.world.Objects().m_lItem.Count(), 0u);

  // Objects taken out of play and not yet swept, and numbers that are not finite or not normal
  // in every kind of object.
  int n = 0;
  t.world.Objects().m_lChara.ForEach([&](cStageChara& c) {
    if (n++ % 3 == 0) cObjectList<cStageChara>::Remove(c);
  });
  ExpectDigestOfText(t.Scene(), "after removals");
  // The middle part written on another thread while this one writes the others.
  {
    const std::string text = DescribePlayState(t.Scene());
    const size_t split = t.world.Objects().m_lChara.Stored() / 3;
    std::string head, middle, tail;
    std::thread other([&] { WritePlayStateMiddle(middle, t.Scene(), split); });
    WritePlayStateHead(head, t.Scene(), split);
    WritePlayStateTail(tail, t.Scene());
    other.join();
    EXPECT_EQ(head + middle + tail, text);
    EXPECT_NE(middle.find("chara id="), std::string::npos);
  }
  const double odd[] = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                        HUGE_VAL, -HUGE_VAL, -0.0, DBL_MIN / 4, DBL_MAX, -DBL_TRUE_MIN};
  size_t k = 0;
  auto next = [&] { return odd[k++ % (sizeof odd / sizeof odd[0])]; };
  cPlayer& hero = t.world.Hero();
  hero.m_dX = next(), hero.m_dVY = next(), hero.m_dKnockX = next(), hero.m_Effect.m_dCurrent = next();
  t.world.Objects().m_lChara.ForEach([&](cStageChara& c) { c.m_dFarY = next(), c.m_dAX = next(); });
  t.world.Objects().m_lItem.ForEach([&](cItem& i) { i.m_dVX = next(); });
  t.Scene().Objects().m_lShot.ForEach([&](cShot& s) { s.m_dAY = next(); });
  t.Scene().m_ScrollX.m_dAutoSpeed = next();
  ExpectDigestOfText(t.Scene(), "with numbers that are not finite");
  EXPECT_NE(DescribePlayState(t.Scene()).find("=-nan"), std::string::npos);
  EXPECT_NE(DescribePlayState(t.Scene()).find("=-inf"), std::string::npos);
}

// Thousands of characters, and a flow of thousands of commands (a line longer than any buffer
// of the writer).
TEST(PlayDigest, IsTheHashOfTheTextOnABigStage) {
  cStage stage = BusyStage(1500, 100);
  cCharaData longFlow = fixture::Chara(2);
  longFlow.m_byFlying = 1;
  longFlow.m_vFlow.push_back(fixture::Flow(TRIGGER_ALWAYS, std::vector<cFlowCmd>(6000, WaitCommand(1))));
  fixture::Place(stage, longFlow, 3, 3);
  PlaySceneTest t(stage);
  t.Scene().m_nSeed = 9;
  g_StageData.SetDefContext();
  t.world.onEvent = [&t](cChara& c, int key, cObject* partner, int value) {
    FireFlowEvent(t.Scene(), c, key, partner, value);
  };
  for (int f = 1; f <= 3; ++f) {
    t.Frames(1);
    AdvanceTestClock(16);
  }
  ASSERT_GE(t.world.Objects().m_lChara.Count(), 1500u);
  const std::string text = DescribePlayState(t.Scene());
  EXPECT_GT(text.size(), 400000u);
  EXPECT_EQ(PlayStateDigest(t.Scene()), Fnv1a(text));
}

// Each number as printf writes it: "%a" for the doubles, "%d" for the integers, "%08x" for the
// random generator's state. Put into fields of the hero and read back from its line.
TEST(PlayDigest, NumbersAreWrittenAsPrintfWritesThem) {
  PlaySceneTest t(BusyStage(0, 20));
  t.Frames(1);
  cPlayer& hero = t.world.Hero();
  std::vector<double> doubles = {0.0,
                                 -0.0,
                                 1.0,
                                 -1.0,
                                 0.5,
                                 3.0,
                                 0.1,
                                 1.0 / 3,
                                 1e300,
                                 -1e-300,
                                 DBL_MAX,
                                 -DBL_MAX,
                                 DBL_MIN,
                                 std::nextafter(DBL_MIN, 0.0),
                                 DBL_TRUE_MIN,
                                 -DBL_TRUE_MIN,
                                 FromBits(0x0008000000000000ULL),
                                 FromBits(0x000F000000000001ULL),
                                 FromBits(0x3FF0000000000010ULL),
                                 FromBits(0x3FF8000000000000ULL),
                                 std::nextafter(1.0, 2.0),
                                 std::nextafter(1.0, 0.0),
                                 HUGE_VAL,
                                 -HUGE_VAL,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 -std::numeric_limits<double>::quiet_NaN(),
                                 FromBits(0x7FF0000000000001ULL),
                                 FromBits(0xFFF8000000000123ULL)};
  std::mt19937_64 rng(17);
  for (int i = 0; i < 3000; ++i) doubles.push_back(FromBits(rng()));
  // Below the normal range, with every count of leading zero digits.
  for (int shift = 0; shift < 52; shift += 3) doubles.push_back(FromBits((rng() & 0xFFFFFFFFFFFFFULL) >> shift));
  for (const double d : doubles) {
    hero.m_dVX = d;
    const std::string text = DescribePlayState(t.Scene());
    ASSERT_EQ(Field(text, "hero ", "vx"), Printf("%a", d)) << "bits " << std::hex << [&] {
      uint64_t b;
      std::memcpy(&b, &d, sizeof b);
      return b;
    }();
    ASSERT_EQ(PlayStateDigest(t.Scene()), Fnv1a(text));
  }
  for (const int v : {0, 1, 9, 10, 99, 100, -1, -9, -10, 123456789, INT_MAX, INT_MIN, INT_MIN + 1}) {
    hero.m_nHp = v;
    hero.m_nWallSide = v;
    const std::string text = DescribePlayState(t.Scene());
    EXPECT_EQ(Field(text, "hero ", "hp"), PrintfInt(v));
    EXPECT_EQ(Field(text, "hero ", "wall"), PrintfInt(v));
  }
  for (const unsigned seed : {0u, 1u, 0xABCu, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    CrtSrand(seed);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08x", CrtRandState());
    const std::string text = DescribePlayState(t.Scene());
    EXPECT_NE(text.find(std::string("\nrandom=") + expected + "\n"), std::string::npos) << expected;
  }
}

}  // namespace
