// The messages of the Wayland client library (libwayland-client), which SDL's Wayland driver
// loads as it looks for a display: by default it writes each of them to standard error ("error:
// XDG_RUNTIME_DIR is invalid or not set in the environment." where no session gave the program a
// runtime folder, at every look). Here they are the video's report lines instead. The library is
// reached at run time through its own handler API, so nothing of it is needed to build.
#pragma once

// Reports the library's messages from now on (platform/report_sink.h: "Video : " and the
// library's message, without its end of line, within the libraries' limit of lines), on whatever
// thread the library writes. The library is loaded for good by the first call; false when it is
// not there (and then it has nothing to say either).
bool RouteWaylandMessages();
