#include "platform/thread_name.h"

#include <pthread.h>

#include <cstring>

void NameThisThread(const char* lpszName) {
  if (!lpszName) return;
  // The system keeps 15 bytes and the zero; a longer name is refused whole.
  char name[16] = {};
  std::strncpy(name, lpszName, sizeof name - 1);
  pthread_setname_np(pthread_self(), name);
}
