#include "platform/wayland_messages.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/report_sink.h"

namespace {

std::vector<std::string> g_waylandLines;
void CollectWaylandLine(const char* line) { g_waylandLines.push_back(line); }

// A look for a Wayland display as SDL's driver makes it, where no session gave the program a
// runtime folder: the library's message is one report line of the video, led by "Video : ",
// without its end of line, and nothing on standard error. Exits with 0 when it is so.
[[noreturn]] void LookForAWaylandDisplayWithoutASession() {
  for (const char* name : {"XDG_RUNTIME_DIR", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) unsetenv(name);
  SetReportSink(&CollectWaylandLine);
  if (!RouteWaylandMessages()) std::_Exit(2);
  void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
  using Connect = void* (*)(const char*);
  auto connect = library ? reinterpret_cast<Connect>(dlsym(library, "wl_display_connect")) : nullptr;
  if (!connect || connect(nullptr)) std::_Exit(3);
  const bool one = g_waylandLines.size() == 1 && g_waylandLines[0].rfind("Video : ", 0) == 0 &&
                   g_waylandLines[0].find("XDG_RUNTIME_DIR") != std::string::npos && g_waylandLines[0].back() != '\n';
  std::_Exit(one ? 0 : 4);
}

// In a process of its own: the library's handler is the process's.
TEST(WaylandMessagesDeathTest, AreReportedNotWrittenOnStandardError) {
  if (!dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL)) GTEST_SKIP() << "libwayland-client is not installed";
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LookForAWaylandDisplayWithoutASession(), testing::ExitedWithCode(0), "^$");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
