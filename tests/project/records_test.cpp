// The records of the game database: layouts, defaults and the repairs of old files. And every
// record kind of the definitions and the project: the members it registers lie at fixed places.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db_bytes.h"
#include "defs/anime.h"
#include "defs/block_data.h"
#include "defs/chara_data.h"
#include "defs/cond.h"
#include "defs/defs_fixture.h"
#include "defs/ed_move.h"
#include "defs/ed_shot.h"
#include "defs/flow.h"
#include "defs/flow_cmd.h"
#include "defs/item_data.h"
#include "project/anime_set.h"
#include "project/bmp_chara_exc.h"
#include "project/cmd_item.h"
#include "project/common_palette.h"
#include "project/database.h"
#include "project/effect_data.h"
#include "project/effect_kind_data.h"
#include "project/file_entry_data.h"
#include "project/option_data.h"
#include "project/replay.h"
#include "project/save_data.h"
#include "project/stage.h"
#include "project/stage_records.h"
#include "project/sword_type.h"
#include "project/system_data.h"
#include "project/world_map.h"
#include "support/bytes.h"

namespace {

// The fixture of DefsTest, with nothing added.
class DbRecordTest : public DefsTest {};

TEST_F(DbRecordTest, AnimationSetDefaultsAndLayout) {
  cAnimeSet set;
  EXPECT_EQ(set.m_nInvinciblePattern, 4);
  EXPECT_EQ(set.m_nBlockPattern, 8);
  EXPECT_EQ(set.m_nFlyPattern, 0);
  // The four default animation names, in the order a new set holds them.
  const char* names[] = {"立ち", "立ち移動", "飛行", "飛行移動"};
  ASSERT_EQ(set.m_vAnimation.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(set.m_vAnimation[i].m_strName, names[i]);
    ASSERT_EQ(set.m_vAnimation[i].m_vFrame.size(), 1u);
    EXPECT_EQ(set.m_vAnimation[i].m_vFrame[0].m_nTime, 1);
  }

  // The set is changed, shrunk to two animations and given a pattern, so that each change can be
  // seen in the saved bytes.
  set.m_nFlyPattern = 12;
  set.m_strName = "hero";
  set.m_vAnimation.resize(2);
  set.m_vAnimation[1].m_vFrame[0].m_nPattern = 3;
  // The body holds the invincible, block and fly patterns followed by the name; each animation is
  // written as its name and frames, and a frame as pattern, time and a third value, so the second
  // animation's pattern 3 becomes {3, 1, 0}.
  const std::string expected = Body({4, 8, 12}, {"hero"}) +
                               List({AnimeBody(names[0], {{0, 1, 0}}), AnimeBody(names[1], {{3, 1, 0}})});
  EXPECT_EQ(Hex(Save(set)), Hex(expected));

  // SetDefault brings the list back to four and renames them; stored frames stay.
  set.SetDefault();
  EXPECT_EQ(set.m_nFlyPattern, 0);
  EXPECT_TRUE(set.m_strName.empty());
  ASSERT_EQ(set.m_vAnimation.size(), 4u);
  EXPECT_EQ(set.m_vAnimation[1].m_vFrame[0].m_nPattern, 3);
  EXPECT_EQ(set.m_vAnimation[3].m_strName, names[3]);
}

TEST_F(DbRecordTest, AnimationSetsOfOldVersions) {
  struct Case {
    int version;
    std::vector<int32_t> fields;
    int fly;
    std::vector<std::string> names;
  } cases[] = {
      // Before 119 there is no fly pattern; before 128 the list is repaired to four.
      {118, {5, 9}, 0, {"s", "w", "飛行", "飛行移動"}},
      {119, {5, 9, 3}, 3, {"s", "w", "飛行", "飛行移動"}},
      {128, {5, 9, 3}, 3, {"s", "w"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    cAnimeSet set;
    // Preset to 0 so that the value seen at version 118 can only come from the file not holding
    // the field.
    set.m_nFlyPattern = 0;
    // The first animation has one frame of pattern 1 and time 2; the second has no frames at all.
    const std::string body = Body(c.fields, {"old"}) + List({AnimeBody("s", {{1, 2, 0}}), AnimeBody("w", {})});
    EXPECT_EQ(Load(set, c.version, body), 0);
    EXPECT_EQ(set.m_nInvinciblePattern, 5);
    EXPECT_EQ(set.m_nBlockPattern, 9);
    EXPECT_EQ(set.m_nFlyPattern, c.fly);
    EXPECT_EQ(set.m_strName, "old");
    // At 118 and 119 the two loaded animations are padded to four, the added two taking the
    // default names; at 128 the list keeps its two.
    ASSERT_EQ(set.m_vAnimation.size(), c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(set.m_vAnimation[i].m_strName, c.names[i]) << i;
    // The repair neither adds nor drops frames of the loaded animations: "w" stays without any.
    EXPECT_EQ(set.m_vAnimation[0].m_vFrame.size(), 1u);
    EXPECT_TRUE(set.m_vAnimation[1].m_vFrame.empty());
  }
}

TEST_F(DbRecordTest, CharacterSheetsOfEveryVersion) {
  struct Case {
    int version;
    std::vector<int32_t> fields;
    int spare, large, units;
  } cases[] = {
      {151, {}, 0, 0, 2},
      {152, {7}, 0, 0, 2},  // the spare value of files older than 153 is cleared
      {153, {7}, 7, 0, 2},
      {171, {7}, 7, 0, 2},
      {172, {7, 1, 4}, 7, 1, 4},
  };
  // Before 172 the large-cell flag and the cell units are not in the file, so they keep the
  // defaults 0 and 2; from 172 all three values are read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    cBmpCharaExc bmp;
    EXPECT_EQ(Load(bmp, c.version, Body(c.fields, {"sheet", "bmp\\a.bmp"})), 0);
    EXPECT_EQ(bmp.m_nSpare, c.spare);
    EXPECT_EQ(bmp.m_bLargeCell, c.large);
    EXPECT_EQ(bmp.m_nCellUnits, c.units);
    EXPECT_EQ(bmp.m_strName, "sheet");
    EXPECT_EQ(bmp.m_strFile, "bmp\\a.bmp");
  }
  cBmpCharaExc bmp;
  bmp.m_nSpare = 1, bmp.m_bLargeCell = 1, bmp.m_nCellUnits = 3;
  // Saved as the spare, the large flag and the units, then the name and the file, both empty here.
  EXPECT_EQ(Hex(Save(bmp)), Hex(Body({1, 1, 3}, {"", ""})));
}

// Without large cells the case gives a 32-wide cell and 16 per row; with them the size is 32 times
// the units and a row holds 512 divided by the size, so 3 units give 96 and 512 / 96 gives 5;
// units of 0 or -5 act as 1, and 17 or INT_MAX as 16.
TEST_F(DbRecordTest, CharacterSheetCells) {
  struct Case {
    int large, units, size, perRow;
  } cases[] = {
      {0, 4, 32, 16}, {1, 1, 32, 16}, {1, 2, 64, 8}, {1, 3, 96, 5}, {1, 16, 512, 1},
      // Stored values the lookup cannot divide by are used as the nearest usable ones.
      {1, 0, 32, 16}, {1, -5, 32, 16}, {1, 17, 512, 1}, {1, INT_MAX, 512, 1},
  };
  for (const Case& c : cases) {
    cBmpCharaExc bmp;
    bmp.m_bLargeCell = c.large;
    bmp.m_nCellUnits = c.units;
    EXPECT_EQ(bmp.CellSize(), c.size) << c.large << " " << c.units;
    EXPECT_EQ(bmp.CellsPerRow(), c.perRow) << c.large << " " << c.units;
  }
}

TEST_F(DbRecordTest, SwordTypeDefaultAndLayout) {
  cSwordType sword;
  // A new sword type starts with one frame that mirrors in X and lasts one frame.
  ASSERT_EQ(sword.m_vSwing.size(), 1u);
  EXPECT_EQ(sword.m_vSwing[0].m_bMirrorX, 1);
  EXPECT_EQ(sword.m_vSwing[0].m_nTime, 1);
  sword.m_nSpare = 2;
  sword.m_strFileRight = "r.bmp";
  cSwordTypeSub frame;
  frame.m_nOffsetX = -3, frame.m_bMirrorY = 1, frame.m_nPlace = 2, frame.m_nWidth = 40, frame.m_nTime = 5;
  sword.m_vSwing.push_back(frame);
  // The head is the spare and three strings, the right-hand file last; a frame is ten integers: X
  // and Y offsets, X and Y mirror flags, the place, two more values, the width, the height and the
  // time.
  const std::string expected = Body({2}, {"", "", "r.bmp"}) +
                               List({Body({0, 0, 1, 0, 0, 0, 0, 0, 0, 1}, {}), Body({-3, 0, 1, 1, 2, 0, 0, 40, 0, 5}, {})});
  EXPECT_EQ(Hex(Save(sword)), Hex(expected));
  cSwordType back;
  // The bytes load at version 790 and save back unchanged.
  EXPECT_EQ(Load(back, 790, expected), 0);
  EXPECT_EQ(Hex(Save(back)), Hex(expected));
}

TEST_F(DbRecordTest, SwordTypesOfOldVersions) {
  struct Case {
    int version;
    std::vector<int32_t> fields;
    std::vector<int32_t> frame;
    int spare, mirrorX, mirrorY;
  } cases[] = {
      // Before 138 a frame has no mirror flags: X mirrors, Y does not.
      {137, {}, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 1, 0},
      {138, {}, {1, 2, 0, 1, 3, 4, 5, 6, 7, 8}, 0, 0, 1},
      // The spare value is stored from 151.
      {150, {}, {1, 2, 0, 1, 3, 4, 5, 6, 7, 8}, 0, 0, 1},
      {151, {9}, {1, 2, 0, 1, 3, 4, 5, 6, 7, 8}, 0, 0, 1},
      {152, {9}, {1, 2, 0, 1, 3, 4, 5, 6, 7, 8}, 0, 0, 1},
      {153, {9}, {1, 2, 0, 1, 3, 4, 5, 6, 7, 8}, 9, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    cSwordType sword;
    // The default frame is removed, so the one frame counted after the load is the frame read from
    // the file.
    sword.m_vSwing.clear();
    EXPECT_EQ(Load(sword, c.version, Body(c.fields, {"s", "l", "r"}) + List({Body(c.frame, {})})), 0);
    // Files of 151 and 152 hold the spare but have it cleared on load; only from 153 does the 9
    // remain.
    EXPECT_EQ(sword.m_nSpare, c.spare);
    EXPECT_EQ(sword.m_strFileLeft, "l");
    ASSERT_EQ(sword.m_vSwing.size(), 1u);
    const cSwordTypeSub& f = sword.m_vSwing[0];
    EXPECT_EQ(f.m_nOffsetX, 1);
    EXPECT_EQ(f.m_nOffsetY, 2);
    EXPECT_EQ(f.m_bMirrorX, c.mirrorX);
    EXPECT_EQ(f.m_bMirrorY, c.mirrorY);
    EXPECT_EQ(f.m_nPlace, 3);
    // With the mirror flags the height is the ninth integer and the time the tenth; the old
    // eight-integer frame puts them seventh and eighth.
    EXPECT_EQ(f.m_nHeight, 7);
    EXPECT_EQ(f.m_nTime, 8);
  }

  // A sword type stored without frames stays without frames.
  cSwordType empty;
  EXPECT_EQ(Load(empty, 790, Body({0}, {"", "", ""}) + List({})), 0);
  EXPECT_TRUE(empty.m_vSwing.empty());
}

TEST_F(DbRecordTest, EffectDefaultsAndVersions) {
  cEffectData effect;
  EXPECT_EQ(effect.m_nWidth, 32);
  EXPECT_EQ(effect.m_nHeight, 32);
  ASSERT_EQ(effect.m_vFrame.size(), 1u);
  EXPECT_EQ(effect.m_vFrame[0].m_nPattern, 0);
  EXPECT_EQ(effect.m_vFrame[0].m_nTime, 1);
  effect.m_bScaleWithHit = 1;
  effect.m_strFile = "fx.bmp";
  // Saved as spare 0, width 32, height 32 and the scale flag 1, then name and file, then the
  // single frame as pattern 0 and time 1.
  EXPECT_EQ(Hex(Save(effect)), Hex(Body({0, 32, 32, 1}, {"", "fx.bmp"}) + List({Body({0, 1}, {})})));

  struct Case {
    int version;
    std::vector<int32_t> fields;
    int spare;
  } cases[] = {
      // The spare value is stored from 151, and kept from 153.
      {150, {16, 24, 1}, 0},
      {151, {5, 16, 24, 1}, 0},
      {152, {5, 16, 24, 1}, 0},
      {153, {5, 16, 24, 1}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    cEffectData e;
    // Both frames in the file must be loaded, the second with pattern 4.
    EXPECT_EQ(Load(e, c.version, Body(c.fields, {"hit", "hit.bmp"}) + List({Body({3, 2}, {}), Body({4, 1}, {})})), 0);
    EXPECT_EQ(e.m_nSpare, c.spare);
    EXPECT_EQ(e.m_nWidth, 16);
    EXPECT_EQ(e.m_nHeight, 24);
    EXPECT_EQ(e.m_bScaleWithHit, 1);
    ASSERT_EQ(e.m_vFrame.size(), 2u);
    EXPECT_EQ(e.m_vFrame[1].m_nPattern, 4);
  }

  cEffectData empty;
  EXPECT_EQ(Load(empty, 790, Body({0, 32, 32, 0}, {"", ""}) + List({})), 0);
  EXPECT_TRUE(empty.m_vFrame.empty());
}

TEST_F(DbRecordTest, EffectKindsOfOldVersionsAndOutsideTheirTables) {
  struct Case {
    bool chara;
    int version, kind;
    std::vector<int32_t> params;
    int kindAfter;
    std::vector<int32_t> paramsAfter;
  } cases[] = {
      // Up to 510 the parameter added later gets its default.
      {true, 510, 4, {10, 0, 32, 4, 0}, 4, {10, 0, 32, 4, 2}},
      {true, 511, 4, {10, 0, 32, 4, 0}, 4, {10, 0, 32, 4, 0}},
      {true, 300, 5, {1, 2, 3, 4, 5}, 5, {1, 2, 3, 4, 2}},
      {true, 510, 10, {1, 2, 3, 4, 5}, 10, {1, 2, 3, 2, 5}},
      {true, 510, 6, {1, 2, 3, 4, 5}, 6, {1, 2, 3, 4, 5}},
      {false, 300, 10, {1, 2, 3, 4, 5}, 10, {1, 2, 3, 8, 5}},
      {false, 300, 4, {1, 2, 3, 4, 5}, 4, {1, 2, 3, 4, 5}},
      {false, 510, 6, {1, 2, 3, 4, 5}, 6, {1, 2, 3, 4, 8}},
      {false, 510, 7, {1, 2, 3, 4, 5}, 7, {1, 2, 3, 4, 10}},
      {false, 511, 7, {1, 2, 3, 4, 5}, 7, {1, 2, 3, 4, 5}},
      // Kinds outside the handler tables act as no effect.
      {true, 790, 16, {1, 2, 3, 4, 5}, 16, {1, 2, 3, 4, 5}},
      {true, 790, 17, {1, 2, 3, 4, 5}, 0, {1, 2, 3, 4, 5}},
      {true, 790, -1, {1, 2, 3, 4, 5}, 0, {1, 2, 3, 4, 5}},
      {false, 790, 13, {1, 2, 3, 4, 5}, 13, {1, 2, 3, 4, 5}},
      {false, 790, 14, {1, 2, 3, 4, 5}, 0, {1, 2, 3, 4, 5}},
  };
  // Which parameter a version repair replaces, and with what, depends on the side and the kind: a
  // character kind 4 at 510 gets 2 in its fifth parameter, a screen kind 10 at 300 gets 8 in its
  // fourth, and the cases at 511 keep theirs; a character kind of 17 or -1, or a screen kind of
  // 14, is set to 0, while 16 and 13 are kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.chara ? "chara" : "screen") << " v" << c.version << " kind " << c.kind);
    const std::string body = KindBody(c.kind, c.params, "fx");
    // Only the log written by this load is searched, from the size it had before the load.
    const size_t logBefore = env.ReportText().size();
    cCharaEffectData chara;
    cScrEffectData scr;
    // rec views whichever of the two records this case loads, so the checks that follow need not
    // know its side.
    cEffectKindData& rec = c.chara ? static_cast<cEffectKindData&>(chara) : scr;
    EXPECT_EQ(c.chara ? Load(chara, c.version, body) : Load(scr, c.version, body), 0);
    EXPECT_EQ(rec.m_nKind, c.kindAfter);
    EXPECT_EQ(std::vector<int32_t>(rec.m_nParam, rec.m_nParam + 5), c.paramsAfter);
    EXPECT_EQ(rec.m_strName, "fx");
    const bool logged =
        env.ReportText().find(" is out of range and was set to 0", logBefore) != std::string::npos;
    // The out-of-range message appears exactly when the kind was changed; a parameter repair
    // writes none.
    EXPECT_EQ(logged, c.kindAfter != c.kind);
  }
  // A new screen effect starts at kind 1 and saves as that kind, five zero parameters and an empty
  // name.
  cScrEffectData fresh;
  EXPECT_EQ(fresh.m_nKind, 1);
  EXPECT_EQ(Hex(Save(fresh)), Hex(KindBody(1, {0, 0, 0, 0, 0}, "")));
}

// The three records share one layout: a spare value and two strings, the name and the file.
TEST_F(DbRecordTest, PictureMusicAndSoundVersions) {
  struct Case {
    int version;
    std::vector<int32_t> fields;
    int spare;
  } cases[] = {{150, {}, 0}, {151, {6}, 0}, {152, {6}, 0}, {153, {6}, 6}};
  // The lambda takes the record by value and loads each case into a further copy, so no case sees
  // another's values; the record itself is then changed to check its saved bytes.
  auto check = [&](auto record, const char* what) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << what << " v" << c.version);
      auto rec = record;
      EXPECT_EQ(Load(rec, c.version, Body(c.fields, {"name", "file.mid"})), 0);
      EXPECT_EQ(rec.m_nSpare, c.spare);
      EXPECT_EQ(rec.m_strName, "name");
      EXPECT_EQ(rec.m_strFile, "file.mid");
    }
    record.m_nSpare = 3;
    record.m_strFile = "f";
    EXPECT_EQ(Hex(Save(record)), Hex(Body({3}, {"", "f"}))) << what;
  };
  check(cPictureData(), "picture");
  check(cBgmData(), "music");
  check(cSoundData(), "sound");
}

// Every kind, at every data version a file may hold: a new record and one whose registered
// fields and strings all hold other values register exactly the members of the kind's shared
// layout. A registration of storage outside the record (a list's elements, another record's
// member) or one that depends on the record's values would differ between the two.
template <class T>
void ExpectMembersAtFixedPlaces(const char* kind) {
  SCOPED_TRACE(kind);
  auto fresh = std::make_unique<T>();
  auto other = std::make_unique<T>();
  int failures = 0;
  // The loop stops after three failing versions, so a broken kind does not repeat its failure once
  // per version.
  for (int v = 0; v <= DATA_VERSION && failures < 3; ++v) {
    // Register builds the layout for version v, and the fields are overwritten through that
    // layout.
    other->Register(v);
    const cRecordLayout& layout = other->GetLayout();
    // Layout offsets count from the cSaveRecord base of the object, so the base pointer is taken
    // after that cast.
    char* base = reinterpret_cast<char*>(static_cast<cSaveRecord*>(other.get()));
    // Every byte of every registered field becomes 1: nCount elements of nSize bytes each.
    for (const cLayoutField& f : layout.vField) std::memset(base + f.nOffset, 1, static_cast<size_t>(f.nCount) * f.nSize);
    // Each registered string, found through its offset, gets a value that differs from a new
    // record's.
    for (int32_t s : layout.vString) *reinterpret_cast<std::string*>(base + s) = "other";
    // Both the new and the changed record must register as the kind's shared layout; a
    // registration that moved with the values would fail for the changed one.
    const bool same = fresh->RegistersAsItsKind(v) && other->RegistersAsItsKind(v);
    EXPECT_TRUE(same) << "data version " << v;
    failures += !same;
  }
}

// Each kind below is checked at every data version from 0 to DATA_VERSION.
TEST(RecordKinds, EveryKindRegistersMembersAtFixedPlaces) {
  ExpectMembersAtFixedPlaces<cAnimeFrame>("cAnimeFrame");
  ExpectMembersAtFixedPlaces<cAnime>("cAnime");
  ExpectMembersAtFixedPlaces<cCond>("cCond");
  ExpectMembersAtFixedPlaces<cCondList>("cCondList");
  ExpectMembersAtFixedPlaces<cEdMove>("cEdMove");
  ExpectMembersAtFixedPlaces<cEdShot>("cEdShot");
  ExpectMembersAtFixedPlaces<cKeyList>("cKeyList");
  ExpectMembersAtFixedPlaces<cFlow>("cFlow");
  ExpectMembersAtFixedPlaces<cFlowCmd>("cFlowCmd");
  ExpectMembersAtFixedPlaces<cBlockData>("cBlockData");
  ExpectMembersAtFixedPlaces<MapChip>("MapChip");
  ExpectMembersAtFixedPlaces<cItemData>("cItemData");
  ExpectMembersAtFixedPlaces<cCharaData>("cCharaData");
  ExpectMembersAtFixedPlaces<cAnimeSet>("cAnimeSet");
  ExpectMembersAtFixedPlaces<cBmpCharaExc>("cBmpCharaExc");
  ExpectMembersAtFixedPlaces<cCmdItem>("cCmdItem");
  ExpectMembersAtFixedPlaces<cCommonPalette>("cCommonPalette");
  ExpectMembersAtFixedPlaces<cDatabase>("cDatabase");
  ExpectMembersAtFixedPlaces<cEffectFrame>("cEffectFrame");
  ExpectMembersAtFixedPlaces<cEffectData>("cEffectData");
  ExpectMembersAtFixedPlaces<cCharaEffectData>("cCharaEffectData");
  ExpectMembersAtFixedPlaces<cScrEffectData>("cScrEffectData");
  ExpectMembersAtFixedPlaces<cPictureData>("cPictureData");
  ExpectMembersAtFixedPlaces<cBgmData>("cBgmData");
  ExpectMembersAtFixedPlaces<cSoundData>("cSoundData");
  ExpectMembersAtFixedPlaces<cOptionData>("cOptionData");
  ExpectMembersAtFixedPlaces<cReplay>("cReplay");
  ExpectMembersAtFixedPlaces<cCarryOver>("cCarryOver");
  ExpectMembersAtFixedPlaces<cClearEntry>("cClearEntry");
  ExpectMembersAtFixedPlaces<cIntPair>("cIntPair");
  ExpectMembersAtFixedPlaces<SaveSlotInfo>("SaveSlotInfo");
  ExpectMembersAtFixedPlaces<cSaveData>("cSaveData");
  ExpectMembersAtFixedPlaces<cStage>("cStage");
  ExpectMembersAtFixedPlaces<cRemovalRule>("cRemovalRule");
  ExpectMembersAtFixedPlaces<cBgData>("cBgData");
  ExpectMembersAtFixedPlaces<cStrData>("cStrData");
  ExpectMembersAtFixedPlaces<cSwordTypeSub>("cSwordTypeSub");
  ExpectMembersAtFixedPlaces<cSwordType>("cSwordType");
  ExpectMembersAtFixedPlaces<DisplayItem>("DisplayItem");
  ExpectMembersAtFixedPlaces<RankingEntry>("RankingEntry");
  ExpectMembersAtFixedPlaces<IniKeyEntry>("IniKeyEntry");
  ExpectMembersAtFixedPlaces<cSystemData>("cSystemData");
  ExpectMembersAtFixedPlaces<cWorldTerrain>("cWorldTerrain");
  ExpectMembersAtFixedPlaces<cWorldStage>("cWorldStage");
  ExpectMembersAtFixedPlaces<cWorldNode>("cWorldNode");
  ExpectMembersAtFixedPlaces<cWorldMap>("cWorldMap");
}

}  // namespace
