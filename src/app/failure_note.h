// Why the program ends other than by a normal close, or that another program closed its window:
// one line for standard error, noted from any thread. The first note of a run stands, with two
// exceptions: the display's report that another program destroyed the window replaces a refused
// request of the display noted before it, which was only its consequence; and a failure of the
// program replaces that close from outside (a failure is never told as a close).
#pragma once

#include <mutex>

class cFailureNote {
 public:
  enum Kind {
    kOther,            // any failure of the program
    kDisplayRefused,   // a request the display refused
    kWindowDestroyed,  // the window destroyed by another program
  };

  // Notes the line (cut to the note's size) unless the note stands; whether it was noted.
  bool Note(Kind kind, const char* lpszText);
  // Whether the note is a failure of the program (kOther), which no later note replaces.
  bool Final();
  // Notes a failure of the display (lpszText the display layer's line, nKind one of its
  // DISPLAY_ kinds): "the window was lost: ..." for a refused request or the lost connection,
  // "the window was closed from outside: ..." and "the dialog was closed from outside: ..." for a
  // window or dialog destroyed by another program. Whether it was noted.
  bool NoteDisplayFailure(const char* lpszText, int nKind);
  // The note, empty while there is none.
  const char* Text() const { return m_szText; }
  // The note says that another program destroyed the window or a dialog's window: the person
  // closed it from there, which is a close, not a failure of the program.
  bool ClosedFromOutside();

 private:
  std::mutex m_Mutex;
  char m_szText[512] = "";
  bool m_bNoted = false;
  Kind m_Kind = kOther;
};
