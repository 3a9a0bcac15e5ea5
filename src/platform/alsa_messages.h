// The messages of the ALSA library (libasound), which SDL's ALSA driver loads (and the
// synthesizer's library links): by default it writes each of them to standard error ("ALSA lib
// conf.c:...").
// Here they go to a report hook instead. The library is reached at run time through its own
// handler API, so nothing of it is needed to build.
#pragma once

// Sends the library's messages to `hook` from now on, one line each in the library's own form
// ("ALSA lib FILE:LINE:(FUNCTION) TEXT[: REASON]"), on whatever thread the library writes. After kAlsaMessageLines lines
// in a process, one more line says that the rest are not written (a card that reports every
// underrun would otherwise fill the log). The library is loaded for good by the first call; false
// when it is not there (and then it has nothing to say either).
bool RouteAlsaMessages(void (*hook)(const char* line));

constexpr int kAlsaMessageLines = 64;
