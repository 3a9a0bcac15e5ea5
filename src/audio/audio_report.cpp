#include "audio/audio_report.h"

#include <cstdio>

#include "platform/mixer.h"

namespace {

// In the form of the program's other lines on standard error.
void TellSilenceOnStandardError(const char* reason) {
  std::fprintf(stderr, "tessellwhirl: no sound device (%s), the game plays on without sound\n", reason);
}

}  // namespace

void RouteSilenceToStandardError() { SetAudioSilenceTeller(&TellSilenceOnStandardError); }
