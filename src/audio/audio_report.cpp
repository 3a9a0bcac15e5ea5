#include "audio/audio_report.h"

#include <cstdio>

#include "core/log.h"
#include "platform/midi_synth.h"
#include "platform/mixer.h"
#include "platform/vox.h"

namespace {

void WriteAudioReport(const char* line) { ReportLog("%s", line); }

// In the form of the program's other lines on standard error.
void TellSilenceOnStandardError(const char* reason) {
  std::fprintf(stderr, "tessellwhirl: no sound device (%s), the game plays on without sound\n", reason);
}

}  // namespace

void RouteAudioReportToLog() {
  SetAudioReportHook(&WriteAudioReport);
  SetAudioSilenceTeller(&TellSilenceOnStandardError);
  SetMidiReportHook(&WriteAudioReport);
  SetVoxReportHook(&WriteAudioReport);
}
