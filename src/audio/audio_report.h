// The report lines of the audio output (no device: silent output; the sound library's own
// messages), of the MIDI synthesizer (the soundfont used, or why music is silent) and of the Ogg
// library (a music file that is not played) go to the report log. That there is no sound at all
// (no output device) is also said once on standard error, so that a person who started the
// program from a terminal knows that the start went on without it.
#pragma once

// Called before anything of the audio subsystem opens the shared output.
void RouteAudioReportToLog();
