#include "child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace runner {

namespace {

volatile sig_atomic_t g_running = 0;

long long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Adds the stacks of every thread of the process to its output (gdb, where the machine has it;
// given two minutes, so that the runner itself still ends).
void AddStacks(pid_t pid, const std::string& output, int limit) {
  FILE* out = std::fopen(output.c_str(), "a");
  if (!out) return;
  std::fprintf(out, "\n==== No end after %d s; the threads' stacks:\n", limit);
  std::fflush(out);
  const std::string command = "command -v gdb >/dev/null && timeout -s KILL 120 gdb -p " + std::to_string(pid) +
                              " -batch -nx -ex 'thread apply all bt' 2>&1";
  if (FILE* gdb = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, gdb)) {
      const std::string line = buffer;
      if (line.rfind('#', 0) == 0 || line.rfind("Thread ", 0) == 0) std::fputs(buffer, out);
    }
    pclose(gdb);
  }
  std::fclose(out);
}

// Waits up to a second for the process to end (its pidfd readable), or sleeps a tenth of one
// where the system has no pidfd.
void AwaitEnd(int pidfd) {
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    poll(&p, 1, 1000);
  } else {
    usleep(100000);
  }
}

}  // namespace

ChildEnd RunChild(const ChildSpec& spec) {
  for (const std::string* file : {&spec.output, &spec.marks}) {
    if (file->empty()) continue;
    const int fd = open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int out = open(spec.output.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    for (const std::string& v : spec.env) {
      const size_t eq = v.find('=');
      if (eq == std::string::npos) {
        unsetenv(v.c_str());
      } else {
        setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
      }
    }
    std::vector<char*> argv;
    for (const std::string& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s\n", argv[0]);
    _exit(127);
  }
  ChildEnd end;
  if (pid < 0) {
    end.status = 127;
    return end;
  }
  g_running = pid;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  long long seen = 0;
  double since = Now();
  while (true) {
    // Ended, but not yet reaped: its id stays its own, and so does its session's group.
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid) break;
    AwaitEnd(pidfd);
    const long long size = spec.marks.empty() ? 0 : FileSize(spec.marks);
    if (size != seen) {
      seen = size;
      since = Now();
    } else if (Now() - since > spec.limitSeconds) {
      AddStacks(pid, spec.output, spec.limitSeconds);
      end.hung = true;
      break;
    }
  }
  if (pidfd >= 0) close(pidfd);
  // What it started (a player, a display) goes with it.
  kill(-pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  g_running = 0;
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return end;
}

void KillRunningChild() {
  const pid_t pid = g_running;
  if (pid > 0) kill(-pid, SIGKILL);
}

}  // namespace runner

