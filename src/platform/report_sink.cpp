#include "platform/report_sink.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

std::atomic<void (*)(const char*)> g_lpfnSink{nullptr};

// A library's message is cut at 511 characters, as its own lines are (the sound library's).
constexpr size_t kTextBytes = 512;
// The message with its source's lead.
constexpr size_t kLineBytes = kTextBytes + 64;

// A text of a library's message (below kTextBytes) on standard error, with its end of line, in
// one write, so that lines of several threads do not mix.
void WriteStandardError(const char* lpszText) {
  char line[kTextBytes + 1];
  const size_t used = std::strlen(lpszText);
  std::memcpy(line, lpszText, used);
  line[used] = '\n';
  (void)!write(STDERR_FILENO, line, used + 1);
}

}  // namespace

void SetReportSink(void (*sink)(const char* line)) { g_lpfnSink.store(sink); }

void ReportPlatformLine(const char* line) {
  if (auto sink = g_lpfnSink.load()) sink(line);
}

void cLibraryReport::Write(const char* lpszMessage) noexcept {
  int n = m_nLines.load();
  do {
    if (n > kLibraryReportLines) return;
  } while (!m_nLines.compare_exchange_weak(n, n + 1));
  char text[kTextBytes];
  if (n == kLibraryReportLines) {
    std::snprintf(text, sizeof text, "%s: more messages follow, not written", m_lpszName);
  } else {
    std::snprintf(text, sizeof text, "%s", lpszMessage ? lpszMessage : "");
  }
  auto sink = g_lpfnSink.load();
  if (!sink) return WriteStandardError(text);
  char line[kLineBytes];
  std::snprintf(line, sizeof line, "%s%s", m_lpszLead, text);
  try {
    sink(line);
  } catch (...) {
  }
}
