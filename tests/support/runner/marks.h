// What a test program's entry (tests/support/test_main.cpp) writes to the runner's marks file
// as its tests run: the tests it plans, each test's start and end with where its output lies in
// the program's output file, and the end of the program's tests.
#pragma once

#include <string>
#include <vector>

namespace runner {

// One run of one test: a test runs more than once under --gtest_repeat.
struct TestSpan {
  std::string name;     // Suite.Name
  long long from = 0;   // its output: from this offset of the output file...
  long long to = -1;    // ...to this one; -1 while it has not ended
  std::string verdict;  // passed, failed or skipped once ended
  long long ms = 0;
  int line = 0;         // where the test is written
  std::string file;
  bool Ended() const { return to >= 0; }
};

struct Marks {
  std::vector<std::string> plan;  // the tests the program chose to run, in its order
  std::vector<TestSpan> spans;    // in the order they began
  bool done = false;              // the program ended its tests
  long long doneAt = 0;           // the offset of the output file then
};

// Reads the marks of a file; a line the program had not ended (cut by a crash) is left out, and
// so is a line of no known kind.
Marks ParseMarks(const std::string& text);

}  // namespace runner
