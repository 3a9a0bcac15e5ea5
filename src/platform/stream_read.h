// Reading a C stream the way the record files need it: a stream is read by one thread at a
// time (the one reading the record), so its calls take no lock, and what the stream already
// holds in its buffer can be asked without a system call. Also a hint for the memory of large
// lists. What the C library or the system cannot do here is done the plain way.
#pragma once

#include <cstddef>
#include <cstdio>

// fread of n bytes without the stream's lock.
size_t StreamRead(void* data, size_t n, FILE* fp);
// feof || ferror without the stream's lock.
bool StreamFailed(FILE* fp);
// The bytes a stream being read holds in its buffer beyond the read position: bytes the file
// certainly has left. 0 where the C library does not tell, or while the stream writes.
size_t StreamBytesReadAhead(FILE* fp);
// Asks the system to back `bytes` of memory at `data` with large pages where it can (a large
// list taken 4 KB at a time costs more than filling it). Only a hint: lists under 8 MB and
// systems without it are left as they are.
void AdviseLargePages(const void* data, size_t bytes);
