// The entry of every test program: the global data objects of the layers the program links are
// made before the first test and released after the last, as the player's entry does.
#include <gtest/gtest.h>

// Weak: a program of the layers below the project's files has no global data objects.
void MakeGlobalData() __attribute__((weak));
void ReleaseGlobalData() __attribute__((weak));

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (MakeGlobalData) MakeGlobalData();
  const int result = RUN_ALL_TESTS();
  if (ReleaseGlobalData) ReleaseGlobalData();
  return result;
}
