// Hints that a walk is about to read memory: the lines are asked for ahead of their use, so that
// a walk over thousands of objects larger than the caches waits for memory a few times, not at
// every object. A hint changes no value; an address need not be valid (nothing is read from it).
#pragma once

#include <cstddef>

// How many objects ahead of a walk its hints go: far enough that memory answers before the walk
// gets there, near enough that what they bring is still cached at its use.
constexpr size_t kPrefetchAhead = 4;

// The line that holds p.
inline void PrefetchLine(const void* p) { __builtin_prefetch(p, 0, 3); }

// Every line of the bytes p .. p + bytes - 1.
inline void PrefetchSpan(const void* p, size_t bytes) {
  constexpr size_t kLine = 64;
  const char* b = static_cast<const char*>(p);
  for (size_t at = 0; at < bytes; at += kLine) __builtin_prefetch(b + at, 0, 3);
  if (bytes != 0) __builtin_prefetch(b + bytes - 1, 0, 3);
}

// The lines of each of the fields given (pointers into one object).
template <class... P>
inline void PrefetchFields(const P*... fields) {
  (__builtin_prefetch(fields, 0, 3), ...);
}
