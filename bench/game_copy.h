// A copy of the sample game (TW_SAMPLE_GAME_DIR) in a temporary folder for the benchmarks that
// start the program on it: made once, with a System.ini for a windowed Direct3D start without
// vertical sync, and removed at exit.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace benchgame {

// The folder of the copy, for its removal at exit: a plain array, which no destructor at exit
// takes away before the removal reads it.
inline char g_szGameCopy[] = "/tmp/tw_bench-XXXXXX";

// The copy's folder; empty when it cannot be made.
inline const std::string& GameCopy() {
  static const std::string dir = [] {
    if (!mkdtemp(g_szGameCopy)) return std::string();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(g_szGameCopy, ignored);
    });
    std::error_code error;
    std::filesystem::copy(TW_SAMPLE_GAME_DIR, g_szGameCopy, std::filesystem::copy_options::recursive, error);
    FILE* ini = error ? nullptr : std::fopen((std::string(g_szGameCopy) + "/System.ini").c_str(), "w");
    if (!ini) return std::string();
    std::fputs("Direct3D=1\nWindowMode=1\nVSync=0\nShowFps=0\nExit\n", ini);
    std::fclose(ini);
    return std::string(g_szGameCopy);
  }();
  return dir;
}

}  // namespace benchgame
