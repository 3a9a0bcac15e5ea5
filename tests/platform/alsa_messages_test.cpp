#include "platform/alsa_messages.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/report_sink.h"

namespace {

// The library's handler as the library itself calls it: through its variable snd_lib_error.
typedef void (*LibraryHandler)(const char* file, int line, const char* function, int err, const char* fmt, ...);
typedef void (*LocalHandler)(const char* file, int line, const char* function, int err, const char* fmt, va_list arg);
typedef LocalHandler (*SetLocal)(LocalHandler handler);

std::vector<std::string> g_alsaLines;
void CollectAlsaLine(const char* line) { g_alsaLines.push_back(line); }

std::vector<std::string> g_localCalls;
void LocalCollect(const char* file, int, const char*, int, const char* fmt, va_list arg) {
  char text[256];
  std::vsnprintf(text, sizeof text, fmt, arg);
  g_localCalls.push_back(std::string(file) + " " + text);
}

// What differs from the expectation, written to standard error (which the parent expects empty).
void Mismatch(const std::string& what) {
  const std::string line = what + "\n";
  (void)!write(2, line.data(), line.size());
}

// The report line `index` is the audio output's line of the library's message `message`.
void ExpectLine(size_t index, const std::string& message) {
  const std::string want = "Audio : " + message;
  if (index >= g_alsaLines.size()) return Mismatch("line " + std::to_string(index) + " missing, wanted: " + want);
  if (g_alsaLines[index] != want) Mismatch("line " + std::to_string(index) + ": " + g_alsaLines[index] + "\n  wanted: " + want);
}

// In a process of its own: the count of lines written is the process's.
void LibraryMessagesInTheirOwnForm() {
  SetReportSink(&CollectAlsaLine);
  if (!RouteAlsaMessages()) {
    Mismatch("libasound not installed");
    std::_Exit(1);
  }
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  auto* handler = library ? static_cast<LibraryHandler*>(dlsym(library, "snd_lib_error")) : nullptr;
  auto setLocal = library ? reinterpret_cast<SetLocal>(dlsym(library, "snd_lib_error_set_local")) : nullptr;
  if (!handler || !*handler || !setLocal) {
    Mismatch("the library's handler variable is not there");
    std::_Exit(1);
  }
  // The default handler's form: "ALSA lib FILE:LINE:(FUNCTION) " and the text, then ": " and
  // the library's reason when an error number comes with it.
  (*handler)("conf.c", 5180, "_snd_config_evaluate", 0, "function %s returned error: %d", "snd_func_card_inum", 7);
  ExpectLine(0, "ALSA lib conf.c:5180:(_snd_config_evaluate) function snd_func_card_inum returned error: 7");
  (*handler)("pcm.c", 2666, "snd_pcm_open_noupdate", -2, "Unknown PCM %s", "default");
  ExpectLine(1, "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default: No such file or directory");
  // A text longer than the line (511 characters) is cut, and so is a head that fills it or runs
  // past it (then nothing of the text is written).
  const std::string longText(3000, 'x');
  (*handler)("a.c", 1, "f", 0, "%s", longText.c_str());
  ExpectLine(2, "ALSA lib a.c:1:(f) " + longText.substr(0, 511 - 19));
  size_t lines = 3;
  for (const size_t head : {510, 511, 512, 513, 3000}) {
    // "ALSA lib " + file + ":1:(f) " is `head` characters long.
    const std::string file(head - 9 - 7, 'y');
    (*handler)(file.c_str(), 1, "f", -2, "%s", "z");
    const std::string whole = "ALSA lib " + file + ":1:(f) " + (head == 510 ? "z" : "");
    ExpectLine(lines++, whole.substr(0, 511));
  }
  // A thread's local handler, which the library sets to keep a search quiet, takes the message
  // instead, and only on its own thread.
  setLocal(&LocalCollect);
  (*handler)("namehint.c", 9, "try_config", 0, "hidden %s", "card");
  setLocal(nullptr);
  if (g_localCalls != std::vector<std::string>{"namehint.c hidden card"}) Mismatch("the local handler was not called");
  if (g_alsaLines.size() != lines) Mismatch("a message under a local handler reached the hook");

  // The libraries' limit of lines in all, then one line that says more follow, then none.
  for (int i = static_cast<int>(g_alsaLines.size()); i < kLibraryReportLines + 10; ++i) (*handler)("b.c", i, "g", 0, "%d", i);
  ExpectLine(kLibraryReportLines - 1, "ALSA lib b.c:63:(g) 63");
  ExpectLine(kLibraryReportLines, "ALSA lib: more messages follow, not written");
  if (g_alsaLines.size() != kLibraryReportLines + 1) Mismatch("lines written: " + std::to_string(g_alsaLines.size()));
  std::_Exit(0);
}

TEST(AlsaMessagesDeathTest, AreReportedInTheLibrarysFormWithinALimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LibraryMessagesInTheirOwnForm(), testing::ExitedWithCode(0), "^$");
}

}  // namespace
