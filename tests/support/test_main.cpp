// The entry of every test program: the global data objects of the program's top layer, and with
// them those of every layer below, are made before the first test and released after the last,
// as the player's entry does. Each test program names its top layer (tw_test's GLOBALS in
// tests/CMakeLists.txt); a program of the layers below the project's files has none.
#include <gtest/gtest.h>

#if defined(TW_TEST_GLOBALS_APP)
#include "app/global_data.h"
using cTestGlobals = cAppGlobalDataScope;
#elif defined(TW_TEST_GLOBALS_ENGINE)
#include "engine/global_data.h"
using cTestGlobals = cEngineGlobalDataScope;
#elif defined(TW_TEST_GLOBALS_PROJECT)
#include "project/global_data.h"
using cTestGlobals = cProjectGlobalDataScope;
#elif defined(TW_TEST_GLOBALS_NONE)
struct cTestGlobals {};
#else
#error "a test program names the layer whose global data objects it makes (tw_test ... GLOBALS)"
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  [[maybe_unused]] cTestGlobals globals;
  return RUN_ALL_TESTS();
}
