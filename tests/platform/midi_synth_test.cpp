// GLib's messages under the synthesizer: those GLib shows are the music's report lines
// ("Midi : DOMAIN: ..."), and one after which GLib gives up (an error, or a message it was told to
// take as fatal: g_malloc refused inside FluidSynth's set-up) stops the program with its own
// line, through the fault signals' end, before GLib's abort.
#include "platform/midi_synth.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fault_signals.h"
#include "platform/report_sink.h"
#include "support/soundfont.h"

namespace {

std::vector<std::string> g_midiLines;
void CollectMidiLine(const char* line) { g_midiLines.push_back(line); }

// Writes the line given with the stop ("none" where none was) and ends the process with status 3.
void EndWithTheLineGiven(int) {
  const char* given = GivenStopLine();
  char line[1100];
  size_t n = 0;
  for (const char* p = given ? given : "none"; *p && n + 1 < sizeof line; ++p) line[n++] = *p;
  line[n++] = '\n';
  (void)!write(2, line, n);
  _exit(3);
}

// GLib's messages taken over as the synthesizer is opened, then one message of the level through
// g_log; exits with 0 when the program went on with the message as its one report line.
[[noreturn]] void LogThroughGLib(int level) {
  putenv(const_cast<char*>(SmallSoundfontVariable().c_str()));
  SetReportSink(&CollectMidiLine);
  SetFaultEnd(&EndWithTheLineGiven);
  OpenMidiSynth(44100);
  g_midiLines.clear();
  using Log = void (*)(const char* domain, int level, const char* format, ...);
  const auto log = reinterpret_cast<Log>(dlsym(RTLD_DEFAULT, "g_log"));
  if (!log) std::_Exit(5);
  log("GLib", level, "failed to allocate %u bytes", 1568u);
  std::_Exit(g_midiLines == std::vector<std::string>{"Midi : GLib: failed to allocate 1568 bytes"} ? 0 : 4);
}

// In a process of its own for each: GLib's handler is the process's.
TEST(GLibMessagesDeathTest, AMessageAfterWhichGLibGivesUpStopsTheProgramWithItsLine) {
  constexpr int kFatal = 1 << 1, kError = 1 << 2, kCritical = 1 << 3, kWarning = 1 << 4;
  const struct {
    const char* what;
    int level;
    bool stops;
  } cases[] = {
      {"an error", kError, true},
      {"a critical message taken as fatal", kCritical | kFatal, true},
      {"a critical message", kCritical, false},
      {"a warning", kWarning, false},
  };
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stops) {
      EXPECT_EXIT(LogThroughGLib(c.level), testing::ExitedWithCode(3),
                  "^the sound library stopped on an error: GLib: failed to allocate 1568 bytes\n$");
    } else {
      EXPECT_EXIT(LogThroughGLib(c.level), testing::ExitedWithCode(0), "^$");
    }
  }
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
