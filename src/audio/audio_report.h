// That there is no sound at all (no output device) is said once on standard error, so that a
// person who started the program from a terminal knows that the start went on without it.
#pragma once

// Called before anything of the audio subsystem opens the shared output.
void RouteSilenceToStandardError();
