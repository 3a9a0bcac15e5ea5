// The player in the background, in a real window: with the focus on another program the game
// stands still, and its threads sleep until something comes for them (no polling: each wakes
// fewer than 20 times a second), also with a dialog open or a message holding the game, and the
// sound output too where nothing sounds (where music plays it feeds the output on); the
// focus back restarts the game, and a close request, SIGTERM or Ctrl+C while it stands still
// ends the program in order within the close limit. Each test starts its own Xvfb; without Xvfb
// the tests are skipped.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/app_fixture.h"
#include "defs/cmd_kind.h"
#include "defs/flow.h"
#include "fixture/fixture.h"
#include "project/stage.h"
#include "support/temp_dir.h"
#include "support/thread_wakeups.h"
#include "support/wait.h"
#include "window_kit.h"
#include "x_display.h"

namespace {

// The most times a second a thread of a game that stands still may wake.
constexpr double kMostWakesPerSecond = 20;

// A message in a framed box that holds the game until its key (the pause loop runs while it
// stands), shown at height dy from the middle of the screen.
cFlowCmd HoldMessage(const char* text, int dy) {
  cFlowCmd c = fixture::Command(CMD_MESSAGE);
  c.m_strText = text;
  c.m_vParam[4] = dy;
  c.m_vParam[6] = 0;   // shown until its key
  c.m_vParam[8] = 1;   // holds the game
  c.m_vParam[14] = 1;  // in the framed box
  return c;
}

// A stage one screen large whose hero holds the game with a message above the middle from the
// first frame of play, and with a second one below it once the first is taken away.
cStage HeldStage() {
  cStage s = fixture::Stage(20, 15);
  fixture::Fill(s, fixture::Block(1), 0, 14, 19, 14);
  cCharaData hero = fixture::Hero(2);
  cFlow show;
  show.m_strName = "Hold";
  show.m_byTrigger = TRIGGER_ALWAYS;
  show.m_vCmd.push_back(HoldMessage("ONE", -150));
  show.m_vCmd.push_back(HoldMessage("TWO", 100));
  hero.m_vFlow.push_back(show);
  fixture::Place(s, hero, 2, 13);
  fixture::EncloseGrid(s);
  return s;
}

// Where the window shows the two messages' boxes (about 80 × 20 dots around the middle's
// column), and a place of the empty sky.
constexpr int kBoxX = 280, kBoxW = 80, kBoxH = 20;
constexpr int kOneY = 80, kTwoY = 330;
constexpr int kHeldSkyX = 160, kHeldSkyY = 200;

int OffTheSky(const Shot& shot, int x0, int y0, int w, int h) {
  if (shot.w != 640 || shot.h != 480) return 0;
  const uint32_t sky = shot.At(kHeldSkyX, kHeldSkyY);
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += shot.At(x, y) != sky;
  return n;
}
bool FirstMessageShown(const Shot& shot) { return OffTheSky(shot, kBoxX, kOneY, kBoxW, kBoxH) > 0; }
bool SecondMessageShown(const Shot& shot) { return OffTheSky(shot, kBoxX, kTwoY, kBoxW, kBoxH) > 0; }

class StoppedGame : public testing::Test {
 protected:
  void SetUp() override { StartTestDisplay(display_); }

  // The sample game at its title menu, in front.
  void StartTitle() {
    project_ = dir_ / "game";
    ASSERT_NO_FATAL_FAILURE(CopySampleGame(project_));
    ASSERT_NO_FATAL_FAILURE(Start("", [](const Shot& s) { return TitleCursorRow(s) != -1; }, "no title menu"));
  }

  // The player on project_ (and the stage, when one is named), in front, until its window shows
  // what `shown` looks for.
  void Start(const std::string& stage, const std::function<bool(const Shot&)>& shown, const char* missing) {
    player_ = std::make_unique<Player>(display_.Name(), project_, dir_ / "player.log", stage);
    ASSERT_GT(player_->Pid(), 0);
    window_ = display_.WaitWindow(player_->Pid(), {}, LoadStretchedMs(30000));
    ASSERT_NE(window_, 0u) << "no window; the program wrote:\n" << player_->Output();
    display_.Focus(window_);
    ASSERT_TRUE(WaitShot(shown, 60000)) << missing << "; the program wrote:\n" << player_->Output();
    // The game thread names itself; the window thread is the process's first.
    ASSERT_TRUE(WaitFor([&] {
      for (pid_t tid : ThreadsOf(player_->Pid())) {
        if (ThreadName(player_->Pid(), tid) == "GameLoop") game_ = tid;
      }
      return game_ != 0;
    }, LoadStretchedMs(5000), 20)) << "no game thread";
  }

  // A project of the fixture builder with HeldStage, started on it until the first message holds
  // the game.
  void StartHeld() {
    project_ = dir_ / "game";
    appfixture::Options options;
    options.stageNumbers[0] = options.stageNumbers[1] = 0;
    ASSERT_TRUE(appfixture::WriteProject(project_, options));
    fixture::Project project(project_);
    cStage stage = HeldStage();
    ASSERT_TRUE(project.WriteStage(stage, "held"));
    ASSERT_NO_FATAL_FAILURE(Start("data\\stg4\\held.stg4", FirstMessageShown, "no message holding the game"));
  }

  // From the title menu, the free-play row chosen: the file dialog opens (the window thread runs
  // it; the game thread waits for its answer).
  void OpenFreePlayDialog() {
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
  }

  // The program ends with status 0 within the close limit, and without a report of the
  // sanitizers.
  void ExpectClosedInTime(const CloseClock& close, const std::string& what) {
    EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 0) << what << "\n" << player_->Output();
    EXPECT_TRUE(close.WithinLimit(what.c_str()))
        << what << ": the program ends within two seconds, not " << close.ElapsedMs() << " ms";
    const std::string out = player_->Output();
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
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

  // Every thread of the process over the same two seconds (stretched by the load): each wakes
  // fewer than kMostWakesPerSecond times a second. Where music plays (the sample game's screens
  // have theirs) the sound's threads feed the output on: SDL's audio thread and the music's
  // threads (the program's threads without a name of their own other than the window thread) are
  // only reported.
  void ExpectAtRest(const char* when, bool musicPlays) {
    const pid_t pid = player_->Pid();
    std::vector<std::pair<pid_t, long long>> before;
    for (const pid_t tid : ThreadsOf(pid)) before.emplace_back(tid, ThreadSleeps(pid, tid));
    const long long start = NowMs();
    SleepMs(LoadStretchedMs(2000));
    const double seconds = static_cast<double>(NowMs() - start) / 1000.0;
    std::printf("%s, wake-ups a second:", when);
    for (const auto& [tid, sleeps] : before) {
      const long long after = ThreadSleeps(pid, tid);
      if (after < 0) continue;  // ended meanwhile
      const double rate = static_cast<double>(after - sleeps) / seconds;
      const std::string name = ThreadName(pid, tid);
      std::printf(" %s %.1f;", name.c_str(), rate);
      const bool sound = name.rfind("SDLAudio", 0) == 0 || (name == "tessellwhirl" && tid != pid);
      if (musicPlays && sound) continue;
      EXPECT_LT(rate, kMostWakesPerSecond) << when << ": the thread " << name << " (" << tid << ") wakes " << rate
                                           << " times a second";
    }
    std::printf("\n");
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
  ASSERT_NO_FATAL_FAILURE(StartTitle());
  ASSERT_NO_FATAL_FAILURE(TurnAway());
  ExpectAtRest("in the background", true);

  display_.Focus(window_);
  const int row = TitleCursorRow(CaptureKept(display_, window_));
  ASSERT_NE(row, -1);
  const char* key = row == 0 ? "Down" : "Up";
  ASSERT_TRUE(WaitFor([&] {
    display_.Xdotool({"keydown", key, "sleep", "0.1", "keyup", key});
    return WaitShot([&](const Shot& s) { return TitleCursorRow(s) != -1 && TitleCursorRow(s) != row; }, 1000);
  }, LoadStretchedMs(10000), 1)) << "the game does not run again with the focus back";

  ASSERT_NO_FATAL_FAILURE(TurnAway());
  ExpectAtRest("in the background again", true);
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
// The title's free-play dialog standing open in the background: the window thread, which runs
// the dialog, rests as well; the close request ends the program within the close limit.
TEST_F(StoppedGame, AnOpenDialogInTheBackgroundRestsToo) {
  ASSERT_NO_FATAL_FAILURE(StartTitle());
  ASSERT_NO_FATAL_FAILURE(OpenFreePlayDialog());
  ASSERT_NE(display_.OpenFocusedWindow(), 0u);
  const pid_t window = player_->Pid();
  EXPECT_TRUE(WaitFor([&] { return SleepsPerSecond(window, 300) < kMostWakesPerSecond; }, LoadStretchedMs(10000), 1))
      << "the window thread does not come to rest";
  ExpectAtRest("with the dialog open", true);
  const CloseClock close;
  display_.RequestClose(window_);
  ExpectClosedInTime(close, "the close request with the dialog open in the background");
}

// A message holding the game in the background: the pause loop's thread and the game thread
// waiting for it rest too. The focus back wakes the loop: the message's key takes it away and the
// next message holds the game.
TEST_F(StoppedGame, AMessageHoldingTheGameRestsAndGoesOnWithTheFocusBack) {
  ASSERT_NO_FATAL_FAILURE(StartHeld());
  ASSERT_NO_FATAL_FAILURE(TurnAway());
  ExpectAtRest("with a message holding the game", false);
  display_.Focus(window_);
  // SDL gives a window the keyboard a moment after the focus comes; the key is pressed until the
  // message goes.
  EXPECT_TRUE(WaitFor([&] {
    display_.Xdotool({"keydown", "z", "sleep", "0.1", "keyup", "z"});
    return WaitShot(SecondMessageShown, 1000);
  }, LoadStretchedMs(10000), 1)) << "the held game does not go on with the focus back";
  const CloseClock close;
  display_.RequestClose(window_);
  ExpectClosedInTime(close, "the close request after the held game went on");
}

// Each way to close the program while the game stands still in the background, in each state
// it can stand in: the program closes in order, status 0, within the close limit. The signals
// come while the watcher sleeps.
enum class StoppedState { kTitle, kDialog, kHeld, kStage };
enum class CloseWay { kCloseRequest, kSigterm, kSigint };

struct StoppedCase {
  const char* name;
  StoppedState state;
  CloseWay way;
};

void PrintTo(const StoppedCase& c, std::ostream* os) { *os << c.name; }

class StoppedClose : public StoppedGame, public testing::WithParamInterface<StoppedCase> {};

TEST_P(StoppedClose, EndsTheProgramInOrderWithinTheLimit) {
  const StoppedCase& c = GetParam();
  switch (c.state) {
    case StoppedState::kTitle: ASSERT_NO_FATAL_FAILURE(StartTitle()); break;
    case StoppedState::kDialog:
      ASSERT_NO_FATAL_FAILURE(StartTitle());
      ASSERT_NO_FATAL_FAILURE(OpenFreePlayDialog());
      break;
    case StoppedState::kHeld: ASSERT_NO_FATAL_FAILURE(StartHeld()); break;
    case StoppedState::kStage: {
      project_ = dir_ / "game";
      ASSERT_NO_FATAL_FAILURE(CopySampleGame(project_));
      // The stage shows (a picture of more than one colour, not the title's menu).
      ASSERT_NO_FATAL_FAILURE(Start("data\\stg4\\c01-1.stg4_000", [](const Shot& s) {
        return s.w == 640 && s.h == 480 && TitleCursorRow(s) == -1 && OffTheSky(s, 0, 0, 640, 480) > 0;
      }, "no stage"));
      break;
    }
  }
  if (c.state == StoppedState::kDialog) {
    ASSERT_NE(display_.OpenFocusedWindow(), 0u);
  } else {
    ASSERT_NO_FATAL_FAILURE(TurnAway());
  }
  // The fixture builder's project plays no music: every thread rests, the sound's too.
  ExpectAtRest(c.name, c.state != StoppedState::kHeld);
  const CloseClock close;
  switch (c.way) {
    case CloseWay::kCloseRequest: display_.RequestClose(window_); break;
    case CloseWay::kSigterm: ASSERT_EQ(kill(player_->Pid(), SIGTERM), 0); break;
    case CloseWay::kSigint: ASSERT_EQ(kill(player_->Pid(), SIGINT), 0); break;
  }
  ExpectClosedInTime(close, c.name);
}

const StoppedCase kStoppedCases[] = {
    {"TitleSigterm", StoppedState::kTitle, CloseWay::kSigterm},
    {"TitleSigint", StoppedState::kTitle, CloseWay::kSigint},
    {"DialogSigterm", StoppedState::kDialog, CloseWay::kSigterm},
    {"HeldMessageSigint", StoppedState::kHeld, CloseWay::kSigint},
    {"HeldMessageCloseRequest", StoppedState::kHeld, CloseWay::kCloseRequest},
    {"StageSigterm", StoppedState::kStage, CloseWay::kSigterm},
};
INSTANTIATE_TEST_SUITE_P(States, StoppedClose, testing::ValuesIn(kStoppedCases),
                         [](const testing::TestParamInfo<StoppedCase>& info) { return std::string(info.param.name); });

}  // namespace
