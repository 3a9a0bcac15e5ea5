// Hints that a walk is about to read memory: the lines are asked for ahead of their use, so that
// a walk over thousands of objects larger than the caches waits for memory a few times, not at
// every object. A hint changes no value; an address need not be valid (nothing is read from it).
//
// On x86 a hint is an instruction the compiler must keep: to the compiler a function that only
// asks for lines has no effect, and a call of such a function that it does not inline (a walk's
// hint of many fields) would be dropped whole. Elsewhere it is the compiler's own prefetch, which
// the target may carry out or leave out.
#pragma once

#include <cstddef>

// How many objects ahead of a walk its hints go: far enough that memory answers before the walk
// gets there, near enough that what they bring is still cached at its use.
constexpr size_t kPrefetchAhead = 4;
// A walk over fewer objects than this gives no hints: what it reads of them stays in the caches
// from one walk to the next, and a hint would only cost its instruction.
constexpr size_t kPrefetchFrom = 512;

// The line that holds p.
inline void PrefetchLine(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 (%0)" : : "r"(p));
#else
  __builtin_prefetch(p, 0, 3);
#endif
}

// Every line of the bytes p .. p + bytes - 1.
inline void PrefetchSpan(const void* p, size_t bytes) {
  constexpr size_t kLine = 64;
  const char* b = static_cast<const char*>(p);
  for (size_t at = 0; at < bytes; at += kLine) PrefetchLine(b + at);
  if (bytes != 0) PrefetchLine(b + bytes - 1);
}

// The lines of each of the fields given (pointers into one object).
template <class... P>
inline void PrefetchFields(const P*... fields) {
  (PrefetchLine(fields), ...);
}

// PrefetchFields as a function object, for the lists of fields the classes name for their walks.
inline constexpr auto kPrefetch = [](const auto*... fields) { PrefetchFields(fields...); };
