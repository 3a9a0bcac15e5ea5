/*
 * Keeps one line saying why the run ends, under a mutex so any thread may note it. Note decides
 * whether a new line replaces the one held, Final and ClosedFromOutside read its kind, and
 * NoteDisplayFailure words a display layer's line before passing it to Note.
 */
#include "app/failure_note.h"

#include <cstdio>

#include "platform/display_errors.h"

bool cFailureNote::Note(Kind kind, const char* lpszText) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Only two replacements exist. A refused request followed by the window's destruction ends as
  // kWindowDestroyed, and that destruction followed by kOther ends as kOther. Once kOther is
  // noted, nothing replaces it.
  const bool replaces = (kind == kWindowDestroyed && m_Kind == kDisplayRefused) ||
                        (kind == kOther && m_Kind == kWindowDestroyed);
  if (m_bNoted && !replaces) return false;
  std::snprintf(m_szText, sizeof m_szText, "%s", lpszText ? lpszText : "");
  m_bNoted = true;
  m_Kind = kind;
  return true;
}

bool cFailureNote::Final() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_bNoted && m_Kind == kOther;
}

bool cFailureNote::ClosedFromOutside() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_bNoted && m_Kind == kWindowDestroyed;
}

bool cFailureNote::NoteDisplayFailure(const char* lpszText, int nKind) {
  const char* format = "the window was lost: %s";
  Kind kind = nKind == DISPLAY_REFUSED ? kDisplayRefused : kOther;
  if (nKind == DISPLAY_WINDOW_DESTROYED || nKind == DISPLAY_DIALOG_DESTROYED) {
    format = nKind == DISPLAY_DIALOG_DESTROYED ? "the dialog was closed from outside: %s"
                                               : "the window was closed from outside: %s";
    kind = kWindowDestroyed;
  }
  char line[512];
  std::snprintf(line, sizeof line, format, lpszText ? lpszText : "");
  return Note(kind, line);
}
