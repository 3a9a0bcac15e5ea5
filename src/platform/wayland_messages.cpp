#include "platform/wayland_messages.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/report_sink.h"

namespace {

// libwayland-client's wl_log_func_t and wl_log_set_handler_client.
typedef void (*WaylandLogHandler)(const char* fmt, va_list args);
typedef void (*WaylandSetLogHandler)(WaylandLogHandler handler);

constinit cLibraryReport g_WaylandReport("Video : ", "Wayland");

void OnWaylandMessage(const char* fmt, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
  size_t length = std::strlen(text);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) text[--length] = '\0';
  g_WaylandReport.Write(text);
}

// Installs the handler into the library, once; true when the library is there.
bool Install() {
  // Kept loaded for good: SDL unloads its own handle when it finds no Wayland display, and a
  // library loaded anew would have its default handler again.
  void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  auto set = reinterpret_cast<WaylandSetLogHandler>(dlsym(library, "wl_log_set_handler_client"));
  if (!set) return false;
  set(&OnWaylandMessage);
  return true;
}

}  // namespace

bool RouteWaylandMessages() {
  static const bool installed = Install();
  return installed;
}
