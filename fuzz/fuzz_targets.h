// The fuzz targets of the test build's fuzz_seeds program, each entry point renamed after its
// target (fuzz/CMakeLists.txt writes the table), and the seeds made in code.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzTarget {
  const char* name;
  int (*testOneInput)(const uint8_t* data, size_t size);
  int (*initialize)(int* argc, char*** argv);  // null for a target that needs none
};

// Ends with an entry whose name is null.
extern const FuzzTarget kFuzzTargets[];

// fuzz_seeds make_seeds [--check] DIR: argv[0] is "make_seeds".
int MakeSeedsMain(int argc, char** argv);
