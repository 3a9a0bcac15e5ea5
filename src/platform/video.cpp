#include "platform/video.h"

#include <SDL.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/wayland_messages.h"

namespace {

bool ShowsNothing(const std::string& driver) {
  return SDL_strcasecmp(driver.c_str(), "offscreen") == 0 || SDL_strcasecmp(driver.c_str(), "dummy") == 0;
}

// Whether SDL_VIDEODRIVER names the driver (it may list several, separated by commas).
bool Named(std::string_view driver) {
  const char* list = std::getenv("SDL_VIDEODRIVER");
  if (!list) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view one = rest.substr(0, comma);
    if (one.size() == driver.size() && SDL_strncasecmp(one.data(), driver.data(), one.size()) == 0) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

// An X server refuses a connection now and then when many programs connect to it at once on a
// busy machine (the connection reset, or the server's queue of new connections full): a start
// on a named X display tries it again after these pauses (milliseconds) before it gives up.
constexpr int kX11Pauses[] = {20, 50, 100, 200, 400};

// The X display in DISPLAY, when the video is to run on it: no driver is named, or X's is.
const char* NamedX11Display() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  const char* list = std::getenv("SDL_VIDEODRIVER");
  if (list && *list && SDL_strcasecmp(list, "x11") != 0) return nullptr;
  return display;
}

// SDL's X video on the display; false, with SDL's error, when it cannot connect.
bool StartX11() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  return started;
}

}  // namespace

bool StartVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // SDL looks for a Wayland display too, whose library would write on standard error.
  RouteWaylandMessages();
  const char* display = NamedX11Display();
  if (display) {
    bool started = StartX11();
    for (size_t i = 0; !started && i < std::size(kX11Pauses); ++i) {
      SDL_Delay(kX11Pauses[i]);
      started = StartX11();
    }
    if (started) return true;
    // No X server answers there: SDL's own choice among its drivers (a Wayland session's) says
    // the last word, with the display named in its reason.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      const std::string reason = SDL_GetError();
      SDL_SetError("the X display %s cannot be opened (%s)", display, reason.c_str());
      return false;
    }
  } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && ShowsNothing(driver) && !Named(driver)) {
    const std::string name = driver;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (display) {
      SDL_SetError("no display: the X display %s cannot be opened, and SDL found only its %s video driver", display,
                   name.c_str());
    } else {
      SDL_SetError("no display (SDL found only its %s video driver)", name.c_str());
    }
    return false;
  }
  return true;
}

bool RunsWithoutDisplay() {
  const char* list = std::getenv("SDL_VIDEODRIVER");
  if (!list) return false;
  const std::string all(list);
  return ShowsNothing(all.substr(0, all.find(',')));
}
