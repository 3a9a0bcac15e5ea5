#include "app/failure_note.h"

#include <cstdio>

void cFailureNote::Note(Kind kind, const char* lpszText) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_bNoted && !(kind == kWindowDestroyed && m_Kind == kDisplayRefused)) return;
  std::snprintf(m_szText, sizeof m_szText, "%s", lpszText ? lpszText : "");
  m_bNoted = true;
  m_Kind = kind;
}
