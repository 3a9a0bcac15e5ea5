// The play session: the order in which it gives up the play objects, as the objects see it from
// their destructors, and a new session after one has ended.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/play_scene.h"
#include "engine/play_session.h"
#include "engine/player.h"
#include "engine/shot.h"
#include "engine/stage_chara.h"
#include "fixture/fixture.h"

namespace playsession {

// What each object saw of the others as it was freed, in the order they went.
std::vector<std::string> g_gone;

std::string Count(const char* name, size_t n) { return std::string(" ") + name + "=" + std::to_string(n); }
std::string SceneShots() {
  return g_lpPlayScene ? Count("shots", g_lpPlayScene->m_lShot.Stored()) : std::string(" no scene");
}

class ProbeShot : public cShot {
 public:
  ~ProbeShot() override {
    g_gone.push_back("shot" + Count("charas", g_lChara.Stored()) + Count("items", g_lItem.Stored()) +
                     Count("heroes", g_vPlayer.size()) + (g_lpPlayScene ? " scene" : " no scene"));
  }
};

class ProbeChara : public cStageChara {
 public:
  ~ProbeChara() override {
    g_gone.push_back("chara" + SceneShots() + Count("items", g_lItem.Stored()) + Count("heroes", g_vPlayer.size()));
  }
};

class ProbeItem : public cItem {
 public:
  ~ProbeItem() override {
    g_gone.push_back("item" + SceneShots() + Count("charas", g_lChara.Stored()) + Count("heroes", g_vPlayer.size()));
  }
};

const int32_t kNoPlaceValue[4] = {0, 0, 0, 0};

// A hero, two characters (the second taken out of play and not yet freed), an item, and two
// shots of the hero: one aimed at the first character, one aimed at the removed one. A shot
// that takes aim after its target was taken out of play keeps a link the target no longer
// releases: only the shot can drop it, while the target still exists.
void Populate(cPlayScene& scene) {
  const cCharaData heroDef = fixture::Hero();
  const cCharaData charaDef = fixture::Chara(2);
  g_vPlayer.emplace_back();
  cPlayer& hero = g_vPlayer[0];
  hero.Reset(&heroDef, kNoPlaceValue, 0);
  cStageChara& first = g_lChara.Add(std::make_unique<ProbeChara>());
  first.Reset(&charaDef, kNoPlaceValue, 0);
  cStageChara& removed = g_lChara.Add(std::make_unique<ProbeChara>());
  removed.Reset(&charaDef, kNoPlaceValue, 0);
  cObjectList<cStageChara>::Remove(removed);
  g_lItem.Add(std::make_unique<ProbeItem>());
  for (cChara* target : {static_cast<cChara*>(&first), static_cast<cChara*>(&removed)}) {
    cShot& shot = scene.m_lShot.Add(std::make_unique<ProbeShot>());
    shot.Link(&hero, target);
    scene.m_vShotDrawList[0].push_back(&shot);
  }
  scene.m_vDrawList[0].push_back(&hero);
  scene.m_vDrawList[0].push_back(&first);
}

class PlaySession : public ::testing::Test {
 protected:
  void SetUp() override { g_gone.clear(); }
  void TearDown() override { g_gone.clear(); }
};

TEST_F(PlaySession, ObjectsGoShotsFirstThenCharactersItemsHeroesWhileTheSceneStands) {
  // Each object, as it goes, still sees every kind of object that goes after it.
  const std::vector<std::string> order = {
      "shot charas=2 items=1 heroes=1 scene",
      "shot charas=2 items=1 heroes=1 scene",
      "chara shots=0 items=1 heroes=1",
      "chara shots=0 items=1 heroes=1",
      "item shots=0 charas=0 heroes=1",
  };
  struct Way {
    const char* name;
    bool retry;
  } ways[] = {{"the session ends", false}, {"a retry releases the objects", true}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    g_gone.clear();
    cPlaySession session;
    cPlayScene& scene = session.Scene();
    Populate(scene);
    if (way.retry) {
      ReleasePlayObjects(scene);
      // The scene stays the running one, with nothing in play.
      EXPECT_EQ(g_lpPlayScene, &scene);
      EXPECT_EQ(scene.m_lShot.Stored(), 0u);
      EXPECT_TRUE(session.Running());
    } else {
      session.End();
      EXPECT_EQ(g_lpPlayScene, nullptr);
      EXPECT_FALSE(session.Running());
    }
    EXPECT_EQ(g_gone, order);
    EXPECT_EQ(g_lChara.Stored(), 0u);
    EXPECT_EQ(g_lItem.Stored(), 0u);
    EXPECT_TRUE(g_vPlayer.empty());
  }
  EXPECT_EQ(g_lpPlayScene, nullptr) << "the session's end with its scope";
}

TEST_F(PlaySession, ANewSessionHasNothingOfTheLast) {
  cPlayScene* first = nullptr;
  {
    cPlaySession session;
    first = &session.Scene();
    EXPECT_EQ(g_lpPlayScene, first);
    Populate(*first);
    first->m_nNextId = 40;
    first->m_nNextShotId = 7;
    first->m_ScrollX.m_dPos = 123;
  }
  EXPECT_EQ(g_lpPlayScene, nullptr);
  EXPECT_EQ(g_gone.size(), 5u) << "two shots, two characters and an item freed";
  // Objects left in the lists with no session at all are gone when the next one starts.
  const cCharaData charaDef = fixture::Chara(2);
  g_lChara.Add(std::make_unique<ProbeChara>()).Reset(&charaDef, kNoPlaceValue, 0);
  g_lItem.Add(std::make_unique<ProbeItem>());
  g_vPlayer.emplace_back();

  cPlaySession session;
  cPlayScene& scene = session.Scene();
  EXPECT_EQ(g_lpPlayScene, &scene);
  EXPECT_EQ(g_lChara.Stored(), 0u);
  EXPECT_EQ(g_lItem.Stored(), 0u);
  EXPECT_TRUE(g_vPlayer.empty());
  EXPECT_EQ(scene.m_lShot.Stored(), 0u);
  EXPECT_EQ(scene.m_nNextId, 0);
  EXPECT_EQ(scene.m_nNextShotId, 0);
  EXPECT_EQ(scene.m_ScrollX.m_dPos, 0);
  for (const auto& list : scene.m_vShotDrawList) EXPECT_TRUE(list.empty());
  session.End();
  session.End();
  EXPECT_EQ(g_lpPlayScene, nullptr);
}

}  // namespace playsession
