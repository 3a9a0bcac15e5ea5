#include "support/settled.h"

#include <dirent.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/bytes.h"
#include "support/wait.h"

namespace {

constexpr int kSampleMs = 100;
constexpr int kQuietSamples = 3;

// Whether the process is there and has not ended (a process that ended and is not yet awaited
// keeps its entry, with its threads' times frozen).
bool Runs(pid_t pid) {
  const char state = ProcessState(pid);
  return state && state != 'Z' && state != 'X';
}

// Each thread's nanoseconds running and waiting to run, by its id.
std::map<std::string, unsigned long long> WantedTimes(pid_t pid) {
  std::map<std::string, unsigned long long> times;
  const std::string task = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(task.c_str());
  if (!dir) return times;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    FILE* f = std::fopen((task + "/" + entry->d_name + "/schedstat").c_str(), "r");
    if (!f) continue;
    unsigned long long running = 0, waiting = 0;
    if (std::fscanf(f, "%llu %llu", &running, &waiting) == 2) times[entry->d_name] = running + waiting;
    std::fclose(f);
  }
  closedir(dir);
  return times;
}

}  // namespace

char ProcessState(pid_t pid) {
  const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  // "pid (name) state ...": the name may hold spaces and parentheses; the state follows the last ')'.
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

bool WaitSettled(pid_t pid, int ms) {
  const long long end = NowMs() + ms;
  std::map<std::string, unsigned long long> before = WantedTimes(pid);
  long long readBy = NowMs();
  int quiet = 0;
  while (NowMs() < end) {
    SleepMs(kSampleMs);
    if (!Runs(pid)) return false;
    const long long readFrom = NowMs();
    std::map<std::string, unsigned long long> now = WantedTimes(pid);
    // The sample is the least time that can lie between the two reads: from the end of the one
    // before to the start of this one. On a loaded machine this process may wait between a read
    // and its clock; measured against a longer span, a thread that wanted the processor all the
    // time could pass for a quiet one.
    const unsigned long long limitNs = static_cast<unsigned long long>(readFrom - readBy) * 1000000ull * 3 / 4;
    // The threads' times together: work handed from one thread to another keeps each of them
    // below the limit while the process is busy (a player's start-up, by its window's thread and
    // its game's in turn: 75 and 43 ms of a sample of 101 ms, seen beside busy loops).
    // A thread begun in the sample (none before) wanted the processor for all of its times.
    unsigned long long wantedNs = 0;
    for (const auto& [thread, wanted] : now) wantedNs += wanted - before[thread];
    quiet = wantedNs > limitNs ? 0 : quiet + 1;
    if (quiet == kQuietSamples) return true;
    before = std::move(now);
    readBy = NowMs();
  }
  return false;
}
