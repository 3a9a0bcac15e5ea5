// The messages of the ALSA library (libasound), which SDL's ALSA driver loads (and the
// synthesizer's library links): by default it writes each of them to standard error ("ALSA lib
// conf.c:...").
// Here they are the audio output's report lines instead. The library is reached at run time
// through its own handler API, so nothing of it is needed to build.
#pragma once

// Reports the library's messages from now on (platform/report_sink.h: "Audio : " and the
// library's own form, "ALSA lib FILE:LINE:(FUNCTION) TEXT[: REASON]", within the libraries'
// limit of lines), on whatever thread the library writes. The library is loaded for good by the
// first call; false when it is not there (and then it has nothing to say either).
bool RouteAlsaMessages();
