/*
 * Reads the marks file into plan, spans and the done offset. Only lines that end with a newline
 * are read, so a last line cut short is dropped.
 */
#include "marks.h"

#include <sstream>

namespace runner {

Marks ParseMarks(const std::string& text) {
  Marks marks;
  size_t at = 0;
  while (true) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    std::istringstream line(text.substr(at, end - at));
    at = end + 1;
    std::string kind, name;
    line >> kind;
    if (kind == "plan" && line >> name) {
      marks.plan.push_back(name);
    } else if (kind == "start") {
      TestSpan span;
      // A start line missing any field is skipped; whatever follows the line number, leading
      // spaces dropped, is the file, spaces included.
      if (!(line >> span.name >> span.from >> span.line)) continue;
      line >> std::ws;
      std::getline(line, span.file);
      marks.spans.push_back(span);
    } else if (kind == "end") {
      std::string verdict;
      long long ms = 0, to = 0;
      if (!(line >> name >> verdict >> ms >> to)) continue;
      // The end of the test begun last: one test runs at a time.
      if (marks.spans.empty() || marks.spans.back().Ended()) continue;
      TestSpan& span = marks.spans.back();
      span.verdict = verdict;
      span.ms = ms;
      span.to = to;
    } else if (kind == "done" && line >> marks.doneAt) {
      marks.done = true;
    }
  }
  return marks;
}

}  // namespace runner
