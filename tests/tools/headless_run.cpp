/*
 * Runs play_headless through a shell, killed by timeout's SIGKILL when a limit is given, and
 * returns its combined output and exit status.
 */
#include "headless_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/wait.h"

HeadlessRun RunHeadless(const std::string& args, int timeoutMs) {
  HeadlessRun r;
  std::string command = std::string(PLAY_HEADLESS) + " " + args + " 2>&1";
  if (timeoutMs > 0) {
    // Rounds up to whole seconds: an unstretched 1500 ms gives 2.
    const int seconds = (LoadStretchedMs(timeoutMs) + 999) / 1000;
    command = "timeout -s KILL " + std::to_string(seconds) + " " + command;
  }
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
