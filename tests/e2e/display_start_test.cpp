// The player's start on a real X display (Xvfb) whose server refuses a connection now and then,
// as a server does when many programs connect to it at once on a busy machine.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/spawn.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "window_kit.h"
#include "x_display.h"

namespace {

// The abstract socket of a display's name (the one X clients try first, where every X server
// here listens too): held by the test on a display number no server uses. While it only holds
// the name, clients that try it are refused at once and go on to the display's socket file;
// armed, it resets the first `count` connections made there, as a busy server does, then it
// lets the name go.
class RefusingDisplaySocket {
 public:
  RefusingDisplaySocket() {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int n = 100 + getpid() % 300, tries = 0; fd_ >= 0 && tries < 300; ++tries, n = 100 + (n - 99) % 300) {
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      name.copy(addr.sun_path + 1, sizeof addr.sun_path - 2);
      const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (bind(fd_, reinterpret_cast<const sockaddr*>(&addr), length) == 0) {
        number_ = n;
        return;
      }
    }
  }
  ~RefusingDisplaySocket() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  RefusingDisplaySocket(const RefusingDisplaySocket&) = delete;
  RefusingDisplaySocket& operator=(const RefusingDisplaySocket&) = delete;

  // The display number whose name it holds; -1 when none could be had.
  int Number() const { return number_; }
  // From now on the first `count` connections are reset.
  bool Arm(int count) {
    if (number_ < 0 || listen(fd_, 16) != 0) return false;
    thread_ = std::thread([this, count] {
      while (!stop_.load() && refused_.load() < count) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) continue;
        close(client);
        ++refused_;
      }
      close(fd_);
      fd_ = -1;
    });
    return true;
  }
  int Refused() const { return refused_.load(); }

 private:
  int fd_ = -1;
  int number_ = -1;
  std::atomic<int> refused_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The display's server resets the program's first two connections: the program tries again,
// makes its window on the display and runs; nothing is told on standard error (no other display
// system is tried meanwhile), and SIGTERM closes it as usual.
TEST(DisplayStart, ConnectionsTheServerRefusesAreTriedAgain) {
  if (!ProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  RefusingDisplaySocket refusing;
  ASSERT_GE(refusing.Number(), 0) << "no display number is free";
  XDisplay display;
  std::string error;
  ASSERT_TRUE(display.Start(&error, LoadStretchedMs(10000), refusing.Number())) << error;
  ASSERT_TRUE(refusing.Arm(2));
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_NO_FATAL_FAILURE(CopySampleGame(project));
  Player player(display.Name(), project, dir / "player.log", "", kDesktopRenderer);
  ASSERT_GT(player.Pid(), 0);
  const unsigned long window = display.WaitWindow(player.Pid(), {}, LoadStretchedMs(30000));
  EXPECT_NE(window, 0u) << "no window; the program wrote:\n" << player.Output();
  EXPECT_EQ(refusing.Refused(), 2);
  kill(player.Pid(), SIGTERM);
  EXPECT_EQ(player.WaitExit(ExitWaitMs()), 0) << player.Output();
  EXPECT_EQ(player.Output(), "");
}

// Whether the process holds SIGTERM and SIGINT back (the blocked set of /proc/PID/status): the
// first instruction of the program's own has run.
bool HoldsCloseSignals(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("SigBlk:", 0) != 0) continue;
    const unsigned long long blocked = std::strtoull(line.c_str() + 7, nullptr, 16);
    const unsigned long long both = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1));
    return (blocked & both) == both;
  }
  return false;
}

// SIGTERM or Ctrl+C in the first second of a start on a display: the program ends as a close
// (status 0, nothing on standard error) without its window ever showing.
TEST(DisplayStart, ACloseInTheFirstSecondShowsNoWindow) {
  if (!ProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  XDisplay display;
  std::string error;
  ASSERT_TRUE(display.Start(&error, LoadStretchedMs(10000))) << error;
  TempDir dir;
  const std::string project = dir / "game";
  ASSERT_NO_FATAL_FAILURE(CopySampleGame(project));
  const struct {
    int sig;
    int delayMs;
  } cases[] = {{SIGTERM, 100}, {SIGINT, 400}, {SIGTERM, 700}};
  for (const auto& c : cases) {
    SCOPED_TRACE((c.sig == SIGINT ? std::string("SIGINT") : std::string("SIGTERM")) + " after " +
                 std::to_string(c.delayMs) + " ms");
    Player player(display.Name(), project, dir / "player.log", "", kDesktopRenderer);
    ASSERT_GT(player.Pid(), 0);
    ASSERT_TRUE(WaitFor([&] { return HoldsCloseSignals(player.Pid()); }, LoadStretchedMs(20000), 1));
    SleepMs(c.delayMs);
    kill(player.Pid(), c.sig);
    // Until the program has ended (left to be waited for), its mapped windows are looked for.
    bool shown = false;
    WaitFor(
        [&] {
          shown = shown || !display.WindowsOf(player.Pid()).empty();
          siginfo_t info{};
          return waitid(P_PID, static_cast<id_t>(player.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                 info.si_pid == player.Pid();
        },
        ExitWaitMs(), 2);
    EXPECT_FALSE(shown) << "the window showed";
    EXPECT_EQ(player.WaitExit(ExitWaitMs()), 0) << player.Output();
    EXPECT_EQ(player.Output(), "");
  }
}

}  // namespace
