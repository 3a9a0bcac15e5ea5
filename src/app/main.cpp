// tessellwhirl [--project DIR] [--test-play] [stage file]
// The program runs in the project folder (default: the current folder); a relative stage file
// is found from there.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/global_data.h"
#include "app/process.h"
#include "platform/disk_name.h"
#include "platform/thread.h"

namespace {

// Run by the dynamic loader before any library's initialisers and the program's own: a SIGTERM
// or Ctrl+C that comes while they run is a close (it waits for the signal watcher, or ends a
// start that never reaches it) instead of ending the process by the signal's default action, a write to a broken pipe fails without ending it, and
// a fault or an abort in an initialiser ends the program with its line.
void PrepareFirst(int, char**, char**) { PrepareProcessStart(); }
__attribute__((section(".preinit_array"), used)) void (*const s_lpfnPreInit)(int, char**, char**) = &PrepareFirst;

// The program with its global objects, from its arguments.
int Run(int argc, char** argv) {
  cAppGlobalDataScope globals;
  PlayerArgs args;
  // The stage file reaches the program as its own Shift-JIS name.
  std::string stage;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--project") == 0 && i + 1 < argc) {
      args.lpszProject = argv[++i];
    } else if (std::strcmp(argv[i], "--test-play") == 0) {
      args.bTestPlay = 1;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "usage: tessellwhirl [--project DIR] [--test-play] [stage file]\n"
          "  --project DIR  the game's project folder (default: the current folder)\n"
          "  --test-play    started for test play\n"
          "  stage file     a stage to play at once, relative to the project folder\n");
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fprintf(stderr, "tessellwhirl: unknown option %s\nusage: tessellwhirl [--project DIR] [--test-play] [stage file]\n",
                   DiskNameToUtf8(argv[i]).c_str());
      return 2;
    } else {
      stage = ArgumentPathToSjis(argv[i]);
      args.lpszStage = stage.c_str();
    }
  }
  return RunPlayer(args);
}

}  // namespace

int main(int argc, char** argv) {
  // A SIGTERM or Ctrl+C from here on waits for the signal watcher, whenever it comes.
  BlockCloseSignals();
  // An error before the program's own run (memory that runs out for the global objects or the
  // arguments) ends it as a failure; the run itself ends every error as one (RunPlayer).
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessellwhirl: the program cannot start: %s\n", EscapedExceptionText(e));
    return 1;
  }
}
