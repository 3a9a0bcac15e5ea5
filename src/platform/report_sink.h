// Where the platform layer's report lines go: its own (no sound device, the soundfont used, a
// music file that does not play, a font face replaced) and the messages of the libraries under
// it (the sound library, the synthesizer and the GLib libraries under it, fontconfig, the Wayland
// client library), each line led by its source ("Audio : ", "Midi : ", "Ogg : ", "Font : ",
// "Video : "). The program sets one sink for
// all of them from above: its report log.
#pragma once

#include <atomic>

// Sets the sink: called with one line (no end of line) on whatever thread reports, from several
// threads at once. It must not report through the platform itself: the line would come back to
// it. Null: no sink (the default).
void SetReportSink(void (*sink)(const char* line));

// A line of the platform's own, its source's lead included: to the sink, nowhere without one.
void ReportPlatformLine(const char* line);

// The lines a library may write in a process. A library writes a message for each failure it
// meets, and some meet one again and again while the program runs (a sound card that underruns
// writes one every few milliseconds): 64 lines hold every message of a start on a broken set-up
// (a few for each configuration file or device tried) and keep a library from filling the
// report log, which takes at most about 33 KB of each library (64 lines of 511 characters).
constexpr int kLibraryReportLines = 64;

// A library whose messages are reported: one object for each, kept for the process. Its first
// kLibraryReportLines messages are written, the next one gives way to a note ("NAME: more
// messages follow, not written"), and the rest are not written.
class cLibraryReport {
 public:
  // lpszLead: the source's lead of the report lines ("Audio : "); lpszName: the library's name
  // in the note ("ALSA lib"). Both stay.
  constexpr cLibraryReport(const char* lpszLead, const char* lpszName)
      : m_lpszLead(lpszLead), m_lpszName(lpszName) {}
  cLibraryReport(const cLibraryReport&) = delete;
  cLibraryReport& operator=(const cLibraryReport&) = delete;

  // A message in the library's own form, one line: to the sink after the lead, or without a sink
  // to standard error as it is (where the library itself writes its messages). Called inside the
  // library's own frames, which nothing may be thrown through: what the sink throws ends here.
  void Write(const char* lpszMessage) noexcept;

 private:
  const char* m_lpszLead;
  const char* m_lpszName;
  // Counted up to one past the limit (the note), and no further.
  std::atomic<int> m_nLines{0};
};
