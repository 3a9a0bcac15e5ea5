// A hint to the system for the memory of large lists.
#pragma once

#include <cstddef>

// Asks the system to back `bytes` of memory at `data` with large pages where it can (a large
// list taken 4 KB at a time costs more than filling it). Only a hint: lists under 8 MB and
// systems without it are left as they are.
void AdviseLargePages(const void* data, size_t bytes);

// The size of a large page: room taken in blocks of this size, each starting at a multiple of
// it, can be backed by large pages whole.
constexpr size_t kLargePageBytes = size_t{2} << 20;
// The same hint for room of any size: the large pages that lie whole in it (room of blocks as
// above is backed whole where the system can).
void AdviseLargePageBlocks(const void* data, size_t bytes);
