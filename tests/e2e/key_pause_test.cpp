// The pause the window tests keep between a key let go and the next key pressed: nothing to wait
// before the first release, the whole pause right after one, and only what is left of it when
// the test has waited meanwhile.
#include <gtest/gtest.h>

#include "support/wait.h"
#include "window_kit.h"

namespace {

TEST(KeyPause, WaitsOnlyForWhatIsLeftOfThePauseSinceTheLastRelease) {
  // No key let go yet: a press does not wait (a pause of a minute would).
  const KeyPause none(60000);
  long long start = NowMs();
  none.BeforePress();
  EXPECT_LT(NowMs() - start, 30000);

  // Right after a release: the whole pause, at least its figure however light the load.
  KeyPause pause(400);
  start = NowMs();
  pause.Released();
  pause.BeforePress();
  EXPECT_GE(NowMs() - start, 400);

  // The test waited three times the pause after the release: the press does not wait again.
  KeyPause waited(1000);
  waited.Released();
  const long long released = NowMs();
  const int span = 3 * LoadStretchedMs(1000);
  SleepMs(span - static_cast<int>(NowMs() - released));
  start = NowMs();
  waited.BeforePress();
  EXPECT_LT(NowMs() - start, 1000);
}

}  // namespace
