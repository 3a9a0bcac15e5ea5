// The switch of the operator new that refuses memory (refusing_new.cpp), for a test program that
// links it.
#pragma once

#include <cstddef>

// From now on every allocation through operator new on the calling thread is refused (or, with
// false, none is any more).
void RefuseThisThreadsAllocations(bool bRefuse);
// How many allocations were refused in the process so far.
size_t RefusedAllocations();
