// The switches of the malloc that refuses memory (refusing_malloc.cpp), for a test program that
// links it. A refused malloc returns null with errno ENOMEM, as the C library's does when the
// system has no memory left. With support/refusing_new.cpp linked as well, operator new, which
// takes from malloc, fails too.
#pragma once

// From now on every malloc of the calling thread is refused; with false, none is any more.
void RefuseThisThreadsMalloc(bool bRefuse);

// Counting the calls of malloc on every thread from now, the nCall-th and every later one is
// refused (nCall 1: every one); with 0, none is any more.
void RefuseMallocFromCall(long nCall);

// How many calls of malloc were refused in the process so far.
long MallocsRefused();
