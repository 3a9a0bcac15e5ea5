/*
 * Reads a process's threads from /proc: their ids from its task folder, and each thread's comm and
 * status files, with pid 0 meaning the calling process.
 */
#include "support/thread_wakeups.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

std::string TaskPath(pid_t pid, pid_t tid, const char* file) {
  return "/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/task/" + std::to_string(tid) + "/" + file;
}

}  // namespace

std::vector<pid_t> ThreadsOf(pid_t pid) {
  std::vector<pid_t> out;
  const std::string dir = "/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    // Only names starting with a digit are thread ids; this skips "." and "..".
    if (e->d_name[0] >= '0' && e->d_name[0] <= '9') out.push_back(static_cast<pid_t>(std::atol(e->d_name)));
  }
  closedir(d);
  return out;
}

std::string ThreadName(pid_t pid, pid_t tid) {
  std::ifstream in(TaskPath(pid, tid, "comm"));
  std::string name;
  std::getline(in, name);
  return name;
}

long long ThreadSleeps(pid_t pid, pid_t tid) {
  std::ifstream in(TaskPath(pid, tid, "status"));
  static const std::string kKey = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(in, line);) {
    // atoll skips the whitespace after the key, so the line "voluntary_ctxt_switches:\t42" yields
    // 42.
    if (line.compare(0, kKey.size(), kKey) == 0) return std::atoll(line.c_str() + kKey.size());
  }
  return -1;
}

pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }
