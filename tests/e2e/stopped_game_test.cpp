// The player in the background, in a real window: with the focus on another program the game
// stands still, and its game thread and window thread sleep until something comes for them (no
// polling: each wakes fewer than 20 times a second), also with a dialog open; the focus back
// restarts the game, and a close request while it stands still ends the program within the close
// limit. Each test starts its own Xvfb; without Xvfb the tests are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/thread_wakeups.h"
#include "support/wait.h"
#include "window_kit.h"
#include "x_display.h"

namespace fs = std::filesystem;

namespace {

// The most times a second a thread of a game that stands still may wake.
constexpr double kMostWakesPerSecond = 20;

class StoppedGame : public testing::Test {
 protected:
  void SetUp() override {
    StartTestDisplay(display_);
    if (IsSkipped() || HasFatalFailure()) return;
    project_ = dir_ / "game";
    std::error_code ec;
    fs::copy(TW_SAMPLE_GAME_DIR, project_, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << "cannot copy the sample game: " << ec.message();
    player_ = std::make_unique<Player>(display_.Name(), project_, dir_ / "player.log");
    ASSERT_GT(player_->Pid(), 0);
    window_ = display_.WaitWindow(player_->Pid(), {}, LoadStretchedMs(30000));
    ASSERT_NE(window_, 0u) << "no window; the program wrote:\n" << player_->Output();
    display_.Focus(window_);
    ASSERT_TRUE(WaitShot([](const Shot& s) { return TitleCursorRow(s) != -1; }, 30000)) << "no title menu";
    // The game thread names itself; the window thread is the process's first.
    ASSERT_TRUE(WaitFor([&] {
      for (pid_t tid : ThreadsOf(player_->Pid())) {
        if (ThreadName(player_->Pid(), tid) == "GameLoop") game_ = tid;
      }
      return game_ != 0;
    }, LoadStretchedMs(5000), 20)) << "no game thread";
  }

  bool WaitShot(const std::function<bool(const Shot&)>& cond, int ms) const {
    return WaitFor([&] { return cond(CaptureKept(display_, window_)); }, LoadStretchedMs(ms), 20);
  }

  // How often the thread slept of its own accord over ms (stretched by the load) milliseconds,
  // a second.
  double SleepsPerSecond(pid_t tid, int ms) const {
    const long long before = ThreadSleeps(player_->Pid(), tid);
    const long long start = NowMs();
    SleepMs(LoadStretchedMs(ms));
    const long long slept = ThreadSleeps(player_->Pid(), tid) - before;
    return static_cast<double>(slept) * 1000.0 / static_cast<double>(NowMs() - start);
  }

  // The focus goes to another program, and the game comes to stand still: its thread no longer
  // wakes within a tenth of a second.
  void TurnAway() {
    ASSERT_NE(display_.OpenFocusedWindow(), 0u);
    EXPECT_TRUE(WaitFor([&] { return SleepsPerSecond(game_, 100) == 0; }, LoadStretchedMs(10000), 1))
        << "the game thread does not come to rest";
  }

  // Both threads, in turn, over two seconds each.
  void ExpectAtRest(const char* when) {
    const double game = SleepsPerSecond(game_, 2000);
    EXPECT_LT(game, kMostWakesPerSecond) << when << ": the game thread wakes " << game << " times a second";
    const double window = SleepsPerSecond(player_->Pid(), 2000);
    EXPECT_LT(window, kMostWakesPerSecond) << when << ": the window thread wakes " << window << " times a second";
    std::printf("%s: the game thread wakes %.1f times a second, the window thread %.1f\n", when, game, window);
  }

  TempDir dir_;
  XDisplay display_;
  std::string project_;
  std::unique_ptr<Player> player_;
  unsigned long window_ = 0;
  pid_t game_ = 0;
};

// The title in the background: both threads at rest. The focus back: the game runs again and
// takes the keys (the cursor moves). In the background again, at rest again, and the main
// window's close request ends the program in order within the close limit.
TEST_F(StoppedGame, InTheBackgroundTheThreadsRestAndTheFocusOrTheCloseWakesThem) {
  ASSERT_NO_FATAL_FAILURE(TurnAway());
  ExpectAtRest("in the background");

  display_.Focus(window_);
  const int row = TitleCursorRow(CaptureKept(display_, window_));
  ASSERT_NE(row, -1);
  const char* key = row == 0 ? "Down" : "Up";
  ASSERT_TRUE(WaitFor([&] {
    display_.Xdotool({"keydown", key, "sleep", "0.1", "keyup", key});
    return WaitShot([&](const Shot& s) { return TitleCursorRow(s) != -1 && TitleCursorRow(s) != row; }, 1000);
  }, LoadStretchedMs(10000), 1)) << "the game does not run again with the focus back";

  ASSERT_NO_FATAL_FAILURE(TurnAway());
  ExpectAtRest("in the background again");
  const CloseClock close;
  display_.RequestClose(window_);
  EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 0) << player_->Output();
  EXPECT_TRUE(close.WithinLimit("the close request in the background"))
      << "the program ends within two seconds, not " << close.ElapsedMs() << " ms";
  const std::string out = player_->Output();
  EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
  EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
}

// The title's free-play dialog standing open in the background: the window thread, which runs
// the dialog, rests as well; the close request ends the program within the close limit.
TEST_F(StoppedGame, AnOpenDialogInTheBackgroundRestsToo) {
  int now = TitleCursorRow(CaptureKept(display_, window_));
  for (int i = 0; i < 16 && now != kRowFreePlay; ++i) {
    const int before = now;
    const char* key = now > kRowFreePlay ? "Up" : "Down";
    display_.Xdotool({"keydown", key, "sleep", "0.15", "keyup", key});
    WaitShot([&](const Shot& s) { return (now = TitleCursorRow(s)) != -1 && now != before; }, 5000);
    if (now == -1) now = before;
  }
  ASSERT_EQ(now, kRowFreePlay);
  display_.Xdotool({"keydown", "z"});
  const unsigned long dialog = display_.WaitWindow(player_->Pid(), {window_}, LoadStretchedMs(30000));
  display_.Xdotool({"keyup", "z"});
  ASSERT_NE(dialog, 0u) << "no file dialog";
  ASSERT_NE(display_.OpenFocusedWindow(), 0u);
  const pid_t window = player_->Pid();
  EXPECT_TRUE(WaitFor([&] { return SleepsPerSecond(window, 300) < kMostWakesPerSecond; }, LoadStretchedMs(10000), 1))
      << "the window thread does not come to rest";
  ExpectAtRest("with the dialog open");
  const CloseClock close;
  display_.RequestClose(window_);
  EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 0) << player_->Output();
  EXPECT_TRUE(close.WithinLimit("the close request with the dialog open in the background"))
      << "the program ends within two seconds, not " << close.ElapsedMs() << " ms";
}

}  // namespace
