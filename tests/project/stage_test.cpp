/*
 * Checks how cStage writes its stage bytes, reads them back for each file version, and puts loaded
 * or edited values right. Hand-built StageBytes of a chosen version are read through LoadBytes or
 * Load, and the resulting record is checked field by field. Saved bytes are read at fixed offsets
 * with I32At and F64At, or compared as hex against another saved or hand-built image. Before each
 * test the StageTest fixture sizes every database list at 10 and registers the common palette and
 * the working stage g_StageData with the definition context; afterwards it empties g_StageData, so
 * a test that changes the working stage leaves nothing behind for the next. Other tests run
 * SetSpeedLevel, Normalize, FindPlayer, SaveForReplay and CopyHeaderFrom on records made with the
 * fixture helpers.
 */
#include "project/stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "defs/defs_fixture.h"
#include "defs/record_bytes.h"
#include "defs/vocabulary.h"
#include "fixture/fixture.h"
#include "project/common_palette.h"
#include "stage_bytes.h"
#include "support/bytes.h"
#include "support/layout_gates.h"

namespace {

// Copies four bytes starting at pos through memcpy, so an unaligned offset such as 437 is read
// without trouble; the value comes out in host byte order. Callers must keep pos + 4 within the
// string.
int32_t I32At(const std::string& bytes, size_t pos) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + pos, 4);
  return v;
}

// The eight-byte counterpart of I32At, used for the double settings such as gravity at offset 88;
// callers must keep pos + 8 within the string.
double F64At(const std::string& bytes, size_t pos) {
  double v = 0;
  std::memcpy(&v, bytes.data() + pos, 8);
  return v;
}

class StageTest : public DefsTest {
 protected:
  void SetUp() override {
    DefsTest::SetUp();
    // With every list sized 10, indices such as FullStage's music 2 survive Normalize; a case that
    // needs a smaller bound sets its own, as the music cases do with 4.
    for (int& n : g_DefContext.anDbListSize) n = 10;
    common.SetDefContext();
    // The definition lookups see these two palettes during the test;
    // StagePaletteInheritanceReadsTheStageBeingLoaded relies on the working stage being the one
    // registered here.
    g_StageData.SetDefContext();
  }
  void TearDown() override {
    // Emptied before the base teardown, so a working stage that a test resized or filled does not
    // carry over into the next test.
    g_StageData = cStage();
    DefsTest::TearDown();
  }

  // Reads a hand-built stage into the record; the bytes left unread, -1 when the stream failed.
  long long LoadBytes(cStage& stage, const StageBytes& b) { return Load(stage, b.version, b.Body()); }
  // The stage written as a file (with its data version).
  std::string SaveBytes(cStage& stage) { return ByteWriter().I32(DATA_VERSION).Bytes(Save(stage)).str(); }

  // The common palette registered in SetUp; it is a member, so it lives for the whole test that
  // uses it.
  cCommonPalette common;
};

TEST_F(StageTest, FileOfTheCurrentVersionHasTheSettingsAtTheirOffsets) {
  cStage stage = fixture::Stage(30, 20);
  stage.m_strText = "memo";
  stage.m_dGravity = 0.5;
  stage.m_nSpeedLevel = 15;
  stage.m_nCharaContactPause = 7;
  // The settings run from offset 8 to 424, which is the 416 bytes used in the offset sums below.
  // The text "memo" takes its count, its length and five bytes, which puts the ranking count at
  // the unaligned offset 437.
  const std::string f = SaveBytes(stage);
  EXPECT_EQ(I32At(f, 0), 790);
  EXPECT_EQ(I32At(f, 4), 98);
  EXPECT_EQ(I32At(f, 8), 30) << "width";
  EXPECT_EQ(I32At(f, 20), 20) << "height";
  EXPECT_EQ(F64At(f, 88), 0.5) << "gravity";
  EXPECT_EQ(I32At(f, 96), 15) << "speed level";
  // Level 15 gives 15 - 10 = 5 sub-steps, and the limit of 60 divided by 5 gives the 12.0 checked
  // next, as in the level-15 row of SpeedLevelsDeriveSubStepsAndLimits.
  EXPECT_EQ(I32At(f, 356), 5) << "sub-steps derived from the level";
  EXPECT_EQ(F64At(f, 392), 12.0) << "speed limit per sub-step";
  EXPECT_EQ(I32At(f, 420), 7) << "the last setting";
  EXPECT_EQ(I32At(f, 424), 1) << "string count";
  EXPECT_EQ(I32At(f, 428), 5) << "text length with its zero";
  EXPECT_EQ(f.substr(432, 5), std::string("memo\0", 5));
  EXPECT_EQ(I32At(f, 437), 5) << "ranking count";
  EXPECT_EQ(I32At(f, f.size() - 4), STAGE_TRAILER);
  // The same stage built by hand, byte for byte from the ranking list on.
  StageBytes b;
  b.text = "memo";
  // Removal rules 3 and 4 are set to the values the saved fixture stage writes, so that the
  // hand-built image agrees with it byte for byte from the ranking list on.
  b.rules[3] = {1, 1, 1, 1, 0, 0, 0, 0};
  b.rules[4] = {1, 1, 1, 1, 10, 10, 10, 10};
  // Compares the ranking count (4 bytes), five ranking entries of 4 bytes, and five removal rules
  // of 40 bytes: 224 bytes in all.
  const size_t n = 4 + 5 * 4 + 5 * 40;
  EXPECT_EQ(Hex(f.substr(437, n)), Hex(b.File().substr(437, n)));
}

TEST_F(StageTest, EmptyPaletteListsAreSavedAsTwoDefaultEntries) {
  cStage stage = fixture::Stage(20, 15);
  stage.m_vBlock.clear();
  stage.m_vChara.clear();
  stage.m_vItem.clear();
  // Save changes the record it writes: each emptied palette is refilled with two entries before
  // the bytes are produced.
  Save(stage);
  EXPECT_EQ(stage.m_vBlock.size(), 2u);
  EXPECT_EQ(stage.m_vChara.size(), 2u);
  EXPECT_EQ(stage.m_vItem.size(), 2u);
  cStage loaded;
  StageBytes b;
  // A default StageBytes stores a count of 0 for each palette; the load still reads every byte (0
  // left) and supplies two entries.
  EXPECT_EQ(LoadBytes(loaded, b), 0);
  EXPECT_EQ(loaded.m_vBlock.size(), 2u) << "a stored count of 0 loads as two default entries";
  EXPECT_EQ(loaded.m_vItem.size(), 2u);
}

TEST_F(StageTest, OlderVersionsReadTheirLayoutAndGetTheirFixUps) {
  struct Case {
    int version;
    std::function<void(StageBytes&)> build;
    std::function<void(const cStage&)> check;
  };
  const Case cases[] = {
      {60,
       [](StageBytes& b) {
         // Version 60 stores no scroll factors, so the checks below see the defaults that the load
         // supplies (scroll 0.1, layer shown).
         b.layers[0].fill = 0, b.layers[0].fillColor = 3, b.layers[0].depth = 1, b.layers[0].image = "bg.bmp";
       },
       [](const cStage& s) {
         ASSERT_EQ(s.m_vBg.size(), 1u);
         const cBgData& l = s.m_vBg[0];
         EXPECT_EQ(l.m_nFillColor, 3);
         EXPECT_EQ(l.m_nDepth, 1);
         EXPECT_EQ(l.m_strImage, "bg.bmp");
         EXPECT_EQ(l.m_dScrollX, 0.1) << "factors not stored before 61";
         EXPECT_EQ(l.m_bShow, 1) << "shown";
         // In the version 60 and 173 cases the text list always loads as 1,000 entries, while the
         // 754 case shows the list as stored.
         EXPECT_EQ(s.m_vStr.size(), 1000u);
       }},
      {61, [](StageBytes& b) { b.layers[0].scrollX = 0.5, b.layers[0].autoY = 1, b.layers[0].image = "sky.bmp"; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_vBg[0].m_dScrollX, 0.5);
         EXPECT_EQ(s.m_vBg[0].m_bAutoY, 1);
         EXPECT_EQ(s.m_vBg[0].m_dOffsetX, 0.0);
         EXPECT_EQ(s.m_vBg[0].m_strImage, "sky.bmp");
       }},
      {124,
       [](StageBytes& b) {
         // Each rule is four switches and then four numbers, in the order left, right, top,
         // bottom; these values surface as m_bLeft 1, m_nRight 3 and m_nBottom 5 of m_RuleChara.
         b.rules[0] = {1, 0, 0, 0, 2, 3, 4, 5};
         b.rules[3] = {0, 0, 0, 0, 6, 6, 6, 6};
         // Version 124 has only the ground contact boxes, so the flying boxes checked below are
         // copies of these.
         b.settings[SET_HERO_CONTACT_W] = 20, b.settings[SET_HERO_CONTACT_H] = 30;
         b.settings[SET_CHARA_CONTACT_W] = 22;
       },
       [](const cStage& s) {
         EXPECT_EQ(s.m_RuleChara.m_bLeft, 1);
         EXPECT_EQ(s.m_RuleChara.m_nRight, 3);
         EXPECT_EQ(s.m_RuleChara.m_nBottom, 5);
         // Switches the file does not store keep the values of a cleared stage.
         EXPECT_EQ(s.m_RuleChara.m_bRight, 0);
         EXPECT_EQ(s.m_RuleHeroShot.m_bLeft, 0);
         EXPECT_EQ(s.m_RuleHeroShot.m_bRight, 1);
         EXPECT_EQ(s.m_RuleHeroShot.m_bBottom, 1);
         EXPECT_EQ(s.m_RuleHeroShot.m_nTop, 6);
         // Before 155 the flying contact boxes are the ground ones, aligned centred.
         EXPECT_EQ(s.m_nHeroFlyContactW, 20);
         EXPECT_EQ(s.m_nHeroFlyContactH, 30);
         EXPECT_EQ(s.m_nCharaFlyContactW, 22);
         EXPECT_EQ(s.m_bHeroContactBottom, 0);
         EXPECT_EQ(s.m_bCharaFlyContactBottom, 0);
         // Before 166 the music loops; before 181 ranking kinds 3 and 4 are off.
         EXPECT_EQ(s.m_bBgmLoop, 1);
         EXPECT_EQ(std::vector<int32_t>(s.m_vRanking.begin(), s.m_vRanking.end()),
                   (std::vector<int32_t>{1, 1, 1, 0, 0}));
       }},
      {172, [](StageBytes& b) { b.settings[SET_BGM_LOOP] = 0, b.ranking = {1, 0, 1}; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_bBgmLoop, 0) << "stored from 166";
         EXPECT_EQ(std::vector<int32_t>(s.m_vRanking.begin(), s.m_vRanking.end()),
                   (std::vector<int32_t>{1, 0, 1, 0, 0}));
         // Before 200 the boxes get the values of that time; before 225 no start banner.
         EXPECT_EQ(s.m_nCharaH, 30);
         EXPECT_EQ(s.m_nBodyColor, 5);
         EXPECT_EQ(s.m_bCharaFlyBottom, 1);
         EXPECT_EQ(s.m_bShowStartBanner, 0);
         EXPECT_EQ(s.m_bShowHud, 1);
       }},
      {173, [](StageBytes& b) { b.trailer = 42; }, [](const cStage& s) { EXPECT_EQ(s.m_vStr.size(), 1000u); }},
      {754, [](StageBytes& b) { b.texts = {"a", "b"}, b.settings[SET_SHOW_START_BANNER] = 1; },
       [](const cStage& s) {
         ASSERT_EQ(s.m_vStr.size(), 2u) << "from 754 the list is as stored";
         EXPECT_EQ(s.m_vStr[1].m_strText, "b");
         EXPECT_EQ(s.m_bShowStartBanner, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    StageBytes b;
    b.version = c.version;
    c.build(b);
    // Loaded over a stage whose settings differ from a cleared one's: nothing of it remains.
    cStage s;
    // The record begins with values a cleared stage lacks (numbers 9, colour 3, loop off, height
    // 50), so each expected value shows that the load reset it rather than kept what was there
    // before.
    s.m_RuleChara.Set(1, 1, 1, 1, 9, 9, 9, 9);
    s.m_RuleHeroShot.Set(0, 0, 0, 0, 9, 9, 9, 9);
    s.m_nBodyColor = 3, s.m_bBgmLoop = 0, s.m_nCharaH = 50;
    EXPECT_EQ(LoadBytes(s, b), 0) << "every byte read, the trailer only from 173 on";
    c.check(s);
  }
}

TEST_F(StageTest, SettingsOfEveryLayoutAreReadUpToTheLast) {
  // Each version where the layout changes, and the one before it.
  const std::vector<int> versions = LayoutGateVersions(
      [](int v) {
        StageBytes b;
        b.version = v;
        return b.Body();
      },
      50, DATA_VERSION);
  for (int v : versions) {
    SCOPED_TRACE(v);
    StageBytes b;
    b.version = v;
    b.settings[SET_WIDTH] = 33;
    b.settings[SET_HERO_CONTACT_W] = 21;
    b.settings[SET_CHARA_CONTACT_W] = 22;
    b.settings[SET_CHARA_CONTACT_PAUSE] = 17;
    b.text = "note";
    cStage s;
    ASSERT_EQ(LoadBytes(s, b), 0);
    cStage registered;
    // Registering the fields for version v must give as many fields as the hand-built body stores,
    // which keeps the reader's field list and the byte builder in step at each layout change.
    registered.Register(v);
    EXPECT_EQ(registered.GetFieldCount(), StoredFieldCount(b.Body()));
    ExpectLayoutOfVersion(registered, s, v, b.Body());
    EXPECT_EQ(s.m_nWidth, 33);
    EXPECT_EQ(s.m_nHeroContactW, 21);
    EXPECT_EQ(s.m_nCharaContactW, 22);
    EXPECT_EQ(s.m_nCharaContactPause, 17);
    EXPECT_EQ(s.m_strText, "note");
  }
}

TEST_F(StageTest, SpeedLevelsDeriveSubStepsAndLimits) {
  struct Case {
    int level;
    int k;
    double limit;
    double limitStep;
  } cases[] = {{1, 1, 6, 6}, {10, 10, 60, 6}, {11, 1, 60, 60}, {15, 5, 60, 12}, {19, 9, 60, 60.0 / 9}, {20, 20, 120, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    cStage s;
    s.m_dGravity = 0.5;
    s.SetSpeedLevel(c.level);
    EXPECT_EQ(s.m_nSpeedLevel, c.level);
    EXPECT_EQ(s.m_nSubSteps, c.k);
    EXPECT_EQ(s.m_dSubSteps, c.k);
    EXPECT_EQ(s.m_dSubSteps2, c.k * c.k);
    EXPECT_EQ(s.m_nSubSteps6, 6 * c.k);
    EXPECT_EQ(s.m_nAirborneSteps, 8 * c.k);
    EXPECT_EQ(s.m_dSpeedLimit, c.limit);
    EXPECT_EQ(s.m_dSpeedLimitStep, c.limitStep);
    // The gravity step divides by k squared: with level 15 this is 0.5 / 25 = 0.02.
    EXPECT_EQ(s.m_dGravityStep, 0.5 / (c.k * c.k));
  }
  // Below 1 nothing runs, and nothing is divided by zero.
  cStage s;
  // Level 0 gives 0 sub-steps; the per-step gravity and limit come out as 0 instead of being
  // divided by zero.
  s.SetSpeedLevel(0);
  EXPECT_EQ(s.m_nSubSteps, 0);
  EXPECT_EQ(s.m_dGravityStep, 0.0);
  EXPECT_EQ(s.m_dSpeedLimitStep, 0.0);
}

TEST_F(StageTest, TheSpeedLevelsKeptAreTheLevelsOffered) {
  // Each label list must offer exactly the values Normalize keeps: one label per speed level, 6
  // hit passes, 8 box colours.
  EXPECT_EQ(LabelCount(g_aszSpeedLevel), MAX_SPEED_LEVEL - MIN_SPEED_LEVEL + 1);
  EXPECT_EQ(LabelCount(g_aszHitChecks), 6) << "hit passes 0..5";
  EXPECT_EQ(LabelCount(g_aszBoxColor), 8) << "box colours 0..7";
}

TEST_F(StageTest, NormalizeDerivesTheSpeedOfTheRecordItNormalises) {
  // The working stage is set to level 10 so that a Normalize reading the global instead of its own
  // record would show up as 10 sub-steps on s.
  g_StageData.SetSpeedLevel(10);
  cStage s;
  s.m_nSpeedLevel = 15;
  // A stale sub-step count of 99 must be replaced by the value derived from level 15, not kept.
  s.m_nSubSteps = 99;
  s.Normalize();
  EXPECT_EQ(s.m_nSubSteps, 5);
  EXPECT_EQ(s.m_dSpeedLimitStep, 12.0);
  EXPECT_EQ(g_StageData.m_nSpeedLevel, 10);
  EXPECT_EQ(g_StageData.m_nSubSteps, 10);
}

TEST_F(StageTest, NormalizeBoundsWhatSizesDividesOrIndexes) {
  // With four music entries the valid indices are 0 to 3: 4 and -1 fall back to 0, and 3 is kept.
  g_DefContext.anDbListSize[DBLIST_BGM] = 4;
  struct Case {
    const char* what;
    std::function<void(cStage&)> set;
    std::function<void(const cStage&)> check;
  };
  // Each case sets fields on a fresh 20 by 15 stage, normalizes it and checks. Values out of range
  // are clamped (speed 0 to 1, 101 to 100) or reset to a fixed value (frame rate 60, hit passes 0,
  // colours 0, NaN gravity 0.4); a gravity of -HUGE_VAL is kept.
  const Case cases[] = {
      {"left limit", [](cStage& s) { s.m_nWidth = 30, s.m_nLimitLeft = 25, s.m_nLimitRight = 40; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_nLimitLeft, 10);
         EXPECT_EQ(s.m_nLimitRight, 29);
       }},
      {"top limit", [](cStage& s) { s.m_nHeight = 10, s.m_nLimitTop = 3, s.m_nLimitBottom = -4; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_nLimitTop, -5);
         EXPECT_EQ(s.m_nLimitBottom, -4);
       }},
      {"music", [](cStage& s) { s.m_nBgm = 4; }, [](const cStage& s) { EXPECT_EQ(s.m_nBgm, 0); }},
      {"last music", [](cStage& s) { s.m_nBgm = 3; }, [](const cStage& s) { EXPECT_EQ(s.m_nBgm, 3); }},
      {"negative music", [](cStage& s) { s.m_nBgm = -1; }, [](const cStage& s) { EXPECT_EQ(s.m_nBgm, 0); }},
      {"speed 0", [](cStage& s) { s.m_nSpeedLevel = 0; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_nSpeedLevel, 1);
         EXPECT_EQ(s.m_nSubSteps, 1);
       }},
      {"speed 20", [](cStage& s) { s.m_nSpeedLevel = 20; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_nSpeedLevel, 20);
         EXPECT_EQ(s.m_nSubSteps, 20);
         EXPECT_EQ(s.m_dSpeedLimit, 120.0);
       }},
      {"speed 100", [](cStage& s) { s.m_nSpeedLevel = 100; },
       [](const cStage& s) { EXPECT_EQ(s.m_nSubSteps, 100); }},
      {"speed 101", [](cStage& s) { s.m_nSpeedLevel = 101; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_nSpeedLevel, 100);
         EXPECT_EQ(s.m_nSubSteps, 100);
       }},
      {"frame rate 0", [](cStage& s) { s.m_nFps = 0; }, [](const cStage& s) { EXPECT_EQ(s.m_nFps, 60); }},
      {"frame rate -5", [](cStage& s) { s.m_nFps = -5; }, [](const cStage& s) { EXPECT_EQ(s.m_nFps, 60); }},
      {"size 0 x -3", [](cStage& s) { s.m_nWidth = 0, s.m_nHeight = -3; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_nWidth, 1);
         EXPECT_EQ(s.m_nHeight, 1);
       }},
      {"long stage", [](cStage& s) { s.m_nWidth = 2000, s.m_nHeight = 1500; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_nWidth, 2000);
         EXPECT_EQ(s.m_nHeight, 1500);
       }},
      {"huge stage", [](cStage& s) { s.m_nWidth = 2000000, s.m_nHeight = 2000000; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_nWidth, MAX_STAGE_SIDE);
         EXPECT_GE(s.m_nHeight, 1);
         // The width is clamped to MAX_STAGE_SIDE and the height is held down so that a grid of
         // 16384 columns by height + 20 rows stays within MAX_STAGE_GRID_CELLS.
         EXPECT_LE(16384LL * (s.m_nHeight + 20), MAX_STAGE_GRID_CELLS) << "the play grid stays bounded";
       }},
      {"hit passes", [](cStage& s) { s.m_nHitChecks = 6; }, [](const cStage& s) { EXPECT_EQ(s.m_nHitChecks, 0); }},
      {"box colours", [](cStage& s) { s.m_nBodyColor = 8, s.m_nItemColor = -1, s.m_nContactColor = 7; },
       [](const cStage& s) {
         EXPECT_EQ(s.m_nBodyColor, 0);
         EXPECT_EQ(s.m_nItemColor, 0);
         EXPECT_EQ(s.m_nContactColor, 7);
       }},
      // Box sizes hold within ±2^20 dots (1,048,576): the value and its neighbour at both ends.
      {"box sizes",
       [](cStage& s) {
         // 1048577 and -1048577 are the neighbours just past the bound; INT32_MAX and INT32_MIN
         // check that the extremes clamp to +/-1048576 without overflowing.
         s.m_nHeroW = 1048576, s.m_nHeroH = 1048577, s.m_nCharaW = -1048576, s.m_nCharaH = -1048577;
         s.m_nItemW = INT32_MAX, s.m_nCharaSwordH = INT32_MIN, s.m_nHeroShotHitW = 12;
       },
       [](const cStage& s) {
         EXPECT_EQ(s.m_nHeroW, 1048576);
         EXPECT_EQ(s.m_nHeroH, 1048576);
         EXPECT_EQ(s.m_nCharaW, -1048576);
         EXPECT_EQ(s.m_nCharaH, -1048576);
         EXPECT_EQ(s.m_nItemW, 1048576);
         EXPECT_EQ(s.m_nCharaSwordH, -1048576);
         EXPECT_EQ(s.m_nHeroShotHitW, 12);
       }},
      {"gravity not a number", [](cStage& s) { s.m_dGravity = std::nan(""); },
       [](const cStage& s) { EXPECT_EQ(s.m_dGravity, 0.4); }},
      {"gravity beyond every number", [](cStage& s) { s.m_dGravity = -HUGE_VAL; },
       [](const cStage& s) { EXPECT_EQ(s.m_dGravity, -HUGE_VAL); }},
      {"short ranking list", [](cStage& s) { s.m_vRanking.assign(2, 1); },
       [](const cStage& s) {
         EXPECT_EQ(std::vector<int32_t>(s.m_vRanking.begin(), s.m_vRanking.end()),
                   (std::vector<int32_t>{1, 1, 0, 0, 0}));
       }},
      {"carried items",
       [](cStage& s) {
         fixture::Place(s, fixture::Item(1), 0, 0);
         fixture::Place(s, fixture::Item(2), 1, 0);
         // With two placed items, a carried index of 1 is kept, while 2, -1 and -2 all come out as
         // -1.
         fixture::Place(s, fixture::Chara(1), 0, 0, 1);
         fixture::Place(s, fixture::Chara(1), 0, 0, 2);
         fixture::Place(s, fixture::Chara(1), 0, 0, -1);
         fixture::Place(s, fixture::Chara(1), 0, 0, -2);
       },
       [](const cStage& s) {
         EXPECT_EQ(static_cast<int32_t>(s.m_vPlacedChara[0].m_dwHeadExtra), 1);
         EXPECT_EQ(static_cast<int32_t>(s.m_vPlacedChara[1].m_dwHeadExtra), -1);
         EXPECT_EQ(static_cast<int32_t>(s.m_vPlacedChara[2].m_dwHeadExtra), -1);
         EXPECT_EQ(static_cast<int32_t>(s.m_vPlacedChara[3].m_dwHeadExtra), -1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cStage s = fixture::Stage(20, 15);
    c.set(s);
    s.Normalize();
    c.check(s);
  }
}

TEST_F(StageTest, PaletteEntryZeroIsTheFixedDefaultEntry) {
  StageBytes b;
  BlockBytes block;
  block.graphic = 5, block.hit = 2, block.exempt = 3, block.name = "x", block.flags = std::vector<uint8_t>(15, 1);
  CharaBytes chara;
  chara.graphic = 4, chara.control = 0, chara.maxHp = 99, chara.headExtra = 7, chara.name = "y";
  ItemBytes item;
  item.graphic = 3, item.takeRule = 0, item.takePopup = 1, item.zoom = 5;
  // Entry 0 of each palette is written with non-default values, but after the load it holds the
  // fixed defaults checked below whatever the file stores.
  b.blocks = {block.Body(), BlockBytes().Body()};
  b.charas = {chara.Body(790), CharaBytes().Body(790)};
  b.items = {item.Body(), ItemBytes().Body()};
  cStage s;
  ASSERT_EQ(LoadBytes(s, b), 0);
  const cBlockData& b0 = s.m_vBlock[0];
  EXPECT_EQ(b0.m_wGraphic, 0);
  EXPECT_EQ(b0.m_byHit, 0) << "a block without a graphic has no collision";
  EXPECT_EQ(b0.m_cExemptLayer, -1);
  EXPECT_EQ(b0.m_strName, "");
  EXPECT_EQ(std::vector<uint8_t>(b0.m_vInheritFlags.begin(), b0.m_vInheritFlags.end()), std::vector<uint8_t>(11, 0));
  const cCharaData& c0 = s.m_vChara[0];
  EXPECT_EQ(c0.m_wGraphic, 0);
  EXPECT_EQ(c0.m_byControl, 1);
  EXPECT_EQ(c0.m_nMaxHp, 10);
  EXPECT_EQ(c0.m_dwHeadExtra, 0u);
  EXPECT_EQ(c0.m_strName, "");
  const cItemData& i0 = s.m_vItem[0];
  EXPECT_EQ(i0.m_wGraphic, 0);
  EXPECT_EQ(i0.m_byTakeRule, 1);
  EXPECT_EQ(i0.m_bTakePopup, 0);
  EXPECT_EQ(i0.m_byZoom, 1);
  EXPECT_EQ(i0.m_byZ, 6);
}

TEST_F(StageTest, StagePaletteInheritanceReadsTheStageBeingLoaded) {
  // The working stage's palette holds another entry 1.
  g_StageData.m_vChara.resize(3);
  g_StageData.m_vChara[1].m_strName = "working";
  StageBytes b;
  CharaBytes source, heir, forward, later, placed;
  source.name = "source", source.graphic = 9;
  // Inherits from entry 1 of the stage palette with flag 0 set; the check below expects entry 2 to
  // get "source" from the file's own entry 1.
  heir.inheritKind = 2, heir.inheritIndex = 1, heir.flags[0] = 1;
  // Inherits from entry 4, which has not been read yet when entry 3 is read; the entry comes out
  // with an empty name and no trace of its own "own".
  forward.inheritKind = 2, forward.inheritIndex = 4, forward.flags[0] = 1, forward.name = "own";
  later.name = "later";
  // A placed player character that inherits from the file's entry 1: it must take that entry's
  // name and graphic 9 and count as the player.
  placed.inheritKind = 2, placed.inheritIndex = 1, placed.flags[0] = 1, placed.flags[9] = 1, placed.control = 0;
  b.charas = {CharaBytes().Body(790), source.Body(790), heir.Body(790), forward.Body(790), later.Body(790)};
  b.placedCharas = {placed.Body(790)};
  cStage s;
  ASSERT_EQ(LoadBytes(s, b), 0);
  EXPECT_EQ(s.m_vChara[2].m_strName, "source");
  EXPECT_EQ(s.m_vChara[3].m_strName, "") << "a later entry is still a default record when read from";
  EXPECT_EQ(s.m_vChara[3].m_byInheritKind, 2);
  EXPECT_EQ(s.m_vPlacedChara[0].m_strName, "source");
  EXPECT_EQ(s.m_vPlacedChara[0].m_wGraphic, 9);
  EXPECT_EQ(s.FindPlayer(), 0);
  // Afterwards the definitions see the working stage again.
  EXPECT_EQ(g_DefContext.chara.stage.Size(), 3);
}

TEST_F(StageTest, FindPlayerTakesTheFirstPlayerCharacterWithAGraphic) {
  struct Case {
    std::vector<std::pair<int, int>> charas;  // control, graphic
    int player;
  } cases[] = {
      {{}, -1},
      {{{0, 0}}, -1},
      {{{1, 5}}, -1},
      {{{1, 5}, {0, 0}, {0, 3}, {0, 4}}, 2},
  };
  for (const Case& c : cases) {
    cStage s;
    // Each pair becomes a placed character; FindPlayer returns the index of the first one with
    // control 0 and a non-zero graphic, or -1 when there is none.
    for (const auto& [control, graphic] : c.charas) {
      cCharaData ch = fixture::Chara(graphic);
      ch.m_byControl = static_cast<uint8_t>(control);
      fixture::Place(s, ch, 0, 0);
    }
    EXPECT_EQ(s.FindPlayer(), c.player) << c.charas.size();
    EXPECT_EQ(s.HasPlayer(), c.player >= 0);
  }
}

// A stage with something in every list.
cStage FullStage() {
  cStage s = fixture::Stage(40, 30);
  s.m_strText = "text";
  // Level 12 gives 12 - 10 = 2 sub-steps, which the round-trip test checks after loading.
  s.m_nSpeedLevel = 12;
  s.m_nBgm = 2;
  s.m_vRanking.assign(5, 0);
  s.m_vRanking[2] = 1;
  s.m_RuleItem.Set(1, 0, 1, 0, 3, 4, 5, 6);
  s.m_vBlock.push_back(fixture::Block(7));
  s.m_vBlock.back().m_strName = "wall";
  s.m_vChara.push_back(fixture::Chara(3));
  s.m_vItem.push_back(fixture::Item(2));
  s.m_vItem.back().m_strName = "coin";
  fixture::Place(s, s.m_vBlock[1], 2, 3);
  fixture::Place(s, fixture::Item(4), 6, 7);
  fixture::Place(s, fixture::Hero(1), 1, 28);
  fixture::Place(s, s.m_vChara[1], 10, 28, 0);
  s.m_vBg.resize(2);
  s.m_vBg[1].m_strImage = "sky.bmp";
  s.m_vBg[1].m_dScrollX = 0.25;
  s.m_vStr.resize(1000);
  s.m_vStr[999].m_strText = "last";
  return s;
}

TEST_F(StageTest, SavedStageLoadsBackToTheSameFile) {
  cStage s = FullStage();
  const std::string first = Save(s);
  cStage loaded;
  ASSERT_EQ(Load(loaded, DATA_VERSION, first), 0);
  EXPECT_EQ(loaded.m_nWidth, 40);
  EXPECT_EQ(loaded.m_nSubSteps, 2);
  // The x of 10 that was given to Place comes back as head A, and carrying item 0 comes back as
  // head extra 0.
  EXPECT_EQ(loaded.m_vPlacedChara[1].m_wHeadA, 10);
  EXPECT_EQ(loaded.m_vPlacedChara[1].m_dwHeadExtra, 0u);
  EXPECT_EQ(loaded.m_vStr[999].m_strText, "last");
  EXPECT_EQ(loaded.m_RuleItem.m_nBottom, 6);
  // Saving the loaded record must reproduce the first image exactly, so no field is lost or
  // changed by a save and load.
  EXPECT_EQ(Hex(Save(loaded)), Hex(first));
}

TEST_F(StageTest, ReplayImageTakesTheHeaderFromTheStageAsLoaded) {
  cStage working = FullStage();
  cStage header = fixture::Stage(50, 25);
  header.m_strText = "header";
  header.m_nSpeedLevel = 3;
  header.m_vRanking.assign(5, 1);
  header.m_vBg.resize(3);
  header.m_RuleChara.Set(1, 1, 0, 0, 1, 2, 3, 4);
  // The header stage's objects are emptied, so any palette or placed object in the replay image
  // can only have come from the working stage.
  header.ClearObjectLists();
  const std::string image = WriteFile([&](FILE* fp) { working.SaveForReplay(fp, header); });
  cStage loaded;
  ASSERT_EQ(Load(loaded, DATA_VERSION, image), 0);
  EXPECT_EQ(loaded.m_nWidth, 50);
  EXPECT_EQ(loaded.m_strText, "header");
  EXPECT_EQ(loaded.m_nSubSteps, 3);
  EXPECT_EQ(loaded.m_vBg.size(), 3u);
  EXPECT_EQ(loaded.m_RuleChara.m_nBottom, 4);
  // Strings belong to the header, so the header's empty list wins over the working stage's 1,000
  // entries.
  EXPECT_EQ(loaded.m_vStr.size(), 0u);
  ASSERT_EQ(loaded.m_vPlacedChara.size(), 2u) << "objects from the working stage";
  EXPECT_EQ(loaded.m_vBlock[1].m_strName, "wall");
  EXPECT_EQ(loaded.m_vItem[1].m_strName, "coin");
}

TEST_F(StageTest, HeaderCopyLeavesTheObjectListsOfTheDestination) {
  cStage src = FullStage();
  cStage dst;
  fixture::Place(dst, fixture::Hero(5), 0, 0);
  // Copies the settings, layers, strings, rules and ranking; the destination keeps its own placed
  // hero and its own block palette.
  dst.CopyHeaderFrom(src);
  EXPECT_EQ(dst.m_nWidth, 40);
  EXPECT_EQ(dst.m_strText, "text");
  EXPECT_EQ(dst.m_vBg.size(), 2u);
  EXPECT_EQ(dst.m_vStr.size(), 1000u);
  EXPECT_EQ(dst.m_RuleItem.m_nTop, 5);
  EXPECT_EQ(dst.m_vRanking[2], 1);
  ASSERT_EQ(dst.m_vPlacedChara.size(), 1u);
  EXPECT_EQ(dst.m_vPlacedChara[0].m_wGraphic, 5);
  EXPECT_EQ(dst.m_vBlock.size(), 1u);
}

TEST_F(StageTest, ShortOrHostileFilesFailWithoutReadingPastThem) {
  StageBytes b;
  b.placedCharas = {CharaBytes().Body(790)};
  const std::string body = b.Body();
  // Cuts inside the version-less body: in the field count, in the settings, in the middle, and two
  // bytes short of the end; each one fails the stream (-1).
  for (size_t cut : {size_t{2}, size_t{430}, body.size() / 2, body.size() - 2}) {
    cStage s;
    EXPECT_EQ(Load(s, 790, body.substr(0, cut)), -1) << cut;
  }
  // A palette count the file cannot hold is refused before anything is made for it.
  StageBytes huge;
  std::string bytes = huge.Body();
  // The field count, the settings, the empty text, the ranking list and the removal rules.
  const size_t blockCount = 4 + 416 + 4 + 4 + 4 + 5 * 4 + 5 * 40;
  ASSERT_EQ(I32At(bytes, blockCount), 0);
  // Sets a count of 268,435,456 entries, far beyond what the remaining bytes could describe; the
  // load fails and the block palette is left with at most its two entries.
  const int32_t many = 0x10000000;
  std::memcpy(&bytes[blockCount], &many, 4);
  cStage s;
  EXPECT_EQ(Load(s, 790, bytes), -1);
  EXPECT_LE(s.m_vBlock.size(), 2u);
}

// Placed blocks hold as many inheritance flags as their file says, whatever the number and the
// values: a list held in the entry (up to 16), one beyond it, and none at all.
TEST_F(StageTest, PlacedBlocksKeepTheFlagCountsOfTheirFile) {
  const std::vector<std::vector<uint8_t>> counts = {
      {},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
      {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200},
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
      std::vector<uint8_t>(40, 0xAB),
  };
  StageBytes b;
  // Stores the correct end mark so that the file comparison below covers a complete, valid file.
  b.trailer = STAGE_TRAILER;
  for (size_t i = 0; i < counts.size(); ++i) {
    BlockBytes block;
    block.graphic = static_cast<uint16_t>(10 + i);
    block.name = "b" + std::to_string(i);
    block.headA = static_cast<uint16_t>(i);
    block.headB = static_cast<uint16_t>(100 + i);
    block.flags = counts[i];
    b.placedBlocks.push_back(block.Body());
  }
  const std::string file = b.File();
  cStage s;
  ASSERT_EQ(LoadBytes(s, b), 0);
  ASSERT_EQ(s.m_vPlacedBlock.size(), counts.size());
  for (size_t i = 0; i < counts.size(); ++i) {
    const cBlockData& e = s.m_vPlacedBlock[i];
    EXPECT_EQ(std::vector<uint8_t>(e.m_vInheritFlags.begin(), e.m_vInheritFlags.end()), counts[i]) << i;
    EXPECT_EQ(e.m_wGraphic, 10 + i);
    EXPECT_EQ(e.m_strName, "b" + std::to_string(i));
    EXPECT_EQ(e.m_wHeadA, i);
    EXPECT_EQ(e.m_wHeadB, 100 + i);
    // Each of these blocks has a non-zero graphic, so each keeps collision 1, unlike the
    // graphic-less default entry.
    EXPECT_EQ(e.m_byHit, 1);
    EXPECT_EQ(e.m_cExemptLayer, -1);
  }
  // Written back, the file is the same from the placed blocks to its end (the palettes before
  // them are written as two entries each where the file holds none).
  const size_t placedAt = 4 + 4 + 416 + 4 + 4 + 4 + 5 * 4 + 5 * 40 + 3 * 4;
  // In the file the placed list begins at 668, which is 4 more than in the body because of the
  // version field.
  ASSERT_EQ(I32At(file, placedAt), static_cast<int32_t>(counts.size()));
  const std::string tail = file.substr(placedAt);
  const std::string saved = SaveBytes(s);
  ASSERT_GE(saved.size(), tail.size());
  // The saved file is longer at the front, where each empty palette is written as two entries, so
  // only its tail of the same length is compared.
  EXPECT_EQ(Hex(saved.substr(saved.size() - tail.size())), Hex(tail));
}

// A flag count beyond the end of the file fails the stream: that entry keeps the flags of a new
// entry and the values read before the count, the entries after it are new ones.
TEST_F(StageTest, AFlagCountBeyondTheFileLeavesTheEntryItsNewFlags) {
  StageBytes b;
  BlockBytes first;
  first.graphic = 3;
  first.flags = {1, 0, 1};
  BlockBytes cut;
  cut.graphic = 4;
  cut.name = "cut";
  cut.headA = 7;
  cut.headB = 8;
  cut.flags.clear();
  b.placedBlocks = {first.Body(), cut.Body()};
  std::string body = b.Body();
  // The second entry's flag count (0, the last four bytes but its condition count) becomes 1,000,
  // with 200 bytes of the file left after it; the placed list says three entries.
  const size_t placedAt = 4 + 416 + 4 + 4 + 4 + 5 * 4 + 5 * 40 + 3 * 4;
  ASSERT_EQ(I32At(body, placedAt), 2);
  // Skips the list count, a four-byte prefix and the body of the first entry, then a prefix and
  // the body of the cut entry, and steps back 8 bytes over its flag count and condition count.
  const size_t countAt = placedAt + 4 + 4 + first.Body().size() + 4 + cut.Body().size() - 8;
  ASSERT_EQ(I32At(body, countAt), 0);
  // Drops the condition count and everything after it, the trailer included, then appends a flag
  // count of 1,000 with only 200 bytes behind it.
  body.resize(countAt);
  body += ByteWriter().U32(1000).str() + std::string(200, '\x07');
  const int32_t three = 3;
  // The list now claims three entries, so the reader still makes a third entry after the stream
  // fails; it is checked below as a new entry.
  std::memcpy(&body[placedAt], &three, 4);
  cStage s;
  EXPECT_EQ(Load(s, 790, body), -1);
  ASSERT_EQ(s.m_vPlacedBlock.size(), 3u);
  const cBlockData& a = s.m_vPlacedBlock[0];
  EXPECT_EQ(std::vector<uint8_t>(a.m_vInheritFlags.begin(), a.m_vInheritFlags.end()), std::vector<uint8_t>({1, 0, 1}));
  EXPECT_EQ(a.m_wGraphic, 3);
  const cBlockData& c = s.m_vPlacedBlock[1];
  // The values read before the count (graphic, name, heads) are kept, but the flags stay at the
  // eleven zeros of a new entry instead of any of the 200 bytes.
  EXPECT_EQ(std::vector<uint8_t>(c.m_vInheritFlags.begin(), c.m_vInheritFlags.end()), std::vector<uint8_t>(11, 0));
  EXPECT_EQ(c.m_wGraphic, 4);
  EXPECT_EQ(c.m_strName, "cut");
  EXPECT_EQ(c.m_wHeadA, 7);
  EXPECT_EQ(c.m_wHeadB, 8);
  EXPECT_EQ(c.m_byHit, 1);
  // A new entry, checked when the stage is put right: no graphic, so no collision.
  const cBlockData& n = s.m_vPlacedBlock[2];
  EXPECT_EQ(std::vector<uint8_t>(n.m_vInheritFlags.begin(), n.m_vInheritFlags.end()), std::vector<uint8_t>(11, 0));
  EXPECT_EQ(n.m_wGraphic, 0);
  EXPECT_EQ(n.m_byHit, 0);
  EXPECT_EQ(n.m_cExemptLayer, -1);
  EXPECT_EQ(n.m_strName, "");
  EXPECT_EQ(n.m_wHeadA, 0);
}

}  // namespace
