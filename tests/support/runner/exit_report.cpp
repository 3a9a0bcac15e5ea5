/*
 * Reads a sanitizer's report line by line and names the tests whose code its stacks show. A block
 * starts at each "Direct leak of" or "Indirect leak of" line and ends at a blank line, the next
 * such line or the report's end. Each frame line names tests by GoogleTest's class for the body,
 * or else by its "in TestBody FILE:LINE" place. A leak block in which no frame named a test adds
 * one to unnamedLeaks. HasSanitizerReport only tells whether a text holds a report at all.
 */
#include "exit_report.h"

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

namespace runner {

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The class GoogleTest makes of Prefix/Suite/0.Name/0: Suite_Name_Test.
std::string ClassOf(const std::string& name) {
  const size_t dot = name.find('.');
  std::string suite = name.substr(0, dot);
  std::string test = dot == std::string::npos ? "" : name.substr(dot + 1);
  static const std::regex index("/[0-9]+$");
  suite = std::regex_replace(suite, index, "");
  if (const size_t slash = suite.rfind('/'); slash != std::string::npos) suite = suite.substr(slash + 1);
  test = test.substr(0, test.find('/'));
  return suite + "_" + test + "_Test";
}

}  // namespace

ReportTests TestsInReport(const std::string& report, const std::vector<TestPlace>& tests) {
  std::multimap<std::string, std::string> byClass;
  for (const TestPlace& t : tests) byClass.emplace(ClassOf(t.name), t.name);
  static const std::regex body("([A-Za-z0-9_]+_Test)(<[^>]*>)?::TestBody");
  static const std::regex place(" in TestBody ([^ :]+):([0-9]+)");
  static const std::regex leak("(Direct|Indirect) leak of ");
  static const std::regex frame("^ +#[0-9]+ ");

  ReportTests found;
  bool inLeak = false, namedHere = false;
  // Adds a name once, in the order first seen, and marks the current block as having named a test.
  auto show = [&](const std::string& name) {
    namedHere = true;
    if (std::find(found.named.begin(), found.named.end(), name) == found.named.end()) found.named.push_back(name);
  };
  // Counts the closing block as unnamed only if it was a leak block and none of its frames named a
  // test.
  auto endBlock = [&] {
    if (inLeak && !namedHere) ++found.unnamedLeaks;
    inLeak = false;
  };
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, leak)) {
      endBlock();
      inLeak = true;
      namedHere = false;
      continue;
    }
    if (line.empty()) {
      endBlock();
      continue;
    }
    // Only stack frames (" #N ") are searched, so a test's name elsewhere in the report names
    // nothing.
    if (!std::regex_search(line, frame)) continue;
    bool byName = false;
    for (std::sregex_iterator m(line.begin(), line.end(), body), e; m != e; ++m) {
      auto [first, last] = byClass.equal_range((*m)[1].str());
      for (auto it = first; it != last; ++it) {
        show(it->second);
        byName = true;
      }
    }
    std::smatch at;
    // A frame already matched by class is not looked up by place as well.
    if (byName || !std::regex_search(line, at, place)) continue;
    // The test written last above that line of that file.
    const std::string file = BaseName(at[1].str());
    const int lineNo = std::stoi(at[2].str());
    const TestPlace* best = nullptr;
    for (const TestPlace& t : tests)
      if (BaseName(t.file) == file && t.line <= lineNo && (!best || t.line > best->line)) best = &t;
    if (best) show(best->name);
  }
  endBlock();
  return found;
}

bool HasSanitizerReport(const std::string& text) {
  // Matches "==PID==ERROR" or "SUMMARY: " at the start of a line, or ": runtime error: " anywhere
  // in a line.
  static const std::regex report("(^|\n)(==[0-9]+==ERROR|SUMMARY: )|: runtime error: ");
  return std::regex_search(text, report);
}

}  // namespace runner
