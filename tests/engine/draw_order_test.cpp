// The order in which the stage's frame draws its objects: the hero, the items, the characters
// and the shots overlap on one spot, and the object whose pixel shows there is the one drawn
// last: in that order in a single pass with the drawing layers off, and pass by pass (layer 0
// first) with them on. DirectDraw at 8 bits: the pixels are palette numbers. Under Direct3D,
// where the characters drawn by blits alone are batched, each character still shows over the
// ones drawn before it, and a character whose effect draws through the effect work surface shows
// its own picture though the next such character draws through the same surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "draw_fixture.h"
#include "engine/chara_anim.h"
#include "engine/item.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/stage_chara.h"
#include "engine/stage_draw.h"
#include "fixture/fixture.h"
#include "play_kit.h"
#include "project/database.h"
#include "project/system_data.h"

namespace {

// The colours of the four kinds of object.
constexpr int kHero = 2;
constexpr int kItem = 3;
constexpr int kChara = 4;
constexpr int kShot = 5;
constexpr int kAbsent = -1;

class DrawOrderTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    savedDb_ = g_Database;
    ASSERT_TRUE(Init(0, 8, 0));
    // Character sheet 0 and its mirrored copy: graphic 0 (the hero) in row 0, graphic 1 (the
    // character) in row 1; item graphic 0 and shot graphic 0 on their sheets.
    for (int n : {4, 5, 22, 23}) {
      Make(n);
      DDFillRect(&g_SystemImage[n], 0, 0, 32, 32, kHero);
      DDFillRect(&g_SystemImage[n], 0, 32, 32, 32, kChara);
    }
    for (int n : {40, 41}) {
      Make(n);
      DDFillRect(&g_SystemImage[n], 0, 0, 32, 32, kItem);
    }
    Make(IMAGE_SHOT);
    DDFillRect(&g_SystemImage[IMAGE_SHOT], 0, 0, 16, 16, kShot);
    SelectEffectSurfaces();
  }
  void TearDown() override {
    for (int i = 0; i < DD_SYSTEM_IMAGE_COUNT; ++i) {
      DDReleaseSurface(&g_SystemImage[i]);
      g_SystemImage[i] = DDSURFACEDATA();
    }
    g_lpZoomMarkSurface = g_lpCharaWorkSurface = g_lpCharaWorkSurface2 = nullptr;
    g_Database = savedDb_;
    DrawTest::TearDown();
  }
  void Make(int n) {
    ASSERT_TRUE(DDCreateSurface(&g_SystemImage[n], 256, 256, 1, 1, DTMEMORYTYPE_SYSTEM, 0, 0));
    DDClearSurface(&g_SystemImage[n], 0);
  }

  // One frame with the objects given by their drawing layers (kAbsent: not there); the hero,
  // the item and the character on cell (3, 3), the shot at its top-left corner. Returns the
  // colour at the spot all of them cover.
  int Frame(int layered, int heroZ, int itemZ, int charaZ, int shotLayer) {
    cStage stage = fixture::Stage(40, 30);
    stage.m_bDrawByPriority = layered;
    playkit::PlayWorld world(stage);
    cCharaData heroDef = fixture::Hero(0);
    heroDef.m_byZ = static_cast<uint8_t>(heroZ < 0 ? 0 : heroZ);
    cPlayer& hero = world.AddHero(heroDef, 3, 3);
    if (heroZ < 0) hero.m_Data.m_bTransparent = 1;
    if (itemZ >= 0) {
      cItem& item = world.AddItem(fixture::Item(0), 3, 3);
      item.m_Data.m_byZ = static_cast<uint8_t>(itemZ);
    }
    if (charaZ >= 0) {
      cCharaData def = fixture::Chara(1);
      def.m_byZ = static_cast<uint8_t>(charaZ);
      world.AddChara(def, 3, 3).m_bOnScreen = 1;
    }
    if (shotLayer >= 0) {
      cShot s;
      s.m_nLayer = shotLayer;
      s.m_nGraphic = 0;
      s.m_nWidth = s.m_nHeight = s.m_nGraphicW = s.m_nGraphicH = s.m_nBaseGraphicW = s.m_nBaseGraphicH = 16;
      s.m_dX = hero.m_dX - hero.m_nGraphicX;
      s.m_dY = hero.m_dY - hero.m_nGraphicY;
      s.m_dFarX = s.m_dX + 15;
      s.m_dFarY = s.m_dY + 15;
      s.m_bOnScreen = 1;
      CloneShot(world.scene.Objects(), s);
    }
    DDClearSurface(&BackBuffer, 1);
    world.scene.Draw(1, 1, 0, 0);
    hero.CalcScreenRect();
    const int colour =
        static_cast<int>(SurfacePixel(BackBuffer.lpDDObj->lpSurface, hero.m_rcScreen.left + 4, hero.m_rcScreen.top + 4));
    return colour;
  }

  cDatabase savedDb_;
};

TEST_F(DrawOrderTest, TheLastDrawnObjectShowsWhereTheyOverlap) {
  const struct {
    const char* name;
    int layered, hero, item, chara, shot, shown;
  } cases[] = {
      // Layers off: one pass, hero, items, characters, shots; each layer number is ignored.
      {"off: all", 0, 7, 6, 5, 0, kShot},
      {"off: no shot", 0, 7, 6, 5, kAbsent, kChara},
      {"off: hero and item", 0, 7, 6, kAbsent, kAbsent, kItem},
      {"off: hero alone", 0, 0, kAbsent, kAbsent, kAbsent, kHero},
      // Layers on: pass i draws the objects of layer i, later passes over earlier ones.
      {"on: hero on 3 over layers 0..2", 1, 3, 2, 1, 0, kHero},
      {"on: item highest", 1, 0, 3, 2, 1, kItem},
      {"on: character highest", 1, 1, 0, 3, 2, kChara},
      {"on: shot list 7 highest", 1, 0, 1, 2, 7, kShot},
      {"on: hero on 7 over a shot on 6", 1, 7, kAbsent, kAbsent, 6, kHero},
      // Within one layer the single pass's order holds.
      {"on: all on 4", 1, 4, 4, 4, 4, kShot},
      {"on: hero, item, character on 5", 1, 5, 5, 5, kAbsent, kChara},
      {"on: hero and item on 2", 1, 2, 2, kAbsent, kAbsent, kItem},
  };
  for (const auto& c : cases) EXPECT_EQ(Frame(c.layered, c.hero, c.item, c.chara, c.shot), c.shown) << c.name;
}

// Direct3D at 32 bits, the character sheets textures that blits draw as quads; the effect work
// surfaces as the system image table makes them.
class BatchedCharaTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    savedDb_ = g_Database;
    savedSystem_ = g_SystemData;
    g_SystemData.m_vDisplayItems.resize(5);
    table[67] = Entry("E", 1, 0, 0, 0, 0, 0, 0, 0, 640, 480);
    table[68] = Entry("E", 1, 1, 0, 1, 0, 0, 0, 0, 640, 480);
    table[69] = Entry("E", 1, 0, 2, 0, 0, 0, 0, 0, 1024, 1024);
    table[70] = Entry("E", 1, 1, 1, 0, 0, 0, 0, 0, 1024, 1024);
    ASSERT_TRUE(Init(1, 32, 1));
    g_SystemImage[68].lpSubstitute = &g_SystemImage[67];
    DDSetTransmit(255, 0, 255);
    const int work[] = {67, 68, 69, 70};
    ASSERT_TRUE(DDLoadSystemBitmaps(g_SystemImage, work, 4));
    // Sheet 0 as drawn, mirrored and their second variants: graphic g in row g, one colour a row.
    for (int n : {4, 5, 22, 23}) {
      ASSERT_TRUE(DDCreateSurface(&g_SystemImage[n], 256, 256, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
      ASSERT_TRUE(g_SystemImage[n].lpDT->bRenderTarget);
      DDFillRectD3D(&g_SystemImage[n], 0, 0, 256, 256, 0);
      for (int g = 1; g < static_cast<int>(std::size(kRow)); ++g)
        DDFillRectD3D(&g_SystemImage[n], 0, 32 * g, 256, 32, 0xFF000000u | kRow[g]);
    }
    SelectEffectSurfaces();
  }
  void TearDown() override {
    for (DDSURFACEDATA& sd : g_SystemImage) {
      DDReleaseSurface(&sd);
      sd = DDSURFACEDATA();
    }
    g_lpZoomMarkSurface = g_lpCharaWorkSurface = g_lpCharaWorkSurface2 = nullptr;
    g_Database = savedDb_;
    g_SystemData = savedSystem_;
    DrawTest::TearDown();
  }
  static constexpr uint32_t kRow[] = {0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};

  cDatabase savedDb_;
  cSystemData savedSystem_;
};

TEST_F(BatchedCharaTest, EachCharacterShowsOverTheOnesBeforeAndEffectsShowTheirOwnPicture) {
  playkit::PlayWorld world(fixture::Stage(40, 30));
  cPlayer& hero = world.AddHero(fixture::Hero(0), 1, 10);
  hero.m_Data.m_bTransparent = 1;
  // In drawing order: A (mosaic), B plain over A's right half, C (mosaic), D plain over C's
  // right half, E plain apart. A mosaic of a picture of one colour is that colour.
  struct Placed {
    int graphic, cellX, shift, mosaic;
  } placed[] = {{1, 2, 0, 1}, {2, 3, 16, 0}, {3, 6, 0, 1}, {4, 7, 16, 0}, {5, 10, 0, 0}};
  std::vector<cStageChara*> charas;
  for (const Placed& p : placed) {
    cStageChara& c = world.AddChara(fixture::Chara(p.graphic), p.cellX, 3);
    c.m_dX -= p.shift;
    c.UpdateFarX();
    c.m_bOnScreen = 1;
    if (p.mosaic) {
      c.m_Effect.Clear();
      c.m_Effect.m_sEffect = 1;
      c.m_Effect.m_nKind = 15;
      c.m_Effect.m_nEnd = 1000;
      c.m_Effect.m_dCurrent = 4;
      c.m_Effect.m_dStep = 1;
    }
    charas.push_back(&c);
  }
  ASSERT_FALSE(charas[0]->DrawsByBlitsAlone());
  ASSERT_TRUE(charas[1]->DrawsByBlitsAlone());
  DDFillRectD3D(&BackBuffer, 0, 0, 640, 480, 0xFF000000u);
  world.scene.Draw(1, 1, 0, 0);
  const auto at = [&](int i, int dx) {
    const cStageChara& c = *charas[static_cast<size_t>(i)];
    return Pixel(&BackBuffer, c.m_rcScreen.left + dx, c.m_rcScreen.top + 16) & 0xFFFFFFu;
  };
  EXPECT_EQ(at(0, 4), kRow[1]) << "A's own picture, not C's, which went through the same work surface";
  EXPECT_EQ(at(0, 24), kRow[2]) << "B over A";
  EXPECT_EQ(at(1, 24), kRow[2]);
  EXPECT_EQ(at(2, 4), kRow[3]);
  EXPECT_EQ(at(2, 24), kRow[4]) << "D over C";
  EXPECT_EQ(at(4, 16), kRow[5]);
}

}  // namespace
