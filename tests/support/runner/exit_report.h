// The tests that a sanitizer's report at a program's exit (a leak, mostly) shows in its stacks.
#pragma once

#include <string>
#include <vector>

namespace runner {

// A test of the run, with where it is written.
struct TestPlace {
  std::string name;  // Suite.Name, or Prefix/Suite.Name/Index
  std::string file;
  int line = 0;
};

struct ReportTests {
  std::vector<std::string> named;  // the tests shown, each once, in the order the report shows them
  int unnamedLeaks = 0;            // leaks whose stacks show no test
};

// A frame of a test's body names it: as "Suite_Name_Test::TestBody" (a parameterised test's
// prefix and index are not in it; a typed test adds its type as a template argument), or, where
// the build keeps line tables only, as "in TestBody FILE:LINE" below the test's line in its file.
ReportTests TestsInReport(const std::string& report, const std::vector<TestPlace>& tests);

// Whether a text holds a sanitizer's report.
bool HasSanitizerReport(const std::string& text);

}  // namespace runner
