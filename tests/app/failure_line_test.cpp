// The run's one failure line: however many failures come, one after another or on several threads
// at once, standard error has one line and the report log one "Failure : " line of the same
// words, those of the failure the run is told of; a failure that comes after it is kept in the log
// as "Also : ...", and a fault or an abort after it adds nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/failure_line.h"
#include "app/fault_exit.h"
#include "app/process.h"
#include "core/log.h"
#include "support/bytes.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

namespace {

// The death tests' child forked where the check stands, with the test's report log; the style
// the other tests of the program use is set back at the end.
class FailureLineDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, style_); }

 private:
  const std::string style_ = GTEST_FLAG_GET(death_test_style);
};

// The failures, each on a thread of its own, all at once.
void FailTogether(const std::vector<std::function<void()>>& failures) {
  std::atomic<size_t> ready{0};
  std::vector<std::thread> threads;
  for (const std::function<void()>& fail : failures) {
    threads.emplace_back([&] {
      ++ready;
      while (ready.load() < failures.size()) {
      }
      fail();
    });
  }
  for (std::thread& t : threads) t.join();
}

std::function<void()> Fatal(const char* line) {
  return [line] { ReportFatal(line, "%s", "the box's text"); };
}

// The lines of the text that begin with lead, without it, sorted.
std::vector<std::string> SortedAfter(const std::string& text, const std::string& lead) {
  std::vector<std::string> lines = LinesStartingWith(text, lead);
  for (std::string& line : lines) line.erase(0, lead.size());
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Standard error to the file err, the player's teller in place (it writes the report log's lines
// itself), the failures come, and the program ends with status 1 (a fault or abort through the
// fault end, the rest at once).
[[noreturn]] void FailAsThePlayer(const std::string& log, const std::string& err, const std::function<void()>& failures) {
  const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || dup2(fd, 2) != 2) std::_Exit(9);
  close(fd);
  SetFatalTeller(&NoteFatalFailure, true);
  InstallFaultExit();
  SetFaultExitReportLog(log.c_str());
  failures();
  std::_Exit(1);
}

TEST_F(FailureLineDeathTest, ARunHasOneFailureLineInBothPlacesWhateverComesAfterIt) {
  const char* const first = "the picture a.bmp cannot be loaded: No such file or directory";
  const char* const second = "a thread ended on an error: out of memory";
  struct Case {
    const char* what;
    std::function<void()> failures;
    // The failures reported, one of which (the first that came, where several come at once) is
    // the run's line, the others "Also" lines.
    std::vector<std::string> reported;
    // Whether the run's line can only be the first of `reported`.
    bool inOrder;
    int runs;
  } cases[] = {
      {"two fatal reports one after the other",
       [=] {
         Fatal(first)();
         Fatal(second)();
       },
       {first, second}, true, 1},
      {"a fatal report told without a box, then one with its box",
       [=] {
         ReportFatalLine(first);
         Fatal(second)();
       },
       {first, second}, true, 1},
      {"two fatal reports at once on two threads", [=] { FailTogether({Fatal(first), Fatal(second)}); },
       {first, second}, false, 10},
      {"eight fatal reports at once",
       [] {
         static const char* const kLines[] = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
         std::vector<std::function<void()>> all;
         for (const char* line : kLines) all.push_back([line] { ReportFatalLine(line); });
         FailTogether(all);
       },
       {"eight", "five", "four", "one", "seven", "six", "three", "two"}, false, 5},
      {"a failure noted, then a fatal report",
       [=] {
         NoteProgramFailure("%s", first);
         ReportFatalLine(second);
       },
       {first, second}, true, 1},
      {"a fatal report, then a failure noted",
       [=] {
         ReportFatalLine(first);
         NoteProgramFailure("%s", second);
       },
       {first, second}, true, 1},
      {"a fatal report, then an abort",
       [=] {
         ReportFatalLine(first);
         std::abort();
       },
       {first}, true, 1},
      {"a fatal report, then a fault",
       [=] {
         ReportFatalLine(first);
         raise(SIGSEGV);
       },
       {first}, true, 1},
  };
  ASSERT_FALSE(FailureLineTaken()) << "the test program told a failure's line itself";
  ASSERT_STREQ(ProgramFailure(), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int run = 0; run < c.runs; ++run) {
      CoreTestEnv env;
      const std::string log = env.dir() / "Report_Game.txt";
      const std::string err = env.dir() / "err.txt";
      EXPECT_EXIT(FailAsThePlayer(log, err, c.failures), testing::ExitedWithCode(1), "^$");
      const std::string report = env.ReportText();
      const std::vector<std::string> told = SortedAfter(report, "Failure : ");
      ASSERT_EQ(told.size(), 1u) << report;
      EXPECT_EQ(ReadFileBytes(err), "tessellwhirl: " + told[0] + "\n");
      if (c.inOrder) {
        EXPECT_EQ(told[0], c.reported[0]) << report;
      }
      // Every failure reported is in the log once: the run's line under "Failure", the others
      // under "Also".
      std::vector<std::string> all = SortedAfter(report, "Also : ");
      EXPECT_EQ(all.size(), c.reported.size() - 1) << report;
      all.push_back(told[0]);
      std::sort(all.begin(), all.end());
      std::vector<std::string> reported = c.reported;
      std::sort(reported.begin(), reported.end());
      EXPECT_EQ(all, reported) << report;
      if (HasFailure()) break;
    }
  }
}

}  // namespace
