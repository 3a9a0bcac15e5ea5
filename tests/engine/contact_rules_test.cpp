// Two rules of the solid contact with block characters: a flying body whose overlap with a block
// character is as wide as it is high is pushed out sideways (only an overlap wider than high is
// met from above or below); and a carrier hears of its rider once, when the rider lands, not
// each time the rider's feet sink into it again while it rides.
#include <gtest/gtest.h>

#include <vector>

#include "fixture/fixture.h"
#include "play_kit.h"

namespace {

class ContactRules : public ::testing::Test {
 protected:
  ContactRules() : world_(MakeStage()) {}
  static cStage MakeStage() {
    cStage stage = fixture::Stage(30, 20);
    stage.m_nScrollExtraX = (30 + 20) * 32 - 640;
    stage.m_nScrollExtraY = (20 + 20) * 32 - 640;
    return stage;
  }
  static void Place(cChara& c, double x, double y, int w, int h) {
    c.m_nWidth = w;
    c.m_nHeight = h;
    c.m_dX = x;
    c.m_dY = y;
    c.UpdateFarX();
    c.UpdateFarY();
    c.SavePosition();
  }
  cStageChara& BlockAt(double x, double y) {
    cCharaData def = fixture::Chara(3);
    def.m_bBlockChara = 1;
    cStageChara& b = world_.AddChara(def, 0, 0);
    Place(b, x, y, 32, 32);
    return b;
  }
  // A 16 × 16 body at (500, 500): flying (block mode 1) or under gravity.
  cStageChara& BodyAt(bool flying) {
    cStageChara& c = world_.AddChara(fixture::Chara(2), 0, 0);
    c.m_bFree = flying ? 1 : 0;
    c.m_byBlockMode = 1;
    Place(c, 500, 500, 16, 16);
    return c;
  }
  int Resolve(cChara& c) { return world_.scene.ResolveContacts(c, g_lChara); }

  playkit::PlayWorld world_;
};

// The body spans 500..515 on both axes. Each block is 32 × 32; its corner overlaps the body's by
// the given width and height.
TEST_F(ContactRules, AFlyingBodyIsPushedSidewaysOutOfASquareOverlapAndVerticallyOutOfAWideOne) {
  struct Case {
    const char* what;
    double bx, by;
    double x, y;  // where the body ends
    int32_t cChara::*pressed;
  };
  const Case cases[] = {
      // 4 × 4 at each corner: sideways, away from the block.
      {"top-left 4x4", 472, 472, 504, 500, &cChara::m_bPressLeft},
      {"top-right 4x4", 512, 472, 512 - 16, 500, &cChara::m_bPressRight},
      {"bottom-left 4x4", 472, 512, 504, 500, &cChara::m_bPressLeft},
      {"bottom-right 4x4", 512, 512, 512 - 16, 500, &cChara::m_bPressRight},
      // 2 × 2: still square.
      {"top-left 2x2", 470, 470, 502, 500, &cChara::m_bPressLeft},
      // One dot wider than high: from above or below.
      {"top-left 5x4", 473, 472, 500, 504, &cChara::m_bPressTop},
      {"bottom-right 5x4", 511, 512, 500, 512 - 16, &cChara::m_bPressBottom},
      // One dot higher than wide: sideways.
      {"top-left 4x5", 472, 473, 504, 500, &cChara::m_bPressLeft},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    g_lChara.Clear();
    cStageChara& c = BodyAt(true);
    BlockAt(k.bx, k.by);
    EXPECT_EQ(Resolve(c), 0);
    EXPECT_EQ(c.m_dX, k.x);
    EXPECT_EQ(c.m_dY, k.y);
    EXPECT_EQ(c.*k.pressed, 1);
    EXPECT_EQ(c.m_bShifted, k.pressed == &cChara::m_bPressLeft || k.pressed == &cChara::m_bPressRight ? 1 : 0);
  }
}

// The rider lands, then sinks a dot into its carrier again in each later sub-step (as
// gravity takes it): it is put back on top every time, and the carrier's ridden events come
// only with the landing.
TEST_F(ContactRules, ACarrierHearsOfItsRiderOnlyWhenItLands) {
  for (const bool hero : {false, true}) {
    SCOPED_TRACE(hero ? "the hero" : "a character");
    g_lChara.Clear();
    g_vPlayer.clear();
    world_.events.clear();
    cChara* rider = nullptr;
    if (hero) {
      cPlayer& h = world_.AddHero(fixture::Hero(), 0, 0);
      h.m_bFree = 0;
      h.m_byBlockMode = 1;
      Place(h, 500, 500, 16, 16);
      rider = &h;
    } else {
      rider = &BodyAt(false);
    }
    cStageChara& b = BlockAt(490, 514);
    rider->m_dVY = 1;
    EXPECT_EQ(Resolve(*rider), 0);
    ASSERT_EQ(rider->m_bRiding, 1);
    EXPECT_EQ(world_.KeysOf(b.m_nId), hero ? (std::vector<int>{16, 17}) : (std::vector<int>{17}));
    for (int step = 0; step < 3; ++step) {
      world_.events.clear();
      rider->SavePosition();
      rider->m_dVY = 1;
      rider->m_dY += 1;
      rider->UpdateFarY();
      EXPECT_EQ(Resolve(*rider), 0);
      EXPECT_EQ(rider->m_dY, 514 - 16) << "back on top";
      EXPECT_EQ(rider->m_bRiding, 1);
      EXPECT_EQ(rider->m_nCarrierId, b.m_nId);
      EXPECT_TRUE(world_.KeysOf(b.m_nId).empty()) << "step " << step;
    }
  }
}

}  // namespace
