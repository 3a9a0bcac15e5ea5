// The play session: the order in which its scene and its play objects go, as the objects see it
// from their destructors (at the session's end, and the objects of an attempt at a retry of the
// stage), the running scene it publishes, a new session after one has ended, and one session at
// a time.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/play_session.h"
#include "engine/stage_images.h"
#include "fixture/fixture.h"

namespace playsession {

// What each object saw of the others as it was freed, in the order they went.
std::vector<std::string> g_gone;
// The objects the probes belong to.
cPlayObjects* g_objects = nullptr;

std::string Count(const char* name, size_t n) { return std::string(" ") + name + "=" + std::to_string(n); }
// The running scene as published; whether the scene still stands (its destructor gives up the
// stage's own images, of which Populate makes one entry).
std::string Running() {
  return std::string(g_lpPlayScene ? " scene" : " no scene") +
         (g_vStageBmpEntry.empty() ? " scene gone" : " scene standing");
}

class ProbeShot : public cShot {
 public:
  ~ProbeShot() override {
    g_gone.push_back("shot" + Count("charas", g_objects->m_lChara.Stored()) + Count("items", g_objects->m_lItem.Stored()) +
                     Count("heroes", g_objects->m_vPlayer.size()) + Running());
  }
};

class ProbeChara : public cStageChara {
 public:
  ~ProbeChara() override {
    g_gone.push_back("chara" + Count("items", g_objects->m_lItem.Stored()) + Count("heroes", g_objects->m_vPlayer.size()));
  }
};

class ProbeItem : public cItem {
 public:
  ~ProbeItem() override { g_gone.push_back("item" + Count("heroes", g_objects->m_vPlayer.size())); }
};

const int32_t kNoPlaceValue[4] = {0, 0, 0, 0};

// A hero, two characters (the second taken out of play and not yet freed), an item, and two
// shots of the hero: one aimed at the first character, one aimed at the removed one. A shot
// that takes aim after its target was taken out of play keeps a link the target no longer
// releases: only the shot can drop it, while the target still exists.
void Populate(cPlayObjects& objects) {
  g_objects = &objects;
  g_vStageBmpEntry.emplace_back();
  const cCharaData heroDef = fixture::Hero();
  const cCharaData charaDef = fixture::Chara(2);
  objects.m_vPlayer.emplace_back();
  cPlayer& hero = objects.m_vPlayer[0];
  hero.Reset(&heroDef, kNoPlaceValue, 0);
  cStageChara& first = objects.m_lChara.Add(std::make_unique<ProbeChara>());
  first.Reset(&charaDef, kNoPlaceValue, 0);
  cStageChara& removed = objects.m_lChara.Add(std::make_unique<ProbeChara>());
  removed.Reset(&charaDef, kNoPlaceValue, 0);
  cObjectList<cStageChara>::Remove(removed);
  objects.m_lItem.Add(std::make_unique<ProbeItem>());
  for (cChara* target : {static_cast<cChara*>(&first), static_cast<cChara*>(&removed)}) {
    cShot& shot = objects.m_lShot.Add(std::make_unique<ProbeShot>());
    shot.Link(&hero, target);
    objects.m_vShotDrawList[0].push_back(&shot);
  }
  objects.m_vDrawList[0].push_back(&hero);
  objects.m_vDrawList[0].push_back(&first);
}

class PlaySession : public ::testing::Test {
 protected:
  void SetUp() override { g_gone.clear(); }
  void TearDown() override {
    g_gone.clear();
    g_objects = nullptr;
  }
};

TEST_F(PlaySession, TheSceneGoesFirstThenShotsCharactersItemsHeroes) {
  // Each object, as it goes, still sees every kind of object that goes after it; the scene is
  // gone, and nothing reaches the objects that are going.
  const std::vector<std::string> order = {
      "shot charas=2 items=1 heroes=1 no scene scene gone",
      "shot charas=2 items=1 heroes=1 no scene scene gone",
      "chara items=1 heroes=1",
      "chara items=1 heroes=1",
      "item heroes=1",
  };
  cPlaySession session;
  Populate(session.Objects());
  session.End();
  EXPECT_EQ(g_gone, order);
  EXPECT_EQ(g_lpPlayScene, nullptr);
  EXPECT_FALSE(session.Running());
}

TEST_F(PlaySession, ARetryGivesUpTheObjectsInTheSameOrderWhileTheSceneStays) {
  const std::vector<std::string> order = {
      "shot charas=2 items=1 heroes=1 scene scene standing",
      "shot charas=2 items=1 heroes=1 scene scene standing",
      "chara items=1 heroes=1",
      "chara items=1 heroes=1",
      "item heroes=1",
  };
  cPlaySession session;
  cPlayScene& scene = session.Scene();
  Populate(session.Objects());
  session.Objects().ReleaseAttempt();
  EXPECT_EQ(g_gone, order);
  // The scene stays the running one, over the same objects, with nothing in play.
  EXPECT_EQ(g_lpPlayScene, &scene);
  EXPECT_EQ(&scene.Objects(), &session.Objects());
  EXPECT_EQ(session.Objects().m_lChara.Stored(), 0u);
  EXPECT_EQ(session.Objects().m_lItem.Stored(), 0u);
  EXPECT_TRUE(session.Objects().m_vPlayer.empty());
  EXPECT_EQ(session.Objects().m_lShot.Stored(), 0u);
  for (const auto& list : session.Objects().m_vDrawList) EXPECT_TRUE(list.empty());
  for (const auto& list : session.Objects().m_vShotDrawList) EXPECT_TRUE(list.empty());
  EXPECT_TRUE(session.Running());
}

TEST_F(PlaySession, ANewSessionHasNothingOfTheLast) {
  cPlayScene* first = nullptr;
  {
    cPlaySession session;
    first = &session.Scene();
    EXPECT_EQ(g_lpPlayScene, first);
    EXPECT_EQ(&first->Objects(), &session.Objects());
    Populate(session.Objects());
    first->m_nNextId = 40;
    first->m_nNextShotId = 7;
    first->m_ScrollX.m_dPos = 123;
  }
  EXPECT_EQ(g_lpPlayScene, nullptr);
  EXPECT_EQ(g_gone.size(), 5u) << "two shots, two characters and an item freed";

  cPlaySession session;
  cPlayScene& scene = session.Scene();
  EXPECT_EQ(g_lpPlayScene, &scene);
  EXPECT_EQ(session.Objects().m_lChara.Stored(), 0u);
  EXPECT_EQ(session.Objects().m_lItem.Stored(), 0u);
  EXPECT_TRUE(session.Objects().m_vPlayer.empty());
  EXPECT_TRUE(session.Objects().m_MapGrid.empty());
  EXPECT_EQ(session.Objects().m_lShot.Stored(), 0u);
  EXPECT_EQ(scene.m_nNextId, 0);
  EXPECT_EQ(scene.m_nNextShotId, 0);
  EXPECT_EQ(scene.m_ScrollX.m_dPos, 0);
  session.End();
  session.End();
  EXPECT_EQ(g_lpPlayScene, nullptr);
}

// Outside a session no scene runs, and a second session beside the running one fails before it
// touches it.
TEST_F(PlaySession, OneSessionAtATime) {
  EXPECT_EQ(g_lpPlayScene, nullptr);
  cPlaySession session;
  cPlayScene* scene = &session.Scene();
  EXPECT_THROW(cPlaySession(), std::logic_error);
  EXPECT_EQ(g_lpPlayScene, scene);
  EXPECT_EQ(&scene->Objects(), &session.Objects());
  session.End();
  EXPECT_EQ(g_lpPlayScene, nullptr);
  {
    cPlaySession next;
    EXPECT_EQ(g_lpPlayScene, &next.Scene());
  }
  // A session that has ended leaves the one that runs after it alone when it goes.
  auto first = std::make_unique<cPlaySession>();
  first->End();
  cPlaySession second;
  first.reset();
  EXPECT_EQ(g_lpPlayScene, &second.Scene());
  EXPECT_EQ(&g_lpPlayScene->Objects(), &second.Objects());
}

}  // namespace playsession
