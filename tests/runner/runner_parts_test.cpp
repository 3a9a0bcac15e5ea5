// The test runner's reading of a program's marks and of a sanitizer's report, on texts written
// here: the cases the sample program does not show (parameterised and typed tests, a test found
// by its line alone, a mark cut by a crash, the runs of a repeated test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exit_report.h"
#include "marks.h"

namespace {

using runner::Marks;
using runner::ParseMarks;
using runner::ReportTests;
using runner::TestPlace;
using runner::TestsInReport;

TEST(RunnerMarks, SpansPairStartAndEndAndACutLineIsLeftOut) {
  const Marks marks = ParseMarks(
      "plan A.One\nplan A.Two\n"
      "start A.One 10 12 /src/a test.cpp\nend A.One failed 7 40\n"
      "start A.One 40 12 /src/a test.cpp\nend A.One passed 3 55\n"
      "start A.Two 55 20 /src/a test.cpp\nend A.Two pass");
  EXPECT_EQ(marks.plan, (std::vector<std::string>{"A.One", "A.Two"}));
  ASSERT_EQ(marks.spans.size(), 3u);
  // Each end closes the test begun last: a repeated test has a span for each run.
  EXPECT_EQ(marks.spans[0].verdict, "failed");
  EXPECT_EQ(marks.spans[0].from, 10);
  EXPECT_EQ(marks.spans[0].to, 40);
  EXPECT_EQ(marks.spans[1].verdict, "passed");
  EXPECT_EQ(marks.spans[1].ms, 3);
  // A file name with a space is kept whole.
  EXPECT_EQ(marks.spans[1].file, "/src/a test.cpp");
  EXPECT_EQ(marks.spans[1].line, 12);
  // The end the crash cut short leaves the test begun, not ended.
  EXPECT_FALSE(marks.spans[2].Ended());
  EXPECT_FALSE(marks.done);

  const Marks done = ParseMarks("done 77\n");
  EXPECT_TRUE(done.done);
  EXPECT_EQ(done.doneAt, 77);
}

const std::vector<TestPlace> kPlaces = {
    {"Stage.Loads", "/src/tests/stage_test.cpp", 10},
    {"Stage.Saves", "/src/tests/stage_test.cpp", 30},
    {"Sizes/Blit.Copies/0", "/src/tests/blit_test.cpp", 50},
    {"Sizes/Blit.Copies/1", "/src/tests/blit_test.cpp", 50},
    {"Typed/0.Holds", "/src/tests/typed_test.cpp", 5},
    {"Other.Loads", "/src/tests/other_test.cpp", 10},
};

std::string Leak(const std::string& frame) {
  return "Direct leak of 8 byte(s) in 1 object(s) allocated from:\n"
         "    #0 0x4f in operator new(unsigned long) (/prog+0x4f)\n" +
         frame + "\n    #9 0x10 in main /src/tests/support/test_main.cpp:120\n\n";
}

TEST(RunnerExitReport, NamesTheTestsItsStacksShow) {
  struct Case {
    const char* what;
    std::string report;
    std::vector<std::string> named;
    int unnamed;
  };
  const Case cases[] = {
      {"a body by its class", Leak("    #1 0x2 in Stage_Saves_Test::TestBody() /src/tests/stage_test.cpp:33"),
       {"Stage.Saves"}, 0},
      // A parameterised test's class has neither its prefix nor its index: each instance shows.
      {"a parameterised body",
       Leak("    #1 0x2 in Blit_Copies_Test::TestBody() /src/tests/blit_test.cpp:52"),
       {"Sizes/Blit.Copies/0", "Sizes/Blit.Copies/1"}, 0},
      {"a typed body", Leak("    #1 0x2 in Typed_Holds_Test<int>::TestBody() /src/tests/typed_test.cpp:7"),
       {"Typed/0.Holds"}, 0},
      // Line tables only: the test written last above that line of that file, not the test of
      // the same line in another file.
      {"a body by its line", Leak("    #1 0x2 in TestBody /other/dir/stage_test.cpp:29"), {"Stage.Loads"}, 0},
      {"a line after the last test", Leak("    #1 0x2 in TestBody /src/tests/stage_test.cpp:31"),
       {"Stage.Saves"}, 0},
      {"a line above every test", Leak("    #1 0x2 in TestBody /src/tests/stage_test.cpp:9"), {}, 1},
      {"a thread's leak", Leak("    #1 0x2 in LoseABlock() /src/tests/stage_test.cpp:20"), {}, 1},
      {"two leaks, one shown",
       Leak("    #1 0x2 in Stage_Loads_Test::TestBody() /src/tests/stage_test.cpp:11") +
           Leak("    #1 0x2 in Worker() /src/w.cpp:3"),
       {"Stage.Loads"}, 1},
      {"no leak, a report's stack",
       "==1==ERROR: AddressSanitizer: heap-use-after-free\n    #0 0x2 in Other_Loads_Test::TestBody() "
       "/src/tests/other_test.cpp:12\n",
       {"Other.Loads"}, 0},
  };
  for (const Case& c : cases) {
    const ReportTests found = TestsInReport(c.report, kPlaces);
    EXPECT_EQ(found.named, c.named) << c.what;
    EXPECT_EQ(found.unnamedLeaks, c.unnamed) << c.what;
  }
}

TEST(RunnerExitReport, TellsASanitizersReportFromOtherOutput) {
  EXPECT_TRUE(runner::HasSanitizerReport("x\n==12==ERROR: LeakSanitizer: detected memory leaks\n"));
  EXPECT_TRUE(runner::HasSanitizerReport("SUMMARY: AddressSanitizer: 8 byte(s) leaked\n"));
  EXPECT_TRUE(runner::HasSanitizerReport("a.cpp:3:5: runtime error: signed integer overflow\n"));
  EXPECT_FALSE(runner::HasSanitizerReport("[  FAILED  ] 1 test, listed below:\n"));
  EXPECT_FALSE(runner::HasSanitizerReport("the SUMMARY: of a test\n"));
}

}  // namespace
