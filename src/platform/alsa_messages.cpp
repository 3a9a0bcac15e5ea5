#include "platform/alsa_messages.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/report_sink.h"

namespace {

// libasound's snd_lib_error_handler_t, snd_local_error_handler_t, snd_lib_error_set_handler,
// snd_lib_error_set_local and snd_strerror.
typedef void (*AlsaErrorHandler)(const char* file, int line, const char* function, int err, const char* fmt, ...);
typedef void (*AlsaLocalHandler)(const char* file, int line, const char* function, int err, const char* fmt,
                                 va_list arg);
typedef int (*AlsaSetErrorHandler)(AlsaErrorHandler handler);
typedef AlsaLocalHandler (*AlsaSetLocalHandler)(AlsaLocalHandler handler);
typedef const char* (*AlsaStrError)(int errnum);

std::atomic<AlsaStrError> g_strerror{nullptr};
std::atomic<AlsaSetLocalHandler> g_setLocal{nullptr};
constinit cLibraryReport g_AlsaReport("Audio : ", "ALSA lib");

// What the library's default handler does, into a line of its own. The library's own code
// silences the messages of a search (the device list that SDL reads) by a handler local to the
// thread, which only the default handler heeds: heeded here too.
void OnAlsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  if (const AlsaSetLocalHandler setLocal = g_setLocal.load()) {
    const AlsaLocalHandler local = setLocal(nullptr);
    setLocal(local);
    if (local) {
      va_list ap;
      va_start(ap, fmt);
      local(file, line, function, err, fmt, ap);
      va_end(ap);
      return;
    }
  }
  char text[512];
  const int used = std::snprintf(text, sizeof text, "ALSA lib %s:%d:(%s) ", file, line, function);
  if (used < static_cast<int>(sizeof text)) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text + used, sizeof text - static_cast<size_t>(used), fmt, ap);
    va_end(ap);
  }
  const AlsaStrError strerror = g_strerror.load();
  if (err && strerror) {
    const size_t len = std::strlen(text);
    std::snprintf(text + len, sizeof text - len, ": %s", strerror(err));
  }
  g_AlsaReport.Write(text);
}

// Installs the handler into the library, once; true when the library is there.
bool Install() {
  // Kept loaded for good: SDL unloads its own handle when its audio ends, and a library loaded
  // anew would have its default handler again.
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
  if (!set) return false;
  g_strerror.store(reinterpret_cast<AlsaStrError>(dlsym(library, "snd_strerror")));
  g_setLocal.store(reinterpret_cast<AlsaSetLocalHandler>(dlsym(library, "snd_lib_error_set_local")));
  return set(&OnAlsaMessage) == 0;
}

}  // namespace

bool RouteAlsaMessages() {
  static const bool installed = Install();
  return installed;
}
