// Why the program ends other than by a normal close: one line for standard error, noted from
// any thread. The first note of a run stands, with one exception: the display's report that
// another program destroyed the window replaces a refused request of the display noted before
// it, which was only its consequence.
#pragma once

#include <mutex>

class cFailureNote {
 public:
  enum Kind {
    kOther,            // any failure of the program
    kDisplayRefused,   // a request the display refused
    kWindowDestroyed,  // the window destroyed by another program
  };

  // Notes the line (cut to the note's size) unless the note stands.
  void Note(Kind kind, const char* lpszText);
  // Notes a failure of the display (lpszText the display layer's line, nKind one of its
  // DISPLAY_ kinds): "the window was lost: ..." for a refused request or the lost connection,
  // "the window was closed from outside: ..." and "the dialog was closed from outside: ..." for a
  // window or dialog destroyed by another program.
  void NoteDisplayFailure(const char* lpszText, int nKind);
  // The note, empty while there is none.
  const char* Text() const { return m_szText; }

 private:
  std::mutex m_Mutex;
  char m_szText[512] = "";
  bool m_bNoted = false;
  Kind m_Kind = kOther;
};
