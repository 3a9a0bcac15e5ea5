// The game thread's loop: frames only while the application is active, thread messages
// dropped, WM_QUIT ends it. While the application is inactive the thread sleeps until something
// comes for it, and the application becoming active wakes it, and the pause and ranking loops'
// threads, which sleep the same way.
#include <gtest/gtest.h>

#include "app/process.h"
#include "app/scene.h"
#include "core/thread.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "project/global_data.h"
#include "support/temp_dir.h"
#include "support/test_thread.h"
#include "support/thread_wakeups.h"
#include "support/wait.h"

namespace {

std::atomic<int> g_updates{0};

class cCountingScene : public cScene {
 public:
  void Update() override { ++g_updates; }
};

class GameLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    SetApplicationActive(0);
    g_updates = 0;
    g_SceneManager.SetSceneFactory(SCENE_TITLE, [] () -> cScene* { return new cCountingScene; });
  }
  void TearDown() override {
    SetApplicationActive(0);
    g_SceneManager.DeleteAll();
    g_SceneManager.SetSceneFactory(SCENE_TITLE, nullptr);
  }
  CoreTestEnv env_{true};
};

TEST_F(GameLoopTest, TicksOnlyWhileActiveAndEndsOnQuit) {
  std::atomic<unsigned> result{0};
  TestThread game([&] { result = GameLoop(nullptr); });
  ASSERT_TRUE(WaitUntil([&] { return PostThreadMessageA(game.id(), 0x8000, 0, 0) != 0; }));
  Sleep(30);
  EXPECT_EQ(g_updates.load(), 0) << "no frame while inactive";
  SetApplicationActive(1);
  ASSERT_TRUE(WaitUntil([&] { return g_updates.load() >= 5; }));
  SetApplicationActive(0);
  ASSERT_TRUE(PostThreadMessageA(game.id(), WM_QUIT, 0, 0));
  ASSERT_TRUE(game.Join());
  EXPECT_EQ(result.load(), 1u);
  EXPECT_NE(env_.ErrorText().find("GameLoop WM_QUIT!"), std::string::npos);
  EXPECT_EQ(env_.TakeCloseRequests(), 0);
}

// Inactive, the loop sleeps: over a quarter of a second (or more, on a loaded machine) it wakes
// no more than a few times, where a loop that polls wakes every millisecond; messages wake it
// and are dropped, and it goes back to sleep without a frame. The application becoming active
// wakes it, and frames run; inactive again, they stop. The close (WM_QUIT) ends it as it sleeps.
TEST_F(GameLoopTest, InactiveTheThreadSleepsUntilTheApplicationBecomesActive) {
  std::atomic<pid_t> tid{0};
  std::atomic<unsigned> result{0};
  TestThread game([&] {
    tid = CurrentThreadId();
    result = GameLoop(nullptr);
  });
  ASSERT_TRUE(WaitUntil([&] { return PostThreadMessageA(game.id(), 0x8000, 0, 0) != 0; }));
  // Over ms milliseconds: how often the thread slept of its own accord, and the frames it ran.
  struct Span {
    long long sleeps;
    int frames;
  };
  auto over = [&](int ms) {
    const long long sleeps = ThreadSleeps(0, tid);
    const int frames = g_updates.load();
    SleepMs(ms);
    const long long after = ThreadSleeps(0, tid);
    // A thread that has ended counts as awake.
    return Span{sleeps < 0 || after < 0 ? -1 : after - sleeps, g_updates.load() - frames};
  };
  // At rest: asleep the whole span, without a frame (a thread that runs frames without a pause
  // does not sleep either: the frames tell the two apart).
  auto atRest = [&](int ms) {
    const Span s = over(ms);
    return s.sleeps == 0 && s.frames == 0;
  };
  // The start message taken, the thread asleep.
  ASSERT_TRUE(WaitUntil([&] { return atRest(20); })) << "the inactive loop does not come to rest";
  Span span = over(LoadStretchedMs(250));
  EXPECT_LE(span.sleeps, 3) << "the inactive loop polls";
  EXPECT_EQ(span.frames, 0);

  for (int i = 0; i < 20; ++i) ASSERT_TRUE(PostThreadMessageA(game.id(), WM_APP + 7, 0, 0));
  ASSERT_TRUE(WaitUntil([&] { return atRest(20); })) << "the messages left the loop awake";
  EXPECT_EQ(g_updates.load(), 0) << "a message ran a frame while inactive";

  SetApplicationActive(1);
  ASSERT_TRUE(WaitUntil([&] { return g_updates.load() >= 5; })) << "becoming active did not wake the loop";
  SetApplicationActive(0);
  ASSERT_TRUE(WaitUntil([&] { return atRest(20); })) << "inactive again, the frames go on";
  span = over(LoadStretchedMs(250));
  EXPECT_LE(span.sleeps, 3) << "the inactive loop polls";
  EXPECT_EQ(span.frames, 0);

  ASSERT_TRUE(PostThreadMessageA(game.id(), WM_QUIT, 0, 0));
  ASSERT_TRUE(game.Join()) << "the quit did not end the sleeping loop";
  EXPECT_EQ(result.load(), 1u);
  EXPECT_NE(env_.ErrorText().find("GameLoop WM_QUIT!"), std::string::npos) << "the loop ended before the quit";
}

// A loop's thread: its queue made, it says so and sleeps until a message comes.
unsigned SleepUntilAMessage(void* lpState) {
  auto& state = *static_cast<std::atomic<int>*>(lpState);
  MSG msg{};
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  state = 1;
  WaitMessage();
  state = 2;
  return 0;
}

// The application becoming active posts the running pause or ranking loop's thread a message,
// which ends its sleep.
TEST_F(GameLoopTest, BecomingActiveWakesThePauseAndRankingLoops) {
  for (cThread* loop : {&thPause, &thRanking}) {
    SCOPED_TRACE(loop == &thPause ? "pause" : "ranking");
    SetApplicationActive(0);
    std::atomic<int> state{0};
    ASSERT_EQ(loop->Start(&SleepUntilAMessage, &state), 1);
    ASSERT_TRUE(WaitUntil([&] { return state.load() == 1; }));
    SetApplicationActive(1);
    EXPECT_TRUE(WaitUntil([&] { return state.load() == 2; })) << "the loop sleeps on";
    PostThreadMessageA(loop->m_dwThreadId.load(), WM_QUIT, 0, 0);
    loop->Wait();
  }
}

}  // namespace
