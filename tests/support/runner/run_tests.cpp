// Runs a test program's tests as one CTest test, in one process or a few, and names every test
// that fails with its own output. A process a test would pay the sanitizers' start and their
// leak check at the exit for each of them, more than most tests take.
//
//   run_tests PROGRAM LIMIT [NAME]
//
// runs PROGRAM's share of its tests (GoogleTest takes it from GTEST_TOTAL_SHARDS and
// GTEST_SHARD_INDEX: every TOTAL-th test from the INDEX-th), or the test NAME alone, each test
// allowed LIMIT seconds. The program's entry (tests/support/test_main.cpp) marks each test's
// start and end in a file as it runs, so that a test during which the program ends (a
// sanitizer's report, a crash, an exit) or that runs past LIMIT (its threads' stacks shown
// first, where gdb is installed) is named with what it wrote, and the tests it did not reach run
// in a new process. A report at the program's exit (a leak) names the tests whose code its
// stacks show; where they show none, each other test of that run runs again alone, and those
// that fail so are named.
//
// A program whose tests wait on the player in real time (TW_TEST_CLAIM) is shared out as it runs
// instead: each share takes the next test that no share has taken (a folder in the run's
// results, which one share alone can make) and runs it in a process of its own, until none is
// left, so that the shares end together.
//
// Environment:
//   TW_TEST_ARGS     more arguments for the program, e.g. "--gtest_shuffle --gtest_repeat=3"
//   TW_TEST_CLAIM    set: the shares take their tests as they run (with TW_TEST_RESULTS only)
//   TW_TEST_RESULTS  a folder to which each test's outcome is added, a line each:
//                    "passed|failed MILLISECONDS NAME", in the file PROGRAM.SHARE (from 1), or
//                    PROGRAM.each for a test run alone
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "exit_report.h"
#include "marks.h"

namespace fs = std::filesystem;

namespace runner {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the program wrote from one offset of its output to another (the end when -1).
std::string Slice(const std::string& text, long long from, long long to = -1) {
  if (from < 0 || static_cast<size_t>(from) > text.size()) from = static_cast<long long>(text.size());
  if (to < 0 || static_cast<size_t>(to) > text.size()) to = static_cast<long long>(text.size());
  return to > from ? text.substr(from, to - from) : "";
}

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class Runner {
 public:
  Runner(std::string program, int limit, std::string work)
      : program_(std::move(program)), limit_(limit), work_(std::move(work)) {
    std::istringstream words(Getenv("TW_TEST_ARGS"));
    for (std::string word; words >> word;) extra_.push_back(word);
  }

  // The share GoogleTest gives this process; the tests it did not reach, by name.
  void RunShare() {
    const Marks first = Run({}, true);
    Take(first, first.plan);
    RunNamed(Left(first.plan));
  }

  // The tests named, in as few processes as they allow.
  void RunNamed(std::vector<std::string> remaining) {
    while (!remaining.empty()) {
      const Marks marks = Run(remaining, false);
      Take(marks, remaining);
      remaining = Left(remaining);
    }
  }

  // The names of the program's tests, in its order.
  std::vector<std::string> List() {
    const std::string file = work_ + "/list";
    ChildSpec spec;
    spec.args = {program_};
    spec.env = {"TW_TEST_LIST=" + file, "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};
    spec.output = work_ + "/list.log";
    spec.limitSeconds = limit_;
    const ChildEnd end = RunChild(spec);
    std::vector<std::string> names;
    std::istringstream lines(ReadFile(file));
    for (std::string name; std::getline(lines, name);)
      if (!name.empty()) names.push_back(name);
    if (end.status != 0) {
      Report("the program did not list its tests (status " + std::to_string(end.status) + ")");
      std::fputs(ReadFile(spec.output).c_str(), stdout);
    }
    return names;
  }

  // Adds the tests' outcomes to the results file and prints the count; whether all passed.
  bool Finish(const std::string& results) {
    int passed = 0, failed = 0;
    std::string lines;
    for (const std::string& name : order_) {
      const bool ok = outcome_[name] == "passed";
      (ok ? passed : failed)++;
      lines += (ok ? "passed " : "failed ") + std::to_string(took_[name]) + " " + name + "\n";
    }
    if (!results.empty()) {
      // One write, at the end of the file, beside the other shares of the program.
      const int fd = open(results.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) {
        if (write(fd, lines.data(), lines.size()) < 0) std::perror(results.c_str());
        close(fd);
      }
    }
    std::printf("\n%d passed, %d failed\n", passed, failed);
    return failures_ == 0 && failed == 0;
  }

  bool RanAny() const { return !order_.empty(); }

 private:
  // One process: the share GoogleTest gives it, or the tests named.
  Marks Run(const std::vector<std::string>& names, bool share) {
    ++runs_;
    log_ = work_ + "/" + std::to_string(runs_) + ".log";
    ChildSpec spec;
    spec.args = {program_};
    spec.args.insert(spec.args.end(), extra_.begin(), extra_.end());
    spec.output = log_;
    spec.marks = work_ + "/" + std::to_string(runs_) + ".marks";
    spec.env = {"TW_TEST_MARKS=" + spec.marks};
    if (!share) {
      // Only the first run is GoogleTest's share; the runs after it name their tests.
      const std::string only = work_ + "/" + std::to_string(runs_) + ".only";
      std::ofstream out(only);
      for (const std::string& name : names) out << name << '\n';
      spec.env.insert(spec.env.end(), {"TW_TEST_ONLY=" + only, "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"});
    }
    spec.limitSeconds = limit_;
    end_ = RunChild(spec);
    return ParseMarks(ReadFile(spec.marks));
  }

  void Report(const std::string& what) {
    ++failures_;
    std::printf("\n---- FAILED: %s\n", what.c_str());
  }

  void Fail(const std::string& name) {
    if (outcome_.emplace(name, "failed").second) order_.push_back(name);
    outcome_[name] = "failed";
  }

  // The verdicts of a run that was to run the tests named (the program's own plan for a share).
  void Take(const Marks& marks, const std::vector<std::string>& planned) {
    const std::string output = ReadFile(log_);
    for (const std::string& name : planned)
      if (outcome_.emplace(name, "").second) order_.push_back(name);
    std::vector<std::string> ran;  // the tests that began in this run, each once
    std::vector<TestPlace> places;
    bool failedHere = false;
    long long lastEnd = 0;
    const TestSpan* current = nullptr;
    for (const TestSpan& span : marks.spans) {
      if (std::find(ran.begin(), ran.end(), span.name) == ran.end()) {
        ran.push_back(span.name);
        places.push_back({span.name, span.file, span.line});
      }
      began_.insert(span.name);
      if (outcome_.emplace(span.name, "").second) order_.push_back(span.name);
      if (!span.Ended()) {
        current = &span;
        continue;
      }
      lastEnd = span.to;
      took_[span.name] += span.ms;
      if (span.verdict == "failed") {
        failedHere = true;
        outcome_[span.name] = "failed";
        Report(span.name);
        std::fputs(Slice(output, span.from, span.to).c_str(), stdout);
      } else if (outcome_[span.name].empty()) {
        outcome_[span.name] = "passed";
      }
    }

    if (current && !marks.done) {
      // The program ended, or was stopped, during a test.
      Fail(current->name);
      Report(current->name + (end_.hung ? " (ran past " + std::to_string(limit_) + " s and was stopped)"
                                        : " (the program ended during it with status " +
                                              std::to_string(end_.status) + ")"));
      std::fputs(Slice(output, current->from).c_str(), stdout);
    } else if (!ran.empty() && end_.status != 0) {
      // Every test ended, yet the program failed after the last: a report at its exit (a leak),
      // unless its status is only that of a test that failed.
      const std::string tail = Slice(output, marks.done ? marks.doneAt : lastEnd);
      if (!failedHere || HasSanitizerReport(tail) || !marks.done) ExitReport(tail, ran, places);
    }
    const std::vector<std::string> left = Left(planned);
    if (ran.empty() && (!left.empty() || !marks.done || end_.status != 0)) {
      // None began: the program ends before its first test, or has no such test.
      Report("none of " + std::to_string(left.size()) + " tests began (status " + std::to_string(end_.status) + ")");
      std::fputs(output.c_str(), stdout);
      for (const std::string& name : left) Fail(name);
    }
  }

  // A report after the tests: the tests its stacks show fail, and where a leak shows none, each
  // other test of the run that passed runs again alone to find those that fail so.
  void ExitReport(const std::string& tail, const std::vector<std::string>& ran, const std::vector<TestPlace>& places) {
    const ReportTests shown = TestsInReport(tail, places);
    const std::vector<std::string>& named = shown.named;
    struct Alone {
      std::string name, output;
      int status;
    };
    std::vector<Alone> alone;
    if ((named.empty() && ran.size() > 1) || (!named.empty() && shown.unnamedLeaks > 0)) {
      const ChildEnd saved = end_;
      for (const std::string& name : ran) {
        if (std::find(named.begin(), named.end(), name) != named.end() || outcome_[name] == "failed") continue;
        ChildSpec spec;
        spec.args = {program_};
        spec.args.insert(spec.args.end(), extra_.begin(), extra_.end());
        spec.output = work_ + "/alone.log";
        spec.marks = work_ + "/alone.marks";
        const std::string only = work_ + "/alone.only";
        std::ofstream(only) << name << '\n';
        spec.env = {"TW_TEST_MARKS=" + spec.marks, "TW_TEST_ONLY=" + only, "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};
        spec.limitSeconds = limit_;
        const ChildEnd end = RunChild(spec);
        if (end.status != 0) alone.push_back({name, ReadFile(spec.output), end.status});
      }
      end_ = saved;
    }
    if (named.empty() && alone.empty()) {
      if (ran.size() == 1) {
        // A run of one test: the report at the exit is that test's, whatever its stacks show.
        Fail(ran[0]);
        Report(ran[0] + " (the program's report at its exit, after this test alone ran)");
      } else {
        Report("the program ended with status " + std::to_string(end_.status) + " after its tests");
      }
    }
    for (const std::string& name : named) {
      Fail(name);
      Report(name + " (the program's report at its exit shows it)");
    }
    std::fputs(tail.c_str(), stdout);
    for (const Alone& a : alone) {
      Fail(a.name);
      Report(a.name + " (the program's report at its exit shows no test; run alone, it ends with status " +
             std::to_string(a.status) + ")");
      std::fputs(a.output.c_str(), stdout);
    }
  }

  // The tests of those given that have not begun.
  std::vector<std::string> Left(const std::vector<std::string>& names) const {
    std::vector<std::string> left;
    for (const std::string& name : names)
      if (!began_.count(name) && outcome_.at(name) != "failed") left.push_back(name);
    return left;
  }

  std::string program_;
  int limit_;
  std::string work_;
  std::vector<std::string> extra_;
  int runs_ = 0;
  std::string log_;  // the output of the last run
  ChildEnd end_;     // and how it ended
  int failures_ = 0;
  std::vector<std::string> order_;            // every test of this share, in the order met
  std::map<std::string, std::string> outcome_;  // passed, failed, or "" before its verdict
  std::map<std::string, long long> took_;       // milliseconds, all its runs together
  std::set<std::string> began_;                 // in any run
};

// Takes the next test that no share has taken, by its place in the list (the same in every
// share); false when none is left.
bool Claim(const std::string& claims, const std::vector<std::string>& names, size_t& next, std::string& claimed) {
  while (next < names.size()) {
    const size_t i = next++;
    if (mkdir((claims + "/" + std::to_string(i)).c_str(), 0755) == 0) {
      claimed = names[i];
      return true;
    }
  }
  return false;
}

void Stop(int) {
  KillRunningChild();
  _exit(1);
}

}  // namespace
}  // namespace runner

int main(int argc, char** argv) {
  using namespace runner;
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: run_tests PROGRAM LIMIT [NAME]\n");
    return 2;
  }
  const std::string program = argv[1];
  const int limit = std::atoi(argv[2]);
  if (access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "%s is missing: build it first\n", program.c_str());
    return 1;
  }
  char work[] = "/tmp/tw_run_tests.XXXXXX";
  if (!mkdtemp(work)) {
    std::perror("mkdtemp");
    return 1;
  }
  // A stop of the runner stops the program too (it runs in a session of its own).
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, Stop);

  const std::string results_dir = Getenv("TW_TEST_RESULTS");
  const bool have_results = !results_dir.empty() && fs::is_directory(results_dir);
  const std::string name = fs::path(program).filename();
  // The share's own file (a test run alone adds to the program's file of those).
  const std::string share = argc == 4 ? "each" : std::to_string(std::atoi(Getenv("GTEST_SHARD_INDEX").c_str()) + 1);
  const std::string results = have_results ? results_dir + "/" + name + "." + share : "";
  if (have_results) close(open(results.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));

  Runner run(program, limit, work);
  if (argc == 4) {
    run.RunNamed({argv[3]});
  } else if (!Getenv("TW_TEST_CLAIM").empty() && have_results) {
    const std::string claims = results_dir + "/claims." + name;
    fs::create_directories(claims);
    const std::vector<std::string> names = run.List();
    size_t next = 0;
    std::string claimed;
    while (Claim(claims, names, next, claimed)) run.RunNamed({claimed});
    if (!run.RanAny()) {
      std::printf("The other shares took every test.\n");
      fs::remove_all(work);
      return names.empty() ? 1 : 0;
    }
  } else {
    run.RunShare();
    if (!run.RanAny()) {
      std::printf("No test of this share.\n");
      fs::remove_all(work);
      return 0;
    }
  }
  const bool ok = run.Finish(results);
  fs::remove_all(work);
  return ok ? 0 : 1;
}
