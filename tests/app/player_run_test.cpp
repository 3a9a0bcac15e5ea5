// The player program itself, started as a process on a project folder written by the fixture
// builder: it starts, plays the stage named on its command line, and closes in order on
// SIGTERM; a second start in the same folder ends the first; a start-up that fails ends with
// status 1 and a line on standard error that names the failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/instance_lock.h"
#include "app_fixture.h"
#include "fixture/fixture.h"
#include "fixture/ogg_encode.h"
#include "core/save_record.h"
#include "defs/block_data.h"
#include "defs/cmd_kind.h"
#include "defs/flow.h"
#include "fixture/crowd_stages.h"
#include "fixture/hostile_stages.h"
#include "project/palette_list.h"
#include "project/stage.h"
#include "sample_game.h"
#include "support/bytes.h"
#include "support/settled.h"
#include "support/spawn.h"
#include "support/temp_dir.h"
#include "support/thread_wakeups.h"
#include "support/wait.h"

namespace {

// The program started with the arguments; with errFile, its standard error goes to that file;
// the variables of env ("NAME=value") take the place of the test's own.
pid_t Spawn(const std::vector<std::string>& args, const std::string& errFile = "",
            const std::vector<std::string>& env = {}) {
  SpawnSpec spec;
  spec.args = args;
  spec.env = env;
  spec.err = errFile;
  return SpawnProgram(TW_PLAYER_EXE, spec);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The exit status of the process, waiting up to ms milliseconds; -1 when it has not ended.
int WaitExit(pid_t pid, int ms) {
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::string ReportOf(const std::string& project) { return ReadFileBytes(project + "/Report_Game.txt"); }

// Until the program's start-up has ended, which the game thread ("GameLoop") tells: the program
// starts it once start-up is done and closes in order from then on (a close that comes before
// ends the start-up, and saves nothing). Then until it has loaded the title, the world map or the
// stage and plays: the program writes nothing when that is done, but its threads settle into
// their frames. That takes a fraction of a second; a program that has not settled within 2.5 s
// stretched by the load is told on the output, and the test goes on. Settling alone does not tell
// the start-up's end: its threads can look quiet in the middle of a step (support/settled.h), and
// a close sent then found the start-up still loading the sound.
bool WaitStarted(pid_t pid) {
  const auto gameThread = [pid] {
    for (const pid_t tid : ThreadsOf(pid)) {
      if (ThreadName(pid, tid) == "GameLoop") return true;
    }
    return false;
  };
  const bool started = WaitFor(gameThread, LoadStretchedMs(20000));
  if (started && !WaitSettled(pid, LoadStretchedMs(2500))) std::printf("the program had not settled into its frames\n");
  return started;
}

// Starts the program on the project with a stage, lets it run, ends it with the signal (SIGTERM
// unless another is given); its exit status, and whether it ended within the close limit (where
// the machine lets that be measured).
int RunAndTerminate(const std::string& project, const char* stage, bool* inTime = nullptr, int sig = SIGTERM) {
  const pid_t pid = Spawn({"tessellwhirl", "--project", project, stage});
  if (pid <= 0) return -2;
  const bool started = WaitStarted(pid);
  kill(pid, sig);
  const CloseClock close;
  const int code = WaitExit(pid, ExitWaitMs());
  if (inTime) *inTime = close.WithinLimit("closing on a signal");
  return started ? code : -3;
}

TEST(PlayerRun, PlaysTheNamedStageAndClosesInOrderOnSigterm) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  bool inTime = false;
  EXPECT_EQ(RunAndTerminate(project, "data\\stg4\\free.stg4", &inTime), 0);
  EXPECT_TRUE(inTime) << "closing ends the process within two seconds";
  // Windowed: the placement is saved (32 bytes).
  EXPECT_EQ(ReadFileBytes(project + "/user_data/Window.dat").size(), 32u);
  const std::string report = ReportOf(project);
  // The log begins with the version and the machine, and once the device runs the display.
  EXPECT_EQ(report.rfind("App : ver 790\nOS : ", 0), 0u) << report;
  EXPECT_NE(report.find("\nMode : Window\nBpp : "), std::string::npos) << report;
  EXPECT_EQ(report.find("free.stg4"), std::string::npos) << "the stage was found: " << report;
}

// Ctrl+C in the terminal (SIGINT) while the stage plays closes the program as SIGTERM does.
TEST(PlayerRun, CtrlCInPlayClosesInOrder) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  const std::string err = dir / "err.txt";
  const pid_t pid = Spawn({"tessellwhirl", "--project", project, "data\\stg4\\free.stg4"}, err);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitStarted(pid));
  kill(pid, SIGINT);
  const CloseClock close;
  EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0) << ReadFileBytes(err);
  EXPECT_TRUE(close.WithinLimit("closing on SIGINT"));
  EXPECT_EQ(ReadFileBytes(err), "");
  // Closed in order: the window placement is saved (32 bytes).
  EXPECT_EQ(ReadFileBytes(project + "/user_data/Window.dat").size(), 32u);
}

// The program's main thread is in a system call that waits; -1 when it has ended.
long SystemCallOf(pid_t pid) {
  const std::string line = ReadFileBytes("/proc/" + std::to_string(pid) + "/syscall");
  if (line.empty()) return -1;
  return std::strtol(line.c_str(), nullptr, 10);
}

// The name of a close signal, for the traces.
const char* SignalName(int sig) { return sig == SIGINT ? "SIGINT (Ctrl+C)" : "SIGTERM"; }

// A close signal before the program has done anything of its own is not its death: the usage
// text of --help, written into a pipe that is full, holds the program in main's last step (a
// write of its standard output); SIGTERM or Ctrl+C comes there, then the pipe is read, and the
// program ends with status 0, the usage written whole.
TEST(PlayerRun, ACloseSignalBeforeTheProgramsOwnWorkIsNoDeathBySignal) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(SignalName(sig));
    TempDir dir;
    const std::string fifo = dir / "out";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    size_t filled = 0;
    for (ssize_t n; (n = write(filler, block.data(), block.size())) > 0;) filled += static_cast<size_t>(n);
    ASSERT_GT(filled, 0u);
    SpawnSpec spec;
    spec.args = {"tessellwhirl", "--help"};
    spec.out = fifo;
    const pid_t pid = SpawnProgram(TW_PLAYER_EXE, spec);
    ASSERT_GT(pid, 0);
    // Waits until it writes (system call 1) into the full pipe.
    const bool writing = WaitFor([&] { return SystemCallOf(pid) == 1; }, LoadStretchedMs(20000));
    kill(pid, sig);
    std::string out;
    char buf[4096];
    const long long until = NowMs() + LoadStretchedMs(20000);
    int status = 0;
    bool ended = false;
    while (!ended && NowMs() < until) {
      const ssize_t n = read(reader, buf, sizeof buf);
      if (n > 0) out.append(buf, static_cast<size_t>(n));
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (n <= 0 && !ended) SleepMs(5);
    }
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(filler);
    close(reader);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(writing) << "the program never waited on its output";
    ASSERT_TRUE(ended);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(out.size(), filled + std::string("usage: tessellwhirl [--project DIR] [--test-play] [stage file]\n").size() +
                              std::string("  --project DIR  the game's project folder (default: the current folder)\n").size() +
                              std::string("  --test-play    started for test play\n").size() +
                              std::string("  stage file     a stage to play at once, relative to the project folder\n").size());
  }
}

// The sanitizers' options of the test with one more: a library preloaded before their runtime
// is no fault of the program's.
std::string AsanOptionsWithPreload() {
  const char* own = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (own && *own ? std::string(own) + ":" : "") + "verify_asan_link_order=0";
}

// A close signal while the system's libraries start, before any code of the program's own but
// the first it runs (a library's initialiser holds the start there): SIGTERM and Ctrl+C end the
// program as a close, status 0 and nothing on standard error, not by the signal's default
// action. A start let go on after the signal waits for the program's signal watcher: the close
// is found before the window is made (a start for test play tells the editing program of no
// start). A start that never goes on (an initialiser that waits for ever, as one does that waits
// on itself when memory is refused) ends 1.5 s after the signal, having written nothing.
TEST(PlayerRun, ACloseSignalWhileTheLibrariesStartIsAClose) {
  struct Row {
    int sig;
    bool released;  // the initialiser goes on after the signal
  };
  const Row rows[] = {{SIGTERM, true}, {SIGINT, true}, {SIGTERM, false}, {SIGINT, false}};
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(SignalName(row.sig)) + (row.released ? ", the start let go on" : ", the start held for ever"));
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer runs the handler of a signal sent to the process only as an intercepted call
    // returns: the held start's read of the FIFO is restarted by the system and never returns,
    // so the close's handler never runs and the start is never ended.
    if (!row.released) GTEST_SKIP() << "ThreadSanitizer holds the close's handler back while the start is held";
#endif
    const std::string hold = dir / ("hold" + std::to_string(n++));
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    const std::string err = dir / "err.txt";
    std::remove((project + "/Report_Game.txt").c_str());
    const pid_t pid = Spawn({"tessellwhirl", "--project", project, "--test-play"}, err,
                            {std::string("LD_PRELOAD=") + TW_HOLD_START_LIB, "TW_HOLD_START=" + hold, AsanOptionsWithPreload()});
    ASSERT_GT(pid, 0);
    // The FIFO opens for writing once the library's initialiser has opened it to wait.
    int writer = -1;
    const bool held = WaitFor(
        [&] {
          writer = open(hold.c_str(), O_WRONLY | O_NONBLOCK);
          return writer >= 0;
        },
        LoadStretchedMs(20000));
    kill(pid, row.sig);
    if (held && row.released) {
      // A program that the signal ended has closed the FIFO: the write fails, it does not end the test.
      void (*const before)(int) = signal(SIGPIPE, SIG_IGN);
      EXPECT_EQ(write(writer, "x", 1), 1);
      signal(SIGPIPE, before);
    }
    // Let go on, the end comes as in the first second of any start (the processor's clock is not
    // awaited); held, 1.5 s after the signal, within the two seconds of any close.
    const CloseClock clock(row.released ? 500 : 2000);
    const int code = WaitExit(pid, ExitWaitMs());
    if (writer >= 0) close(writer);
    ASSERT_TRUE(held) << "the start was never held";
    EXPECT_EQ(code, 0) << ReadFileBytes(err);
    EXPECT_EQ(ReadFileBytes(err), "");
    EXPECT_TRUE(clock.WithinLimit("closing on a signal taken while the libraries started"));
    const std::string report = ReportOf(project);
    if (row.released) {
      EXPECT_EQ(report.rfind("App : ver 790\n", 0), 0u) << report;
      EXPECT_EQ(report.find("NotifyEditorStart"), std::string::npos) << report;
    } else {
      EXPECT_EQ(report, "") << "the held start wrote its report log";
      EXPECT_GE(clock.ElapsedMs(), 1000) << "the held start ended before it had its time to go on";
    }
  }
}

// A close signal sent to a thread that a library started before the program's own code ran (it
// takes the signals the program's threads hold back), while the program plays: the program
// closes, status 0 and nothing on standard error, as if the signal had come to any other thread.
TEST(PlayerRun, ACloseSignalTakenByALibrarysOwnThreadIsAClose) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(SignalName(sig));
    const std::string err = dir / "err.txt";
    const pid_t pid = Spawn({"tessellwhirl", "--project", project}, err,
                            {std::string("LD_PRELOAD=") + TW_HOLD_START_LIB, "TW_HOLD_START_THREAD=1", AsanOptionsWithPreload()});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitStarted(pid)) << ReadFileBytes(err);
    pid_t held = 0;
    for (const pid_t tid : ThreadsOf(pid)) {
      if (ThreadName(pid, tid) == "held thread") held = tid;
    }
    ASSERT_NE(held, 0) << "the library's thread is not there";
    ASSERT_EQ(syscall(SYS_tgkill, pid, held, sig), 0);
    const CloseClock clock;
    EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0) << ReadFileBytes(err);
    EXPECT_TRUE(clock.WithinLimit("closing on a signal a library's thread took"));
    EXPECT_EQ(ReadFileBytes(err), "");
  }
}

// SIGTERM or Ctrl+C at random moments of the start, from the report log's first line on (the
// program's own work has begun: the log, the lock, the window, the data, the drawing device):
// each start ends with status 0 and nothing on standard error, as a close does.
TEST(PlayerRun, ACloseSignalEarlyInTheStartIsAClose) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  std::mt19937 random(static_cast<unsigned>(NowMs()));
  for (int i = 0; i < 6; ++i) {
    const int sig = i % 2 ? SIGINT : SIGTERM;
    const int delay = std::uniform_int_distribution<int>(0, 60)(random);
    SCOPED_TRACE(std::string(SignalName(sig)) + " " + std::to_string(delay) + " ms after the report log began");
    std::remove((project + "/Report_Game.txt").c_str());
    const std::string err = dir / "err.txt";
    const pid_t pid = Spawn({"tessellwhirl", "--project", project, "data\\stg4\\free.stg4"}, err);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return !ReportOf(project).empty(); }, LoadStretchedMs(20000), 1));
    SleepMs(delay);
    kill(pid, sig);
    EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0) << ReadFileBytes(err);
    EXPECT_EQ(ReadFileBytes(err), "");
  }
}

// Whether the process holds SIGTERM and SIGINT back (the blocked set of /proc/PID/status): the
// first instruction of the program's own has run.
bool HoldsCloseSignals(pid_t pid) {
  const std::string status = ReadFileBytes("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("\nSigBlk:");
  if (at == std::string::npos) return false;
  const unsigned long long blocked = std::strtoull(status.c_str() + at + 8, nullptr, 16);
  const unsigned long long both = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1));
  return (blocked & both) == both;
}

// A close in the first second of a start (the machine described in the report log with its
// processor's clock, the window and the data coming, the device not yet shown): SIGTERM or
// Ctrl+C 100 to 700 ms after the program's first instruction ends the start within half a
// second, as a close (status 0, nothing on standard error), whatever the start was for.
TEST(PlayerRun, ACloseInTheFirstSecondEndsTheStartWithinHalfASecond) {
  struct Case {
    const char* start;
    std::vector<std::string> args;  // after the project
    int sig;
    int delayMs;
  };
  const std::vector<std::string> title;
  const std::vector<std::string> stage{"data\\stg4\\free.stg4"};
  const std::vector<std::string> testPlay{"--test-play", "data\\stg4\\free.stg4"};
  const Case cases[] = {
      {"the title", title, SIGTERM, 100},     {"the title", title, SIGINT, 400},     {"the title", title, SIGTERM, 700},
      {"a stage named", stage, SIGINT, 200},  {"a stage named", stage, SIGTERM, 500},
      {"test play", testPlay, SIGTERM, 300},  {"test play", testPlay, SIGINT, 600},
  };
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + ", " + SignalName(c.sig) + " after " + std::to_string(c.delayMs) + " ms");
    std::vector<std::string> args{"tessellwhirl", "--project", project};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string err = dir / "err.txt";
    const pid_t pid = Spawn(args, err);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return HoldsCloseSignals(pid); }, LoadStretchedMs(20000), 1));
    SleepMs(c.delayMs);
    kill(pid, c.sig);
    const CloseClock close(500);
    EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0) << ReadFileBytes(err);
    std::printf("%s, %s after %d ms: the start ended %lld ms after the signal\n", c.start, SignalName(c.sig), c.delayMs,
                close.ElapsedMs());
    EXPECT_TRUE(close.WithinLimit("the end of a start closed in its first second"))
        << "the start ends within half a second, not " << close.ElapsedMs() << " ms";
    EXPECT_EQ(ReadFileBytes(err), "");
  }
}

// A stage of 300 x 300 cells with a block on every one, which takes a while to read: SIGTERM
// while start-up reads it (once the program has opened the file) ends the program as a close,
// status 0 and nothing on standard error, not as a damaged stage.
TEST(PlayerRun, SigtermWhileStartUpReadsTheStageIsAClose) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  {
    cStage big = fixture::Stage(300, 300);
    fixture::Fill(big, fixture::Block(3), 0, 1, 299, 299);
    fixture::Place(big, fixture::Hero(), 1, 0);
    fixture::Project files(project);
    ASSERT_TRUE(files.WriteStage(big, "big"));
  }
  // The program's opening of the stage file is watched for from before its start (inotify): a
  // look at its open files and mappings now and then could miss a read that is over within the
  // look's interval, and then waited to its limit.
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, (project + "/data/stg4").c_str(), IN_OPEN), 0);
  const std::string err = dir / "err.txt";
  const pid_t pid = Spawn({"tessellwhirl", "--project", project, "data\\stg4\\big.stg4"}, err);
  ASSERT_GT(pid, 0);
  bool reading = false;
  WaitFor(
      [&] {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
          for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            if (!(e->mask & IN_ISDIR) && e->len > 0 && std::string(e->name).rfind("big.stg4", 0) == 0) reading = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
          }
        }
        const char state = ProcessState(pid);
        return reading || state == 0 || state == 'Z';
      },
      LoadStretchedMs(60000), 1);
  ::close(watch);
  kill(pid, SIGTERM);
  const CloseClock close;
  const int code = WaitExit(pid, ExitWaitMs());
  ASSERT_TRUE(reading) << "the stage was never read";
  EXPECT_EQ(code, 0) << ReadFileBytes(err);
  EXPECT_EQ(ReadFileBytes(err), "");
  EXPECT_TRUE(close.WithinLimit("closing on SIGTERM during the stage's load"));
}

TEST(PlayerRun, StageNamedInTheSystemsCharactersOnTheCommandLine) {
  TempDir dir;
  const std::string project = dir / "game";
  appfixture::Options options;
  options.stageName = "\x83\x58\x83\x65\x81\x5B\x83\x57";  // "ステージ" in Shift-JIS
  ASSERT_TRUE(appfixture::WriteProject(project, options));
  // The command line is UTF-8.
  EXPECT_EQ(RunAndTerminate(project, reinterpret_cast<const char*>(u8"data/stg4/ステージ.stg4")), 0);
  EXPECT_EQ(ReportOf(project).find("stg4"), std::string::npos) << "the stage was found";
}

// A folder or a FIFO named like a newer version of the stage named at start hides nothing: the
// stage plays, and SIGTERM closes the program with status 0 and nothing on standard error.
TEST(PlayerRun, AFolderOrFifoNamedLikeANewerVersionHidesNotTheStage) {
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    TempDir dir;
    const std::string project = dir / "game";
    appfixture::Options options;
    options.stageName = "c01-1";
    options.stageNumbers[0] = 1;
    options.stageNumbers[1] = 0;
    ASSERT_TRUE(appfixture::WriteProject(project, options));
    const std::string other = project + "/data/stg4/c01-1.stg4_999";
    ASSERT_EQ(fifo ? mkfifo(other.c_str(), 0600) : mkdir(other.c_str(), 0700), 0);
    const std::string err = dir / "err.txt";
    const pid_t pid = Spawn({"tessellwhirl", "--project", project, "data\\stg4\\c01-1.stg4"}, err);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitStarted(pid));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0) << ReadFileBytes(err);
    EXPECT_EQ(LinesStartingWith(ReadFileBytes(err), "tessellwhirl: "), std::vector<std::string>{});
    EXPECT_EQ(ReportOf(project).find("c01-1"), std::string::npos) << ReportOf(project);
  }
}

TEST(PlayerRun, MissingStageIsReportedAndTheProgramRuns) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  const pid_t pid = Spawn({"tessellwhirl", "--project", project, "data\\stg4\\none.stg4"});
  ASSERT_GT(pid, 0);
  // The stage is looked for after the device has started: a close before that would rightly end
  // start-up first, so the signal waits for the line.
  EXPECT_TRUE(WaitFor([&] { return ReportOf(project).find("data\\stg4\\none.stg4") != std::string::npos; },
                      LoadStretchedMs(20000)))
      << ReportOf(project);
  EXPECT_TRUE(WaitStarted(pid));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0);
}

// Started without standard error (a launcher that closed it), the program's lines go nowhere:
// not into the first file it opens, the instance lock, whose process id a second copy reads, nor
// into the report log.
TEST(PlayerRun, StartedWithoutStandardErrorItsLinesGoNowhereElse) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  SpawnSpec spec;
  // A stage that is not there: a line for standard error.
  spec.args = {"tessellwhirl", "--project", project, "data\\stg4\\none.stg4"};
  spec.closeErr = true;
  const pid_t pid = SpawnProgram(TW_PLAYER_EXE, spec);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitFor([&] { return ReportOf(project).find("data\\stg4\\none.stg4") != std::string::npos; },
                      LoadStretchedMs(20000)))
      << ReportOf(project);
  EXPECT_TRUE(WaitStarted(pid));
  EXPECT_EQ(ReadFileBytes(project + "/.tessellwhirl.lock"), std::to_string(pid) + "\n");
  EXPECT_EQ(LinesStartingWith(ReportOf(project), "tessellwhirl: "), std::vector<std::string>{}) << ReportOf(project);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0);
}

// The sample game's first stage with its music, an Ogg file, claiming a rate of 2,147,483,647
// frames a second (the rate in its header rewritten, the page's checksum made again): that
// music does not play, the report log names it, and SIGTERM ends the program in order within
// the close limit.
TEST(PlayerRun, MusicAtAnAbsurdRateHoldsNotTheClose) {
  TempDir dir;
  const std::string project = dir / "sample";
  std::string error;
  ASSERT_TRUE(sample::WriteSampleGame(project, &error)) << error;
  const std::string music = project + "/bgm/field.ogg";
  WriteFileBytes(music, WithVorbisRate(ReadFileBytes(music), 2147483647u));
  const pid_t pid = Spawn({"tessellwhirl", "--project", project, "data\\stg4\\c01-1.stg4"});
  ASSERT_GT(pid, 0);
  // The music is asked for once the stage plays, after the device has started: the signal waits
  // for its line.
  const char* line = "Ogg : bgm\\field.ogg is not played: a rate of 2147483647 frames a second";
  EXPECT_TRUE(WaitFor([&] { return ReportOf(project).find(line) != std::string::npos; }, LoadStretchedMs(20000)))
      << ReportOf(project);
  kill(pid, SIGTERM);
  const CloseClock close;
  EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0);
  EXPECT_TRUE(close.WithinLimit("closing on a signal")) << "closing ends the process within two seconds";
}

// A flying character takes, every frame, a stage item whose list takes the item three times over
// and then runs a code text of 4,000 bytes: unbounded, one frame would run for a minute. Each
// frame stops at the frame's budget of work, which the report log tells, and SIGTERM while such
// frames run ends the program in order within the close limit. Nothing in the stage plays a
// sound (a request to the window thread, where the game thread would meet a wait).
TEST(PlayerRun, ACloseWhileEveryFrameSpendsItsWholeBudgetOfWorkEndsInTime) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  {
    cStage stage = fixture::SelfTakingStage(1, fixture::ListCode(fixture::LongSum(4000)));
    fixture::Project files(project);
    ASSERT_TRUE(files.WriteStage(stage, "takecode"));
  }
  const pid_t pid = Spawn({"tessellwhirl", "--project", project, "data\\stg4\\takecode.stg4"});
  ASSERT_GT(pid, 0);
  const char* line = "Script work of a frame of play reached its budget of 1048576: an item command list is not run";
  EXPECT_TRUE(WaitFor([&] { return ReportOf(project).find(line) != std::string::npos; }, LoadStretchedMs(30000)))
      << ReportOf(project);
  kill(pid, SIGTERM);
  const CloseClock close;
  EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0);
  EXPECT_TRUE(close.WithinLimit("closing on SIGTERM while every frame spends its budget of work"))
      << "closing ends the process within two seconds";
  // A close's own work is done: the window's placement saved.
  EXPECT_EQ(ReadFileBytes(project + "/user_data/Window.dat").size(), 32u);
}

// An 8-bit RLE picture of side × side pixels in 1,080 bytes: its palette, then at once the end
// of the picture (every pixel colour 0).
std::string HugeRlePicture(int32_t side) {
  std::string b = "BM";
  auto put32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&b](uint16_t v) {
    b.push_back(static_cast<char>(v));
    b.push_back(static_cast<char>(v >> 8));
  };
  const uint32_t offset = 14 + 40 + 1024;
  put32(offset + 2);
  put32(0);
  put32(offset);
  put32(40);
  put32(static_cast<uint32_t>(side));
  put32(static_cast<uint32_t>(side));
  put16(1);
  put16(8);
  put32(1);  // RLE8
  put32(2);
  put32(2835);
  put32(2835);
  put32(256);
  put32(0);
  for (int i = 0; i < 256; ++i) put32(static_cast<uint32_t>(i * 0x010101));
  b += std::string("\0\1", 2);
  return b;
}

// Every picture of the sample game 4,096 pixels square (the largest a card takes, 64 MB a
// texture), so that start-up's pictures take seconds: SIGTERM as soon as the drawing device runs
// ends the program in order within the close limit, not after start-up has loaded the rest.
TEST(PlayerRun, SigtermWhileStartUpLoadsLargePicturesEndsItInTime) {
  TempDir dir;
  const std::string project = dir / "sample";
  std::string error;
  ASSERT_TRUE(sample::WriteSampleGame(project, &error)) << error;
  const std::string picture = HugeRlePicture(4096);
  ASSERT_EQ(picture.size(), 1080u);
  int replaced = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(project)) {
    if (entry.is_regular_file() && entry.path().extension() == ".bmp") {
      WriteFileBytes(entry.path().string(), picture);
      ++replaced;
    }
  }
  ASSERT_GT(replaced, 10);
  const pid_t pid = Spawn({"tessellwhirl", "--project", project});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitFor([&] { return ReportOf(project).find("\nBpp : ") != std::string::npos; }, LoadStretchedMs(20000)));
  kill(pid, SIGTERM);
  const CloseClock close;
  EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0);
  EXPECT_TRUE(close.WithinLimit("closing on SIGTERM during start-up's pictures"));
}

TEST(PlayerRun, SecondStartEndsTheFirst) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  const pid_t first = Spawn({"tessellwhirl", "--project", project});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitStarted(first));
  // Without a display the question takes its first answer, "yes".
  const pid_t second = Spawn({"tessellwhirl", "--project", project});
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitExit(first, ExitWaitMs()), 0) << "the first program closed in order";
  ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(project + "/" + g_lpszInstanceLockFile) == std::to_string(second) + "\n"; },
                      LoadStretchedMs(10000)));
  SleepMs(LoadStretchedMs(1000));
  ASSERT_EQ(kill(second, SIGTERM), 0);
  EXPECT_EQ(WaitExit(second, ExitWaitMs()), 0);
  EXPECT_NE(ReportOf(project).find("Restart?"), std::string::npos) << "the question was asked";
}

TEST(PlayerRun, UnknownOptionAndMissingFolder) {
  TempDir dir;
  pid_t pid = Spawn({"tessellwhirl", "--bogus"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 10000), 2);
  pid = Spawn({"tessellwhirl", "--project", dir / "none"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 10000), 1);
}

}  // namespace

namespace {

TEST(PlayerRun, FailedStartUpInTestPlayTellsTheEditingProgram) {
  TempDir dir;
  // No "data" and no "default" folder: start-up cannot make the project's folder.
  dir.MakeDir("empty");
  const std::string project = dir / "empty";
  const pid_t pid = Spawn({"tessellwhirl", "--project", project, "--test-play"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 20000), 1);
  const std::string report = ReportOf(project);
  EXPECT_NE(report.find("NotifyEditorStart : Tessellwhirl4_Editor 1"), std::string::npos) << report;
  EXPECT_NE(report.find("NotifyEditorExit : Tessellwhirl4_Editor 0"), std::string::npos) << report;
  EXPECT_FALSE(Exists(project + "/user_data/Window.dat"));
}

}  // namespace

namespace {

// The lines of standard error that the program itself wrote.
std::vector<std::string> ProgramLines(const std::string& err) { return LinesStartingWith(err, "tessellwhirl: "); }

// A start-up that fails ends with status 1 and one line on standard error naming the failure,
// and nothing else there (also where no display shows the failure's box), the same line in the
// report log as "Failure : ...".
TEST(PlayerRun, FailedStartUpsEndWithAFailureAndNameIt) {
  struct Case {
    const char* what;
    std::function<void(const std::string& project)> make;  // spoils the project
    std::vector<std::string> env;
    const char* line;  // what the line says
    // Where the line ends with the display's own reason: the line begins with `line` and names
    // this in that reason.
    const char* reason = nullptr;
  };
  const auto cutFile = [](const char* rel) {
    return [rel](const std::string& project) { WriteFileBytes(project + "/" + rel, std::string("\x16\x03\0\0\x04\0", 6)); };
  };
  const Case cases[] = {
      {"no game in the folder", [](const std::string& project) { std::filesystem::remove_all(project + "/data"); }, {},
       "tessellwhirl: start-up failed: no game here: there is no data folder, and none was made from a default folder"},
      {"System.dat cut short", cutFile("data/System.dat"), {},
       "tessellwhirl: start-up failed: data\\System.dat cannot be read: damaged or cut short"},
      {"System.dat missing", [](const std::string& project) { std::filesystem::remove(project + "/data/System.dat"); },
       {}, "tessellwhirl: start-up failed: data\\System.dat cannot be read: No such file or directory"},
      {"a database file cut short", cutFile("data/database/Sound.dat"), {},
       "tessellwhirl: start-up failed: data\\database\\Sound.dat cannot be read: damaged or cut short"},
      {"the world map made by a newer version",
       [](const std::string& project) { WriteFileBytes(project + "/data/WorldMap.dat", ByteWriter().I32(791).I32(0).str()); },
       {}, "tessellwhirl: start-up failed: data\\WorldMap.dat cannot be read: made by a newer version of the program"},
      {"the palette's picture damaged", [](const std::string& project) { WriteFileBytes(project + "/bmp/plt/Palette.bmp", "BM"); },
       {}, "tessellwhirl: start-up failed: no palette and transparent colour from the picture bmp\\plt\\Palette.bmp: "
           "damaged, cut short or not a picture"},
      // A full-colour game takes its transparent colour from System.dat, not from the picture.
      {"the palette's picture of a full-colour game damaged",
       [](const std::string& project) {
         fixture::Project files(project);
         files.systemData.m_bFullColour = 1;
         ASSERT_TRUE(files.WriteSystemData());
         WriteFileBytes(project + "/bmp/plt/Palette.bmp", "BM");
       },
       {}, "tessellwhirl: start-up failed: no palette and transparent colour from the picture bmp\\plt\\Palette.bmp: "
           "damaged, cut short or not a picture"},
      // Full screen under DirectDraw: 8 bits, and the colour scheme's blend table.
      {"the blend table missing", [](const std::string& project) { WriteFileBytes(project + "/System.ini", "Direct3D=0\nWindowMode=0\nExit\n"); },
       {}, "tessellwhirl: start-up failed: the 8-bit colour scheme bmp\\hbt\\hbt00.dat cannot be read: No such file or directory"},
      {"the blend table cut short",
       [](const std::string& project) {
         WriteFileBytes(project + "/System.ini", "Direct3D=0\nWindowMode=0\nExit\n");
         std::filesystem::create_directories(project + "/bmp/hbt");
         WriteFileBytes(project + "/bmp/hbt/hbt00.dat", std::string(65535, '\0'));
       },
       {}, "tessellwhirl: start-up failed: the 8-bit colour scheme bmp\\hbt\\hbt00.dat cannot be read: cut short: a blend "
           "table holds 65,536 bytes"},
      {"the first picture missing", [](const std::string& project) { std::filesystem::remove(project + "/bmp/Debug.bmp"); },
       {}, "tessellwhirl: the picture bmp\\Debug.bmp cannot be loaded: No such file or directory"},
      // The system's libraries that SDL tries for a display keep allocations to the end, which
      // are not the program's leaks.
      {"no display for the window", nullptr,
       {"SDL_VIDEODRIVER=x11", "DISPLAY=:9999", "WAYLAND_DISPLAY=",
        "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=1"},
       "tessellwhirl: the main window cannot be made (is there a display?): ", "the X display :9999 cannot be opened"},
      // No video driver named: SDL's fall-back that shows nothing is not taken.
      {"no display at all", nullptr,
       {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY",
        "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=1"},
       "tessellwhirl: the main window cannot be made (is there a display?): ", "no display"},
      {"a display that is not there", nullptr,
       {"SDL_VIDEODRIVER", "DISPLAY=:9999", "WAYLAND_DISPLAY",
        "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=1"},
       "tessellwhirl: the main window cannot be made (is there a display?): ", "the X display :9999 cannot be opened"},
  };
  // The programs run side by side, each in a folder of its own (each start measures the
  // processor's clock for a second).
  std::vector<TempDir> dirs(std::size(cases));
  std::vector<pid_t> pids;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string project = dirs[i] / "game";
    ASSERT_TRUE(appfixture::WriteProject(project));
    if (cases[i].make) cases[i].make(project);
    pids.push_back(Spawn({"tessellwhirl", "--project", project}, dirs[i] / "err.txt", cases[i].env));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    ASSERT_GT(pids[i], 0);
    EXPECT_EQ(WaitExit(pids[i], LoadStretchedMs(20000)), 1);
    const std::string err = ReadFileBytes(dirs[i] / "err.txt");
    const std::vector<std::string> lines = ProgramLines(err);
    // Every program is waited for, whatever one of them wrote.
    EXPECT_EQ(lines.size(), 1u) << err;
    if (lines.size() != 1) continue;
    // Nothing else: the box of the failure, where no display shows it, is not written there.
    EXPECT_EQ(err, lines[0] + "\n");
    if (cases[i].reason) {
      EXPECT_EQ(lines[0].rfind(cases[i].line, 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find(cases[i].reason, std::strlen(cases[i].line)), std::string::npos) << lines[0];
    } else {
      EXPECT_EQ(lines[0], cases[i].line) << err;
    }
    const std::string report = ReadFileBytes(dirs[i] / "game/Report_Game.txt");
    const std::string failure = "\nFailure : " + lines[0].substr(std::string("tessellwhirl: ").size()) + "\n";
    EXPECT_NE(report.find(failure), std::string::npos) << report;
    EXPECT_EQ(report.find("\nFailure : "), report.rfind("\nFailure : ")) << "one failure line: " << report;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
  }
}

// Start-up's steps come in their order, and the first that fails ends it with its own line: a
// project spoiled at every step that can be made to fail (full screen under DirectDraw: 8 bits,
// with the palette and the colour scheme), each start with the spoils of the steps before the one
// under test mended, names that step's failure and that alone, on standard error and in the
// report log.
TEST(PlayerRun, StartUpNamesTheFirstOfItsStepsThatFails) {
  const auto write = [](const char* rel, std::string bytes) {
    return [rel, bytes](const std::string& project) {
      std::filesystem::create_directories(std::filesystem::path(project + "/" + rel).parent_path());
      WriteFileBytes(project + "/" + rel, bytes);
    };
  };
  const std::string cut("\x16\x03\0\0\x04\0", 6);
  const struct {
    std::function<void(const std::string&)> spoil;  // null: the step is spoiled by a file left out
    std::function<void(const std::string&)> mend;
    const char* line;
  } steps[] = {
      {write("data/System.dat", cut), nullptr, "start-up failed: data\\System.dat cannot be read: damaged or cut short"},
      {write("System.ini", "Direct3D=0\nWindowMode=0\nBpp=24\nExit\n"), write("System.ini", "Direct3D=0\nWindowMode=0\nExit\n"),
       "start-up failed: the screen mode of System.ini does not suit the display"},
      {write("bmp/plt/Palette.bmp", "BM"), nullptr,
       "start-up failed: no palette and transparent colour from the picture bmp\\plt\\Palette.bmp: damaged, cut short or "
       "not a picture"},
      {[](const std::string& project) { std::filesystem::remove(project + "/bmp/Debug.bmp"); }, nullptr,
       "the picture bmp\\Debug.bmp cannot be loaded: No such file or directory"},
      {nullptr, write("bmp/hbt/hbt00.dat", std::string(65536, '\0')),
       "start-up failed: the 8-bit colour scheme bmp\\hbt\\hbt00.dat cannot be read: No such file or directory"},
      {write("data/WorldMap.dat", ByteWriter().I32(791).I32(0).str()), nullptr,
       "start-up failed: data\\WorldMap.dat cannot be read: made by a newer version of the program"},
      {write("data/CommonPalette.cplt4", cut), nullptr,
       "start-up failed: data\\CommonPalette.cplt4 cannot be read: damaged or cut short"},
      {write("data/stg4/free.stg4_011", ByteWriter().I32(791).Zeros(64).str()), nullptr,
       "start-up failed: the stage file data\\stg4\\free.stg4_011 cannot be loaded: made by a newer version of the "
       "program"},
  };
  std::vector<TempDir> dirs(std::size(steps));
  std::vector<pid_t> pids;
  for (size_t k = 0; k < std::size(steps); ++k) {
    const std::string project = dirs[k] / "game";
    ASSERT_TRUE(appfixture::WriteProject(project));
    // The original files of the steps before, and the spoils of this one and those after.
    for (size_t i = 0; i < std::size(steps); ++i) {
      if (i < k && steps[i].mend) steps[i].mend(project);
      if (i >= k && steps[i].spoil) steps[i].spoil(project);
    }
    pids.push_back(Spawn({"tessellwhirl", "--project", project, "data\\stg4\\free.stg4"}, dirs[k] / "err.txt"));
  }
  for (size_t k = 0; k < std::size(steps); ++k) {
    SCOPED_TRACE(steps[k].line);
    ASSERT_GT(pids[k], 0);
    EXPECT_EQ(WaitExit(pids[k], LoadStretchedMs(20000)), 1);
    const std::string err = ReadFileBytes(dirs[k] / "err.txt");
    EXPECT_EQ(ProgramLines(err), std::vector<std::string>{std::string("tessellwhirl: ") + steps[k].line}) << err;
    const std::string report = ReadFileBytes(dirs[k] / "game/Report_Game.txt");
    const std::string failure = std::string("\nFailure : ") + steps[k].line + "\n";
    EXPECT_NE(report.find(failure), std::string::npos) << report;
    EXPECT_EQ(report.find("\nFailure : "), report.rfind("\nFailure : ")) << report;
  }
}

// A game folder in which no file can be made: the box says so, and the program ends with a
// failure before anything else.
TEST(PlayerRun, UnwritableGameFolderIsToldAndEndsWithAFailure) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  ScopedUnwritableDir unwritable(project);
  if (!unwritable.Made()) GTEST_SKIP() << unwritable.Reason();
  const pid_t pid = Spawn({"tessellwhirl", "--project", project}, dir / "err.txt");
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, 20000), 1);
  const std::vector<std::string> lines = ProgramLines(ReadFileBytes(dir / "err.txt"));
  ASSERT_EQ(lines.size(), 1u) << ReadFileBytes(dir / "err.txt");
  EXPECT_EQ(lines[0].rfind("tessellwhirl: the game folder " + project + " cannot be written: Report_Game.txt: ", 0), 0u)
      << lines[0];
  EXPECT_FALSE(Exists(project + "/Report_Game.txt"));
}

}  // namespace

namespace {

// The files under a folder, each with its bytes, to tell whether anything there changed.
std::vector<std::pair<std::string, std::string>> FilesUnder(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file()) files.emplace_back(entry.path().string(), ReadFileBytes(entry.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

// The copy of the player whose operator new refuses what env says, started on the project with a
// stage; standard error to errFile.
pid_t SpawnRefusing(const std::string& project, const char* stage, const std::string& errFile,
                    const std::vector<std::string>& env) {
  SpawnSpec spec;
  spec.args = {"tessellwhirl", "--project", project, stage};
  spec.env = env;
  spec.err = errFile;
  return SpawnProgram(TW_REFUSING_PLAYER_EXE, spec);
}

// A stage file whose placed-block count asks for more than a gigabyte of blocks: the bytes of a
// stage without objects up to that count, the count, and a hole as long as the count's entries
// need at their smallest (a sparse file: nothing is written there), then the trailer.
// The bytes of the stage's file.
std::string StageFileBytes(cStage& stage) {
  FILE* fp = std::tmpfile();
  if (!fp) return "";
  const int32_t version = DATA_VERSION;
  std::fwrite(&version, 4, 1, fp);
  stage.Save(fp);
  std::string bytes(static_cast<size_t>(std::ftell(fp)), '\0');
  std::rewind(fp);
  const bool read = std::fread(bytes.data(), 1, bytes.size(), fp) == bytes.size();
  std::fclose(fp);
  return read ? bytes : "";
}

bool WriteHugeCountStage(const std::string& path) {
  // The count of the placed blocks is where a stage without objects and the same stage with one
  // placed block (and no other change) first differ.
  cStage none = fixture::Stage(30, 15);
  cStage one = none;
  one.m_vPlacedBlock.push_back(cBlockData());
  const std::string a = StageFileBytes(none);
  const std::string b = StageFileBytes(one);
  if (a.empty() || b.size() <= a.size()) return false;
  const size_t at = static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
  std::string bytes = a.substr(0, at);
  const uint32_t count = static_cast<uint32_t>((size_t{1} << 30) / sizeof(cBlockData) + 1);
  bytes += ByteWriter().U32(count).str();
  const size_t size = bytes.size() + size_t{count} * (4 + MIN_BLOCK_BYTES) + 64;
  WriteFileBytes(path, bytes);
  if (truncate(path.c_str(), static_cast<off_t>(size - 4)) != 0) return false;
  std::FILE* out = std::fopen(path.c_str(), "ab");
  if (!out) return false;
  const int32_t trailer = STAGE_TRAILER;
  const bool written = std::fwrite(&trailer, 4, 1, out) == 1;
  return std::fclose(out) == 0 && written;
}

// A stage whose placed-block count asks for more memory than the system gives (allocations above
// 256 MiB refused): the loader thread's error is no close. The program ends as a failure: status
// 1, one line on standard error naming the file and the reason, the reason in the report log,
// nothing under user_data changed.
TEST(PlayerRun, AStageTooLargeForTheMemoryEndsTheProgramAsAFailure) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  ASSERT_TRUE(WriteHugeCountStage(project + "/data/stg4/huge.stg4_000"));
  const auto userData = FilesUnder(project + "/user_data");
  const std::string err = dir / "err.txt";
  const pid_t pid = SpawnRefusing(project, "data\\stg4\\huge.stg4", err, {"TW_REFUSE_ABOVE_MB=256"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 1) << ReadFileBytes(err);
  const std::string line = "the stage file data\\stg4\\huge.stg4_000 cannot be loaded: out of memory";
  EXPECT_EQ(ProgramLines(ReadFileBytes(err)), std::vector<std::string>{"tessellwhirl: " + line}) << ReadFileBytes(err);
  EXPECT_NE(ReportOf(project).find("\nFailure : " + line + "\n"), std::string::npos) << ReportOf(project);
  EXPECT_EQ(FilesUnder(project + "/user_data"), userData);
}

// 4,000 piled characters placed with the memory running short (the bytes held through operator
// new limited to 4, 12 and 16 MiB; at 24 MiB the stage plays): the program ends as a failure
// (status 1, one line on standard error, that line in the report log), never a crash and never a
// silent close; the short limits run out in the placing.
TEST(PlayerRun, PlacingAStageWithTheMemoryRunningShortEndsAsAFailure) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  {
    cStage piled = fixture::PiledStage(4000, 10);
    fixture::Project files(project);
    ASSERT_TRUE(files.WriteStage(piled, "piled"));
  }
  int placingFailures = 0;
  for (int mb : {4, 12, 16}) {
    SCOPED_TRACE("bytes held up to " + std::to_string(mb) + " MiB");
    std::remove((project + "/Report_Game.txt").c_str());
    const std::string err = dir / ("err" + std::to_string(mb) + ".txt");
    const pid_t pid = SpawnRefusing(project, "data\\stg4\\piled.stg4", err, {"TW_REFUSE_TOTAL_MB=" + std::to_string(mb)});
    ASSERT_GT(pid, 0);
    const int code = WaitExit(pid, LoadStretchedMs(20000));
    const std::string errText = ReadFileBytes(err);
    const std::string report = ReportOf(project);
    EXPECT_EQ(code, 1) << errText << report;
    const std::vector<std::string> lines = ProgramLines(errText);
    ASSERT_EQ(lines.size(), 1u) << errText;
    EXPECT_NE(report.find("\nFailure : " + lines[0].substr(std::string("tessellwhirl: ").size()) + "\n"), std::string::npos)
        << report;
    if (lines[0].find("cannot be set up for play: out of memory") != std::string::npos) ++placingFailures;
  }
  EXPECT_GT(placingFailures, 0) << "no limit ran short in the placing";
}

// 200 piled characters: the characters' room past the first 64 comes in blocks of 2 MiB, which
// the system refuses (allocations above 1,600 KiB refused: the start-up's largest, the screen's
// surfaces of 1,200 KiB, are had). The memory runs out while the stage is placed, and that is
// what the line says, not a reference to the report log.
TEST(PlayerRun, MemoryRunningOutWhileTheStageIsPlacedIsToldAsSuch) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  {
    cStage piled = fixture::PiledStage(200, 10);
    fixture::Project files(project);
    ASSERT_TRUE(files.WriteStage(piled, "piled"));
  }
  const auto userData = FilesUnder(project + "/user_data");
  const std::string err = dir / "err.txt";
  const pid_t pid = SpawnRefusing(project, "data\\stg4\\piled.stg4", err, {"TW_REFUSE_ABOVE_KB=1600"});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 1) << ReadFileBytes(err);
  const std::string line = "the stage data\\stg4\\piled.stg4_000 cannot be set up for play: out of memory";
  EXPECT_EQ(ProgramLines(ReadFileBytes(err)), std::vector<std::string>{"tessellwhirl: " + line}) << ReadFileBytes(err);
  EXPECT_NE(ReportOf(project).find("\nFailure : " + line + "\n"), std::string::npos) << ReportOf(project);
  EXPECT_EQ(FilesUnder(project + "/user_data"), userData);
}

// A stage whose two placed blocks are named with 10 and 14 MiB. With allocations above 15 MiB
// refused, both names are had and the stage plays; above 8 MiB refused, the names cannot be had:
// a failure, out of memory. A name whose stored length is one byte longer than all the file holds
// after it: a failure, the stage cannot be played. Never a crash, never a quiet close, and nothing read
// past the file's bytes (the sanitizers watch the copy of the program these tests start).
TEST(PlayerRun, AStageWhoseNamesCannotBeHadOrRunPastItsEndEndsAsAFailure) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  {
    cStage stage = fixture::Stage(30, 15);
    cBlockData a = fixture::Block(1), b = fixture::Block(2);
    a.m_strName.assign(size_t{10} << 20, 'a');
    b.m_strName.assign(size_t{14} << 20, 'b');
    fixture::Place(stage, a, 3, 12);
    fixture::Place(stage, b, 4, 12);
    fixture::Place(stage, fixture::Hero(2), 2, 14);
    fixture::StartAtOnce(stage);
    fixture::Project files(project);
    ASSERT_TRUE(files.WriteStage(stage, "names"));
  }
  // The same file with the stored length of a 14 MiB name one more than the bytes after it.
  std::string bytes = ReadFileBytes(project + "/data/stg4/names.stg4_000");
  const size_t at = bytes.find(std::string(64, 'b'));
  ASSERT_TRUE(at != std::string::npos && at >= 4);
  int32_t length = 0;
  std::memcpy(&length, bytes.data() + at - 4, 4);
  ASSERT_EQ(length, (14 << 20) + 1);
  length = static_cast<int32_t>(bytes.size() - at + 1);
  std::memcpy(bytes.data() + at - 4, &length, 4);
  WriteFileBytes(project + "/data/stg4/longer.stg4_000", bytes);
  bytes.clear();

  const struct {
    const char* stage;
    const char* refused;
    const char* failure;  // null: the stage plays
    const char* reported;  // in the report log
  } cases[] = {
      {"names", "15", nullptr, nullptr},
      {"names", "8", "the stage file data\\stg4\\names.stg4_000 cannot be loaded: out of memory",
       "\nFailure : the stage file data\\stg4\\names.stg4_000 cannot be loaded: out of memory\n"},
      {"longer", "", "start-up failed: the stage file data\\stg4\\longer.stg4_000 cannot be loaded: damaged or cut short",
       " data\\stg4\\longer.stg4_000 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stage) + ", allocations refused above " + c.refused + " MiB");
    std::remove((project + "/Report_Game.txt").c_str());
    const auto userData = FilesUnder(project + "/user_data");
    const std::string err = dir / "err.txt";
    const std::string stage = std::string("data\\stg4\\") + c.stage + ".stg4";
    const pid_t pid = SpawnRefusing(project, stage.c_str(), err, {std::string("TW_REFUSE_ABOVE_MB=") + c.refused});
    ASSERT_GT(pid, 0);
    if (!c.failure) {
      EXPECT_TRUE(WaitStarted(pid)) << ReadFileBytes(err);
      kill(pid, SIGTERM);
      EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0) << ReadFileBytes(err);
      EXPECT_EQ(ProgramLines(ReadFileBytes(err)), std::vector<std::string>{}) << ReadFileBytes(err);
      EXPECT_EQ(ReportOf(project).find("Failure : "), std::string::npos) << ReportOf(project);
      continue;
    }
    EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 1) << ReadFileBytes(err);
    EXPECT_EQ(ProgramLines(ReadFileBytes(err)), std::vector<std::string>{std::string("tessellwhirl: ") + c.failure})
        << ReadFileBytes(err);
    EXPECT_NE(ReportOf(project).find(c.reported), std::string::npos) << ReportOf(project);
    EXPECT_EQ(FilesUnder(project + "/user_data"), userData);
  }
}

// The copy of the player named (the player itself, or the one whose operator new refuses what
// env says) with the library that fails the load of a file preloaded, started on the project with a
// stage; standard error to errFile.
pid_t SpawnWithLoadFaults(const char* exe, const std::string& project, const char* stage, const std::string& errFile,
                          std::vector<std::string> env) {
  SpawnSpec spec;
  spec.args = {"tessellwhirl", "--project", project, stage};
  env.push_back(std::string("LD_PRELOAD=") + TW_LOAD_FAULTS_LIB);
  env.push_back(AsanOptionsWithPreload());
  spec.env = env;
  spec.err = errFile;
  return SpawnProgram(exe, spec);
}

// A stage named at start that another program cuts shorter while the program loads it, or that
// the system cannot give the memory to load (its mapping and its copy refused, or the loader's
// thread refused, as an address-space limit refuses them), is never played and never called
// damaged for it: status 1, one line that says why, the same line in the report log. The cut
// comes right after the trailer check has mapped the file (the check reads zeros in place of the
// end mark), or right after the loader has: inside the page it reads last (only the end mark
// lost, or more), or at 100 bytes.
TEST(PlayerRun, AStageCutOrNotHeldWhileItLoadsAtStartIsNeverPlayed) {
  TempDir dir;
  cStage cut = fixture::Stage(40, 15);
  for (int i = 0; i < 300; ++i) fixture::Place(cut, fixture::Block(1), i % 40, 14);
  fixture::Place(cut, fixture::Hero(2), 2, 13);
  fixture::StartAtOnce(cut);
  cStage names = cut;
  cBlockData named = fixture::Block(1);
  named.m_strName.assign(size_t{10} << 20, 'a');
  fixture::Place(names, named, 3, 12);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const std::string stageLine = "the stage file data\\stg4\\s.stg4_000 ";
  // Half-way into the page that holds the file's last byte.
  const auto InsideTheLastPage = [](size_t size, size_t page) -> size_t {
    const size_t last = (size - 1) / page * page;
    return last + (size - last) / 2;
  };
  const struct {
    const char* what;
    bool large;       // the stage with a 10 MiB name, else one of a few pages
    std::vector<std::string> env;
    size_t (*cutTo)(size_t size, size_t page);  // the size the file is cut to; null: no cut
    bool startUp;     // the line is start-up's (the loader left it to start-up to tell), else the loader's
    const char* line;
  } cases[] = {
      {"cut after the trailer check's mapping, inside its last page", false, {"TW_LOAD_FAULT_CUT=1:"}, InsideTheLastPage, false,
       "is damaged: its end mark is missing"},
      {"cut after the loader's mapping: the end mark lost", false, {"TW_LOAD_FAULT_CUT=2:"}, [](size_t size, size_t) { return size - 4; }, true,
       "cannot be loaded: cut short while it was read"},
      {"cut after the loader's mapping, inside its last page", false, {"TW_LOAD_FAULT_CUT=2:"}, InsideTheLastPage, true,
       "cannot be loaded: cut short while it was read"},
      {"cut after the loader's mapping, at 100 bytes", false, {"TW_LOAD_FAULT_CUT=2:"}, [](size_t, size_t) -> size_t { return 100; }, true,
       "cannot be loaded: cut short while it was read"},
      {"the loader's thread refused", false, {"TW_LOAD_FAULT_NO_THREAD=1"}, nullptr, false,
       "cannot be loaded: its loader thread cannot be started: out of memory or threads (Resource temporarily "
       "unavailable)"},
      {"its mapping and its copy refused", true, {"TW_LOAD_FAULT_NO_MAP=1", "TW_REFUSE_ABOVE_MB=8"}, nullptr, false,
       "cannot be loaded: out of memory"},
  };
  std::vector<TempDir> dirs(std::size(cases));
  std::vector<pid_t> pids;
  std::vector<size_t> sizes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string project = dirs[i] / "game";
    ASSERT_TRUE(appfixture::WriteProject(project));
    {
      fixture::Project files(project);
      ASSERT_TRUE(files.WriteStage(cases[i].large ? names : cut, "s"));
    }
    const std::string file = project + "/data/stg4/s.stg4_000";
    const size_t size = ReadFileBytes(file).size();
    ASSERT_GT(size, 3 * page);
    std::vector<std::string> env = cases[i].env;
    env.push_back("TW_LOAD_FAULT_FILE=" + file);
    const size_t to = cases[i].cutTo ? cases[i].cutTo(size, page) : size;
    if (cases[i].cutTo) env[0] += std::to_string(to);
    sizes.push_back(to);
    pids.push_back(SpawnWithLoadFaults(cases[i].large ? TW_REFUSING_PLAYER_EXE : TW_PLAYER_EXE, project,
                                       "data\\stg4\\s.stg4", dirs[i] / "err.txt", env));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    ASSERT_GT(pids[i], 0);
    const std::string err = ReadFileBytes(dirs[i] / "err.txt");
    EXPECT_EQ(WaitExit(pids[i], LoadStretchedMs(20000)), 1) << err;
    EXPECT_EQ(ReadFileBytes(dirs[i] / "game/data/stg4/s.stg4_000").size(), sizes[i]) << "the cut was made";
    const std::string line = (cases[i].startUp ? "start-up failed: " : "") + stageLine + cases[i].line;
    const std::vector<std::string> lines = ProgramLines(ReadFileBytes(dirs[i] / "err.txt"));
    EXPECT_EQ(lines, std::vector<std::string>{"tessellwhirl: " + line}) << ReadFileBytes(dirs[i] / "err.txt");
    const std::string report = ReadFileBytes(dirs[i] / "game/Report_Game.txt");
    EXPECT_NE(report.find("\nFailure : " + line + "\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("\nFailure : "), report.rfind("\nFailure : ")) << report;
  }
}

// A library that ends the program through exit() while it runs, as one that gives up does (the
// preloaded library calls it): the program ends at once, status 1, with one line on standard
// error and the same words as the report log's one "Failure : " line. Where the exit comes first
// (the named stage's first mapping), it is the failure told; where it comes after a failure was
// told (a picture of the start-up missing, right after its line), that failure's line stands
// alone and the exit is kept in the log under "Also".
TEST(PlayerRun, AnExitFromALibraryEndsTheProgramWithOneFailureLine) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the preloaded library that fails a load does not start under ThreadSanitizer";
#endif
  const std::string exitLine = "the program was ended from outside its shutdown";
  const struct {
    const char* what;
    bool first;  // the exit comes first, at the stage's mapping; else after the picture's failure
    std::string line;
    std::vector<std::string> also;
  } cases[] = {
      {"the exit first", true, exitLine, {}},
      {"the exit after a failure was told", false, "the picture bmp\\Debug.bmp cannot be loaded: No such file or directory",
       {"Also : " + exitLine}},
  };
  std::vector<TempDir> dirs(std::size(cases));
  std::vector<pid_t> pids;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string project = dirs[i] / "game";
    ASSERT_TRUE(appfixture::WriteProject(project));
    std::vector<std::string> env = {"TW_LOAD_FAULT_EXIT=1"};
    if (cases[i].first) {
      cStage stage = fixture::Stage(30, 15);
      fixture::Place(stage, fixture::Block(1), 0, 14);
      fixture::Place(stage, fixture::Hero(2), 2, 13);
      ASSERT_TRUE(fixture::Project(project).WriteStage(stage, "s"));
      env.push_back("TW_LOAD_FAULT_FILE=" + project + "/data/stg4/s.stg4_000");
    } else {
      std::filesystem::remove(project + "/bmp/Debug.bmp");
    }
    pids.push_back(SpawnWithLoadFaults(TW_PLAYER_EXE, project, "data\\stg4\\s.stg4", dirs[i] / "err.txt", env));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    ASSERT_GT(pids[i], 0);
    const std::string err = ReadFileBytes(dirs[i] / "err.txt");
    EXPECT_EQ(WaitExit(pids[i], LoadStretchedMs(20000)), 1) << err;
    EXPECT_EQ(ReadFileBytes(dirs[i] / "err.txt"), "tessellwhirl: " + cases[i].line + "\n");
    const std::string report = ReadFileBytes(dirs[i] / "game/Report_Game.txt");
    EXPECT_EQ(LinesStartingWith(report, "Failure : "), std::vector<std::string>{"Failure : " + cases[i].line}) << report;
    EXPECT_EQ(LinesStartingWith(report, "Also : "), cases[i].also) << report;
  }
}

// A data file read at start-up for which memory runs out ends start-up as out of memory, never
// as a damaged file, though the file opens and reads whole when it is opened again: the C
// library's record of its open refused once, or a text in it longer than the memory the player
// may take at once (the refusing player's operator new, with a text of 9 MiB). A file cut short
// is still damaged. A file that another program cuts right after the player has mapped it is cut
// short while it was read: inside the page it reads last, whose lost bytes read as zeros without
// any sign (a list of one page cut in half; Sound.dat of four pages, by a text of 12 KiB, cut
// half-way into its last page), or at 100 bytes, where its touch of the lost pages is signalled.
// Status 1, one line that names the file, the same line in the report log.
TEST(PlayerRun, ADataFileReadWithoutMemoryAtStartUpIsNotCalledDamaged) {
  enum How { kOpenRefused, kTextTooLong, kCut, kCutWhileRead };
  const std::string longText(size_t{9} << 20, 't');
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Half-way into the page that holds the file's last byte.
  const auto InsideTheLastPage = [](size_t size, size_t page) -> size_t {
    const size_t last = (size - 1) / page * page;
    return last + (size - last) / 2;
  };
  const auto At100Bytes = [](size_t, size_t) -> size_t { return 100; };
  const struct {
    const char* file;  // as the line names it, under the project
    How how;
    const char* why;
    size_t (*cutTo)(size_t size, size_t page) = nullptr;  // kCutWhileRead: the size the file is cut to
    size_t minPages = 0;                                  // kCutWhileRead: the pages the file holds at least
  } cases[] = {
      {"data\\database\\Anime.dat", kOpenRefused, "out of memory"},
      {"data\\database\\Bmp_CharaExc.dat", kOpenRefused, "out of memory"},
      {"data\\database\\SwordType.dat", kOpenRefused, "out of memory"},
      {"data\\database\\Effect.dat", kOpenRefused, "out of memory"},
      {"data\\database\\Sound.dat", kTextTooLong, "out of memory"},
      {"data\\database\\Effect.dat", kCut, "damaged or cut short"},
      {"data\\database\\Anime.dat", kCutWhileRead, "cut short while it was read", InsideTheLastPage, 1},
      {"data\\database\\Effect.dat", kCutWhileRead, "cut short while it was read", InsideTheLastPage, 1},
      {"data\\database\\Sound.dat", kCutWhileRead, "cut short while it was read", InsideTheLastPage, 4},
      {"data\\database\\Sound.dat", kCutWhileRead, "cut short while it was read", At100Bytes, 4},
      {"data\\System.dat", kOpenRefused, "out of memory"},
      {"data\\System.dat", kTextTooLong, "out of memory"},
      {"data\\System.dat", kCut, "damaged or cut short"},
      {"data\\System.dat", kCutWhileRead, "cut short while it was read", InsideTheLastPage, 1},
      {"data\\WorldMap.dat", kOpenRefused, "out of memory"},
      {"data\\WorldMap.dat", kTextTooLong, "out of memory"},
      {"data\\WorldMap.dat", kCut, "damaged or cut short"},
      {"data\\CommonPalette.cplt4", kOpenRefused, "out of memory"},
      {"data\\CommonPalette.cplt4", kTextTooLong, "out of memory"},
      {"data\\CommonPalette.cplt4", kCut, "damaged or cut short"},
  };
  std::vector<TempDir> dirs(std::size(cases));
  std::vector<pid_t> pids;
  std::vector<std::string> paths;
  std::vector<size_t> sizes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    const std::string project = dirs[i] / "game";
    ASSERT_TRUE(appfixture::WriteProject(project));
    std::string file = project + "/" + cases[i].file;
    std::replace(file.begin(), file.end(), '\\', '/');
    paths.push_back(file);
    sizes.push_back(0);
    const std::string name = cases[i].file;
    if (cases[i].how == kCutWhileRead) {
      if (cases[i].minPages > 1) {
        fixture::Project game(project);
        game.database.m_vSound[1].m_strFile.assign(size_t{12} << 10, 's');
        ASSERT_TRUE(game.WriteDatabase());
      }
      const size_t size = ReadFileBytes(file).size();
      ASSERT_GT(size, (cases[i].minPages - 1) * page);
      sizes.back() = cases[i].cutTo(size, page);
      ASSERT_LT(sizes.back(), size);
      pids.push_back(SpawnWithLoadFaults(TW_PLAYER_EXE, project, "data\\stg4\\free.stg4", dirs[i] / "err.txt",
                                         {"TW_LOAD_FAULT_CUT=1:" + std::to_string(sizes.back()),
                                          "TW_LOAD_FAULT_FILE=" + file}));
      continue;
    }
    if (cases[i].how == kTextTooLong) {
      fixture::Project files(project);
      bool written = false;
      if (name == "data\\database\\Sound.dat") {
        files.database.m_vSound[1].m_strFile = longText;
        written = files.WriteDatabase();
      } else if (name == "data\\System.dat") {
        files.systemData.m_strTitle = longText;
        written = files.WriteSystemData();
      } else if (name == "data\\WorldMap.dat") {
        files.worldMap.m_strName = longText;
        written = files.WriteWorldMap();
      } else {
        files.commonPalette.m_vBlock[0].m_strName = longText;
        written = files.WriteCommonPalette();
      }
      ASSERT_TRUE(written);
      ASSERT_GT(ReadFileBytes(file).size(), longText.size());
      pids.push_back(SpawnRefusing(project, "data\\stg4\\free.stg4", dirs[i] / "err.txt", {"TW_REFUSE_ABOVE_MB=8"}));
      continue;
    }
    // Its version and half of a count.
    if (cases[i].how == kCut) WriteFileBytes(file, std::string("\x16\x03\0\0\x04\0", 6));
    const std::string refused = cases[i].how == kOpenRefused ? "1" : "0";
    pids.push_back(SpawnWithLoadFaults(TW_PLAYER_EXE, project, "data\\stg4\\free.stg4", dirs[i] / "err.txt",
                                       {"TW_LOAD_FAULT_FILE=" + file, "TW_LOAD_FAULT_NO_RECORD=" + refused}));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(std::string(cases[i].file) + ": " + cases[i].why);
    ASSERT_GT(pids[i], 0);
    EXPECT_EQ(WaitExit(pids[i], LoadStretchedMs(20000)), 1);
    if (cases[i].how == kCutWhileRead) {
      EXPECT_EQ(ReadFileBytes(paths[i]).size(), sizes[i]) << "the cut was made";
    }
    const std::string line = std::string("start-up failed: ") + cases[i].file + " cannot be read: " + cases[i].why;
    const std::string err = ReadFileBytes(dirs[i] / "err.txt");
    EXPECT_EQ(ProgramLines(err), std::vector<std::string>{"tessellwhirl: " + line}) << err;
    // The record left by the read that ran out of memory is let go at the close as any other.
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    const std::string report = ReadFileBytes(dirs[i] / "game/Report_Game.txt");
    EXPECT_NE(report.find("\nFailure : " + line + "\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("\nFailure : "), report.rfind("\nFailure : ")) << report;
  }
}

// A failure in play (the hero's flow shows a picture whose file is not there, in the first frame
// of a stage named at start, windowed): status 1, the line, the line in the report log, and
// nothing under user_data changed: the close that follows the failure does not save the window's
// placement, which a person's close does (PlaysTheNamedStageAndClosesInOrderOnSigterm).
TEST(PlayerRun, AFailureInPlayChangesNothingUnderUserData) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  {
    fixture::Project files(project);
    files.database.m_vPicture.resize(2);
    files.database.m_vPicture[1] = fixture::FileRecord<cPictureData>("sign", "pic\\missing.bmp");
    cFlowCmd picture = fixture::Command(CMD_PICTURE);
    picture.m_vParam[0] = 1;
    picture.m_vParam[6] = 1;  // in front of the stage
    picture.m_vParam[7] = 100;
    picture.m_vParam[8] = 2;  // for a time
    picture.m_vParam[9] = 10;
    cCharaData hero = fixture::Hero(2);
    hero.m_vFlow.assign(1, fixture::Flow(TRIGGER_ALWAYS, {picture}));
    cStage stage = fixture::Stage(30, 15);
    fixture::Place(stage, fixture::Block(1), 0, 14);
    fixture::Place(stage, hero, 2, 13);
    ASSERT_TRUE(files.WriteDatabase());
    ASSERT_TRUE(files.WriteStage(stage, "pic"));
  }
  const auto userData = FilesUnder(project + "/user_data");
  const std::string err = dir / "err.txt";
  const pid_t pid = Spawn({"tessellwhirl", "--project", project, "data\\stg4\\pic.stg4"}, err);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, LoadStretchedMs(20000)), 1) << ReadFileBytes(err);
  const std::string line = "the picture pic\\missing.bmp cannot be loaded: No such file or directory";
  EXPECT_EQ(ProgramLines(ReadFileBytes(err)), std::vector<std::string>{"tessellwhirl: " + line}) << ReadFileBytes(err);
  const std::string report = ReportOf(project);
  EXPECT_NE(report.find("\nFailure : " + line + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nBpp : "), std::string::npos) << "the failure came in play: " << report;
  EXPECT_EQ(FilesUnder(project + "/user_data"), userData);
}

// Two failures in one run, one after the other on the game thread as the title screen is set up:
// its picture is not there, and its menu, one entry named with 1,100 characters, is wider than
// any surface (32 x 1,100 + 34 pixels, past 32,768). Each failure comes with a box when it comes
// alone; here only the first one's is shown (without a display a box is kept in the report log,
// "[caption] text"). Both are in the report log, the first one's as the run's one "Failure" line
// and the second under "Also"; the program ends with status 1 and the first one's line alone on
// standard error.
TEST(PlayerRun, TwoFailuresInOneRunShowOneBox) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  {
    fixture::Project files(project);
    files.systemData.m_bTitleMenuCentre = 0;
    files.systemData.m_vTitleMenu.CheckedAt(0).m_strName.assign(1100, 'x');
    ASSERT_TRUE(files.WriteSystemData());
  }
  ASSERT_EQ(std::remove((project + "/bmp/Title.bmp").c_str()), 0);
  const std::string err = dir / "err.txt";
  const pid_t pid = Spawn({"tessellwhirl", "--project", project}, err);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitExit(pid, LoadStretchedMs(20000)), 1) << ReadFileBytes(err);
  const std::string first = "the picture bmp\\Title.bmp cannot be loaded: No such file or directory";
  EXPECT_EQ(ProgramLines(ReadFileBytes(err)), std::vector<std::string>{"tessellwhirl: " + first}) << ReadFileBytes(err);
  const std::string report = ReportOf(project);
  EXPECT_EQ(LinesStartingWith(report, "Failure : "), std::vector<std::string>{"Failure : " + first}) << report;
  EXPECT_NE(report.find("\nAlso : the title menu's panel cannot be made: out of memory\n"), std::string::npos)
      << "the second failure did not come: " << report;
  EXPECT_EQ(LinesStartingWith(report, "[エラー] "), std::vector<std::string>{"[エラー] bmp\\Title.bmp の読み込みに失敗！"})
      << report;
}

// Whether the signal waits, sent to the process and not yet taken by any of its threads.
bool SignalPending(pid_t pid, int sig) {
  const std::string status = ReadFileBytes("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("\nShdPnd:");
  if (at == std::string::npos) return false;
  const unsigned long long pending = std::strtoull(status.c_str() + at + 8, nullptr, 16);
  return (pending >> (sig - 1)) & 1;
}

// A close (SIGTERM) while the signal watcher can have no memory at all (the copy of the player
// refusing every allocation of that thread from a SIGUSR1 on): the close comes all the same, and
// the program closes in order within the limit, status 0, saving what a close saves.
TEST(PlayerRun, ACloseWhileTheSignalWatcherHasNoMemoryIsAClose) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  const std::string err = dir / "err.txt";
  const pid_t pid = SpawnRefusing(project, "data\\stg4\\free.stg4", err, {"TW_REFUSE_THREAD_ON_SIGUSR1=close watch"});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitStarted(pid)) << ReadFileBytes(err);
  kill(pid, SIGUSR1);
  EXPECT_TRUE(WaitFor([&] { return !SignalPending(pid, SIGUSR1); }, LoadStretchedMs(5000)));
  kill(pid, SIGTERM);
  const CloseClock close;
  EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 0) << ReadFileBytes(err);
  EXPECT_TRUE(close.WithinLimit("closing with the signal watcher's memory refused"));
  EXPECT_EQ(ProgramLines(ReadFileBytes(err)), std::vector<std::string>{}) << ReadFileBytes(err);
  // Closed in order: the window placement is saved (32 bytes).
  EXPECT_EQ(ReadFileBytes(project + "/user_data/Window.dat").size(), 32u);
}

// Standard error a pipe whose reader has gone (a launcher that did not keep it): every line the
// program writes there is lost, and nothing else changes: a stage named that is not there is
// told and the program plays on until its close (status 0), a start-up that fails ends with
// status 1; never an end by SIGPIPE.
TEST(PlayerRun, ABrokenPipeOnStandardErrorChangesNothing) {
  struct Case {
    const char* what;
    bool spoil;  // the game's data removed: the start-up fails
    int status;
  } cases[] = {{"a stage named that is not there, then a close", false, 0}, {"a start-up that fails", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string project = dir / "game";
    ASSERT_TRUE(appfixture::WriteProject(project));
    if (c.spoil) std::filesystem::remove_all(project + "/data");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    SpawnSpec spec;
    spec.args = {"tessellwhirl", "--project", project, "data\\stg4\\none.stg4"};
    spec.errFd = ends[1];
    const pid_t pid = SpawnProgram(TW_PLAYER_EXE, spec);
    close(ends[1]);
    ASSERT_GT(pid, 0);
    if (c.status == 0) {
      EXPECT_TRUE(WaitStarted(pid));
      kill(pid, SIGTERM);
    }
    EXPECT_EQ(WaitExit(pid, c.status == 0 ? ExitWaitMs() : LoadStretchedMs(20000)), c.status);
    // The line was written all the same (in the report log too).
    EXPECT_NE(ReportOf(project).find(c.spoil ? "Failure : start-up failed" : "data\\stg4\\none.stg4"), std::string::npos)
        << ReportOf(project);
  }
}

// Memory that runs out on the window thread (the copy of the player refusing every allocation of
// its main thread from a SIGUSR1 on): early in the start (the report log begun), and in play
// followed by a close. The program ends as a failure each time: status 1, one line naming the
// window thread and the error, that line in the report log; never std::terminate, nothing left
// under user_data.
TEST(PlayerRun, MemoryRunningOutOnTheWindowThreadEndsTheProgramAsAFailure) {
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  for (const bool inPlay : {false, true}) {
    SCOPED_TRACE(inPlay ? "in play, then closed" : "early in the start");
    std::remove((project + "/Report_Game.txt").c_str());
    const auto userData = FilesUnder(project + "/user_data");
    const std::string err = dir / "err.txt";
    const pid_t pid = SpawnRefusing(project, "data\\stg4\\free.stg4", err, {"TW_REFUSE_MAIN_ON_SIGUSR1=1"});
    ASSERT_GT(pid, 0);
    if (inPlay) {
      EXPECT_TRUE(WaitStarted(pid)) << ReadFileBytes(err);
    } else {
      EXPECT_TRUE(WaitFor([&] { return !ReportOf(project).empty(); }, LoadStretchedMs(20000), 1));
    }
    kill(pid, SIGUSR1);
    if (inPlay) kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 1) << ReadFileBytes(err);
    const std::string errText = ReadFileBytes(err);
    EXPECT_EQ(errText.find("terminate called"), std::string::npos) << errText;
    const std::vector<std::string> lines = ProgramLines(errText);
    ASSERT_EQ(lines.size(), 1u) << errText;
    // In play the error comes in a message's handling, which the window thread survives to close
    // in order; early it may come in the start-up's own steps.
    if (inPlay) {
      EXPECT_EQ(lines[0], "tessellwhirl: the window thread failed: out of memory");
    } else {
      EXPECT_EQ(lines[0].rfind("tessellwhirl: the window thread ", 0), 0u) << lines[0];
      EXPECT_NE(lines[0].find("out of memory"), std::string::npos) << lines[0];
    }
    EXPECT_NE(ReportOf(project).find("\nFailure : " + lines[0].substr(std::string("tessellwhirl: ").size()) + "\n"),
              std::string::npos)
        << ReportOf(project);
    EXPECT_EQ(FilesUnder(project + "/user_data"), userData);
  }
}

// Memory refused in play on every thread, malloc itself (the C library's files, every library's
// memory) as well as operator new, from the 1st, 3rd and 1,000th call after a SIGUSR1 on (the
// copy of the player whose malloc refuses, support/refusing_malloc.cpp): whichever thread fails
// first, the program ends as a failure, status 1, with one whole line on standard error that names
// memory running out, and the same line as the one "Failure : ..." line of the report log (the
// failures of the other threads it reaches come under "Also : ...").
TEST(PlayerRun, MallocRefusedOnEveryThreadEndsWithTheFailureLineInBothPlaces) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer's run-time, while it starts, looks up symbols, which takes memory from
  // malloc: the malloc taken over is instrumented and faults before the run-time is up.
  GTEST_SKIP() << "a malloc of the program's own does not start under ThreadSanitizer";
#endif
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_TRUE(appfixture::WriteProject(project));
  for (const char* from : {"1", "3", "1000"}) {
    SCOPED_TRACE(std::string("malloc refused from the call ") + from);
    std::remove((project + "/Report_Game.txt").c_str());
    const std::string err = dir / "err.txt";
    SpawnSpec spec;
    spec.args = {"tessellwhirl", "--project", project, "data\\stg4\\free.stg4"};
    spec.env = {std::string("TW_REFUSE_MALLOC_FROM_SIGUSR1=") + from};
    spec.err = err;
    const pid_t pid = SpawnProgram(TW_REFUSING_MALLOC_PLAYER_EXE, spec);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitStarted(pid)) << ReadFileBytes(err);
    kill(pid, SIGUSR1);
    EXPECT_EQ(WaitExit(pid, ExitWaitMs()), 1) << ReadFileBytes(err);
    const std::string errText = ReadFileBytes(err);
    const std::vector<std::string> lines = ProgramLines(errText);
    ASSERT_EQ(lines.size(), 1u) << errText;
    EXPECT_NE(errText.find(lines[0] + "\n"), std::string::npos) << errText;
    EXPECT_NE(lines[0].find("out of memory"), std::string::npos) << lines[0];
    EXPECT_EQ(LinesStartingWith(ReportOf(project), "Failure : "),
              std::vector<std::string>{"Failure : " + lines[0].substr(std::string("tessellwhirl: ").size())})
        << ReportOf(project);
  }
}

}  // namespace
