// A fault of the processor ends the program as a failure: status 1, one line on standard error
// that names the fault, and the same reason in the report log after what the log held.
#include "app/fault_exit.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "support/bytes.h"
#include "support/temp_dir.h"

namespace {

// The death tests' child forked where the check stands (it writes into the test's folder); the
// style the other tests of the program use is set back at the end.
class FaultExitDeathTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, style_); }

 private:
  const std::string style_ = GTEST_FLAG_GET(death_test_style);
};

void FaultAfterInstalling(const std::string& log, int sig) {
  InstallFaultExit(log.c_str());
  raise(sig);
  // Not reached where the handler ends the process.
  std::_Exit(7);
}

TEST_F(FaultExitDeathTest, AFaultEndsAsAFailureToldOnStandardErrorAndInTheReportLog) {
  struct Case {
    int sig;
    const char* reason;
  } cases[] = {
      {SIGSEGV, "the program stopped on a fault (SIGSEGV, an access outside its memory; memory may have run out)"},
      {SIGBUS, "the program stopped on a fault (SIGBUS, a bus error; a file it reads may have been cut short)"},
      {SIGILL, "the program stopped on a fault (SIGILL, an illegal instruction)"},
      {SIGFPE, "the program stopped on a fault (SIGFPE, an arithmetic error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    const std::string log = dir / "Report_Game.txt";
    WriteFileBytes(log, "Start\n");
    // The line alone, and whole: the pattern is the line with its regular-expression characters
    // taken as themselves.
    std::string pattern = "^tessellwhirl: ";
    for (const char* p = c.reason; *p; ++p) {
      if (std::string("()[]{}.*+?^$|\\").find(*p) != std::string::npos) pattern += '\\';
      pattern += *p;
    }
    pattern += "\n$";
    EXPECT_EXIT(FaultAfterInstalling(log, c.sig), testing::ExitedWithCode(1), pattern);
    EXPECT_EQ(ReadFileBytes(log), std::string("Start\nFailure : ") + c.reason + "\n");
  }
}

// Without a report log (before it is made) the line is told all the same.
TEST_F(FaultExitDeathTest, WithoutAReportLogTheLineIsToldAllTheSame) {
  EXPECT_EXIT(FaultAfterInstalling("", SIGSEGV), testing::ExitedWithCode(1),
              "^tessellwhirl: the program stopped on a fault \\(SIGSEGV");
}

}  // namespace
