// A hint to the system for the memory of large lists.
#pragma once

#include <cstddef>

// Asks the system to back `bytes` of memory at `data` with large pages where it can (a large
// list taken 4 KB at a time costs more than filling it). Only a hint: lists under 8 MB and
// systems without it are left as they are.
void AdviseLargePages(const void* data, size_t bytes);
