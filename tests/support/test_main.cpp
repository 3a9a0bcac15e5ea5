// The entry of every test program: the global data objects of the program's top layer, and with
// them those of every layer below, are made before the first test and released after the last,
// as the player's entry does. Each test program names its top layer (tw_test's GLOBALS in
// tests/CMakeLists.txt); a program of the layers below the project's files has none.
//
// The test runner (tests/support/runner) talks to the program through three variables, which
// the entry takes out of the environment before the first test, so that neither a death test's
// new process nor a program a test starts sees them:
//   TW_TEST_LIST=FILE   write the names of the program's tests to FILE, one a line, in the
//                       program's order (disabled tests left out), and run none
//   TW_TEST_ONLY=FILE   run only the tests named in FILE, one a line
//   TW_TEST_MARKS=FILE  add to FILE, a line each as it happens and written at once (so that a
//                       crash leaves the last test begun): "plan NAME" for each test this run
//                       will run, "start NAME OFFSET LINE FILE" as a test begins, "end NAME
//                       passed|failed|skipped MS OFFSET" as it ends, and "done OFFSET" after the
//                       last; OFFSET is the size of the program's output file at that moment.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(TW_TEST_GLOBALS_APP)
#include "app/global_data.h"
using cTestGlobals = cAppGlobalDataScope;
#elif defined(TW_TEST_GLOBALS_ENGINE)
#include "engine/global_data.h"
using cTestGlobals = cEngineGlobalDataScope;
#elif defined(TW_TEST_GLOBALS_PROJECT)
#include "project/global_data.h"
using cTestGlobals = cProjectGlobalDataScope;
#elif defined(TW_TEST_GLOBALS_NONE)
struct cTestGlobals {};
#else
#error "a test program names the layer whose global data objects it makes (tw_test ... GLOBALS)"
#endif

namespace {

// Takes a variable out of the environment, giving its value ("" when not set).
std::string TakeVariable(const char* name) {
  const char* value = std::getenv(name);
  std::string taken = value ? value : "";
  unsetenv(name);
  return taken;
}

std::string FullName(const testing::TestInfo& test) {
  return std::string(test.test_suite_name()) + "." + test.name();
}

// Writes each test's marks to the runner's file, a write() each, so that they are in the file
// whatever happens to the process after them.
class MarksWriter : public testing::EmptyTestEventListener {
 public:
  explicit MarksWriter(int fd) : fd_(fd) {}

  void OnTestIterationStart(const testing::UnitTest& unit, int iteration) override {
    if (iteration != 0) return;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
      const testing::TestSuite& suite = *unit.GetTestSuite(i);
      for (int j = 0; j < suite.total_test_count(); ++j) {
        const testing::TestInfo& test = *suite.GetTestInfo(j);
        if (test.should_run()) Write("plan " + FullName(test));
      }
    }
  }
  void OnTestStart(const testing::TestInfo& test) override {
    Write("start " + FullName(test) + " " + Offset() + " " + std::to_string(test.line()) + " " + test.file());
  }
  void OnTestEnd(const testing::TestInfo& test) override {
    const testing::TestResult& result = *test.result();
    const char* verdict = result.Skipped() ? "skipped" : result.Failed() ? "failed" : "passed";
    Write("end " + FullName(test) + " " + verdict + " " + std::to_string(result.elapsed_time()) + " " + Offset());
  }
  void OnTestProgramEnd(const testing::UnitTest&) override { Write("done " + Offset()); }

 private:
  // How much the program has written to its output: what a test wrote lies between its marks.
  static std::string Offset() {
    std::fflush(stdout);
    std::fflush(stderr);
    struct stat st {};
    return std::to_string(fstat(STDOUT_FILENO, &st) == 0 ? static_cast<long long>(st.st_size) : 0LL);
  }
  void Write(std::string line) {
    line += '\n';
    if (write(fd_, line.data(), line.size()) < 0) std::perror("test marks");
  }
  int fd_;
};

// The full names of the tests to run, joined as a GoogleTest filter.
std::string FilterOf(const std::string& file) {
  std::ifstream in(file);
  std::string filter, name;
  while (std::getline(in, name)) {
    if (name.empty()) continue;
    if (!filter.empty()) filter += ':';
    filter += name;
  }
  return filter.empty() ? "-*" : filter;
}

// As GoogleTest tells a disabled test: its suite's or its own name begins with DISABLED_, or
// the part after a parameterised test's prefix does.
bool Disabled(const testing::TestInfo& test) {
  for (const std::string name : {test.test_suite_name(), test.name()})
    if (name.rfind("DISABLED_", 0) == 0 || name.find("/DISABLED_") != std::string::npos) return true;
  return false;
}

int WriteList(const std::string& file) {
  std::ofstream out(file, std::ios::trunc);
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j)
      if (!Disabled(*suite.GetTestInfo(j))) out << FullName(*suite.GetTestInfo(j)) << '\n';
  }
  out.flush();
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string list = TakeVariable("TW_TEST_LIST");
  const std::string only = TakeVariable("TW_TEST_ONLY");
  const std::string marks = TakeVariable("TW_TEST_MARKS");
  if (!list.empty()) return WriteList(list);
  if (!only.empty()) GTEST_FLAG_SET(filter, FilterOf(only));
  if (!marks.empty()) {
    const int fd = open(marks.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::perror(marks.c_str());
      return 1;
    }
    // A line at a time, so that the output and the marks' offsets keep the order of events.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::UnitTest::GetInstance()->listeners().Append(new MarksWriter(fd));
  }
  [[maybe_unused]] cTestGlobals globals;
  return RUN_ALL_TESTS();
}
