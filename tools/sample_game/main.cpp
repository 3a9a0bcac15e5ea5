// Writes the sample game's project folder: sample_game OUT_DIR
#include <cstdio>
#include <string>

#include "project/global_data.h"
#include "sample_game.h"

int main(int argc, char** argv) {
  cProjectGlobalDataScope globals;
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample_game OUT_DIR\n");
    // Exit status 2 means a wrong argument count, and 1 means a failed write.
    return 2;
  }
  std::string error;
  if (!sample::WriteSampleGame(argv[1], &error)) {
    // The message already begins with "cannot write".
    std::fprintf(stderr, "sample_game: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
