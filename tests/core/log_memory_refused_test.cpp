// The report log's "Failure" line where memory has run out: malloc refused on the thread that
// reports (this program's malloc refuses what a test asks, support/refusing_malloc.cpp; its
// operator new takes from it, support/refusing_new.cpp), as the C library's files need it to be
// opened.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log.h"
#include "support/refusing_malloc.h"
#include "support/temp_dir.h"

namespace {

// The line told, kept without taking memory.
char g_szTold[256] = "";
bool KeepToldLine(const char* line) {
  std::snprintf(g_szTold, sizeof g_szTold, "%s", line);
  return true;
}

// A failure that ends the program, with its box's text (ReportFatal) or without (ReportFatalLine),
// has its "Failure" line in the report log once, with memory refused as with memory there; the box's
// text, which needs memory to be written, is written only with memory, and the box only after it.
// A log that is gone is not made again, and a log no longer set is not written. The failure is
// told and the program closes each time.
TEST(ReportLogWithoutMemory, AFailureHasItsLineInTheLogOnce) {
  const std::string failure = "Failure : the program ran out of memory\n";
  enum Log { kThere, kGone, kUnset };
  const struct {
    const char* what;
    bool refused;
    bool box;  // ReportFatal with the box's text, else ReportFatalLine
    Log log;
    int written;
    std::string report;  // for kUnset, the file as it stays
    size_t boxes;
  } cases[] = {
      {"the line alone, memory refused", true, false, kThere, 1, failure, 0},
      {"the line alone, memory there", false, false, kThere, 1, failure, 0},
      {"with a box, memory refused", true, true, kThere, 0, failure, 0},
      {"with a box, memory there", false, true, kThere, 1, "メモリが不足しています！\n" + failure, 1},
      {"the log gone, memory refused", true, false, kGone, 0, "", 0},
      {"the log no longer set, memory refused", true, false, kUnset, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CoreTestEnv env;
    const std::string path = env.dir() / "Report_Game.txt";
    if (c.log == kGone) std::remove(path.c_str());
    if (c.log == kUnset) g_szReportLog[0] = '\0';
    SetFatalTeller(&KeepToldLine);
    g_szTold[0] = '\0';
    RefuseThisThreadsMalloc(c.refused);
    // The C library's files cannot be opened while memory is refused.
    std::FILE* probe = std::fopen(path.c_str(), "r");
    const int probeError = errno;
    const int written = c.box ? ReportFatal("the program ran out of memory", "メモリが不足しています！")
                              : ReportFatalLine("the program ran out of memory");
    RefuseThisThreadsMalloc(false);
    SetFatalTeller(nullptr);
    if (c.refused) {
      EXPECT_EQ(probe, nullptr);
      EXPECT_EQ(probeError, ENOMEM);
    }
    if (probe) std::fclose(probe);
    EXPECT_EQ(written, c.written);
    EXPECT_STREQ(g_szTold, "the program ran out of memory");
    struct stat st;
    if (c.log == kGone) {
      EXPECT_NE(stat(path.c_str(), &st), 0) << "the log was made again";
    } else {
      EXPECT_EQ(env.ReportText(), c.report);
    }
    EXPECT_EQ(env.Boxes().size(), c.boxes);
    EXPECT_EQ(env.TakeCloseRequests(), 1);
  }
}

// Memory refused on every thread from the N-th malloc on, for every N from the first call of a
// failure's report to past its last one: wherever the refusal begins, the report log holds the
// "Failure" line exactly once and whole, and nothing but whole lines (the box's text at most once,
// before it); the failure is told and the program closes each time, and a box is shown only
// after its text was written.
TEST(ReportLogWithoutMemory, MemoryRefusedFromAnyCallOnLeavesTheFailureLineWhole) {
  const std::string failure = "Failure : the program ran out of memory";
  const std::string boxText = "メモリが不足しています！";
  bool refusedNone = false;
  long n = 1;
  for (; n < 1000 && !refusedNone; ++n) {
    SCOPED_TRACE("memory refused from the call " + std::to_string(n));
    CoreTestEnv env;
    SetFatalTeller(&KeepToldLine);
    g_szTold[0] = '\0';
    const long refusedBefore = MallocsRefused();
    RefuseMallocFromCall(n);
    ReportFatal("the program ran out of memory", "%s", boxText.c_str());
    RefuseMallocFromCall(0);
    refusedNone = MallocsRefused() == refusedBefore;
    SetFatalTeller(nullptr);
    if (n == 1) {
      ASSERT_FALSE(refusedNone) << "the first call was not refused";
    }
    EXPECT_STREQ(g_szTold, "the program ran out of memory");
    EXPECT_EQ(env.TakeCloseRequests(), 1);
    const std::string report = env.ReportText();
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), '\n') << report;
    int failures = 0, boxTexts = 0;
    for (size_t at = 0, end; at < report.size(); at = end + 1) {
      end = report.find('\n', at);
      const std::string line = report.substr(at, end - at);
      if (line == failure) {
        ++failures;
      } else if (line == boxText && failures == 0) {
        ++boxTexts;
      } else {
        ADD_FAILURE() << "a line cut, out of place or not asked for: " << line;
      }
    }
    EXPECT_EQ(failures, 1) << report;
    EXPECT_LE(boxTexts, 1) << report;
    EXPECT_LE(env.Boxes().size(), static_cast<size_t>(boxTexts));
    if (refusedNone) {
      EXPECT_EQ(report, boxText + "\n" + failure + "\n");
      EXPECT_EQ(env.Boxes().size(), 1u);
    }
  }
  EXPECT_TRUE(refusedNone) << "the report still took memory at its " << n << "th malloc";
}

}  // namespace
