// The room of the play objects of one type: taken from the heap in chunks of many objects and
// handed out in the order it is asked for, so that the objects made one after another (a stage's
// placed characters, a summoner's summons) lie one after another in memory, each from the start
// of a cache line. A walk over them then reads memory in order instead of jumping between the
// heap's scattered blocks, and takes no line that holds parts of two objects.
//
// The room of large objects (a kilobyte or more: the characters) comes after its first chunk in
// chunks of one large page each (platform/large_pages.h), so that a walk over thousands of them
// does not ask for the translation of a new page at almost every object.
//
// An object's room never moves while it lives. Room given back is handed out again, the last
// given back first; once no object lives, the room is handed out again from the start of the
// first chunk. The chunks are given back to the heap only with the pool.
//
// Under AddressSanitizer the room that holds no object is poisoned: a read or write of an object
// after its end is reported as it would be for a block of the heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "platform/large_pages.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TW_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TW_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TW_POOL_POISON(p, n) ((void)(p), (void)(n))
#define TW_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

template <class T>
class cObjectPool {
 public:
  // Each object starts a cache line; the first chunk holds kChunkObjects of them, and so does
  // every later one of objects under a kilobyte. The later chunks of larger objects are large
  // pages, each holding kLargeChunkObjects.
  static constexpr size_t kAlign = std::max<size_t>(alignof(T), 64);
  static constexpr size_t kSlot = (sizeof(T) + kAlign - 1) / kAlign * kAlign;
  static constexpr size_t kChunkObjects = 64;
  static constexpr bool kLargeChunks = kSlot >= 1024 && kSlot <= kLargePageBytes;
  static constexpr size_t kLargeChunkObjects = kLargeChunks ? kLargePageBytes / kSlot : kChunkObjects;

  cObjectPool() = default;
  cObjectPool(const cObjectPool&) = delete;
  cObjectPool& operator=(const cObjectPool&) = delete;
  // Every object must have been destroyed.
  ~cObjectPool() {
    for (size_t i = 0; i < m_vChunks.size(); ++i) {
      TW_POOL_UNPOISON(m_vChunks[i], ChunkBytes(i));
      ::operator delete(m_vChunks[i], std::align_val_t{ChunkAlign(i)});
    }
  }

  // A new object built from args in the pool's room. Throws what the heap or the constructor
  // throws; the room is then given back.
  template <class... A>
  T* Make(A&&... args) {
    std::byte* room = Take();
    try {
      return ::new (static_cast<void*>(room)) T(std::forward<A>(args)...);
    } catch (...) {
      Give(room);
      throw;
    }
  }
  // Destroys an object the pool made and takes its room back.
  void Destroy(T* object) noexcept {
    object->~T();
    Give(reinterpret_cast<std::byte*>(object));
  }

  // The object lies in the pool's room (for a list that also holds objects made elsewhere).
  bool Holds(const T* object) const {
    const auto* p = reinterpret_cast<const std::byte*>(object);
    for (size_t i = 0; i < m_vChunks.size(); ++i)
      if (p >= m_vChunks[i] && p < m_vChunks[i] + ChunkBytes(i)) return true;
    return false;
  }
  // The objects made and not yet destroyed.
  size_t Live() const { return m_nLive; }
  // The chunks taken from the heap.
  size_t Chunks() const { return m_vChunks.size(); }

 private:
  // Chunk i: its objects, its bytes and the alignment of its room.
  static constexpr size_t ChunkObjects(size_t i) { return i == 0 ? kChunkObjects : kLargeChunkObjects; }
  static constexpr size_t ChunkBytes(size_t i) { return i != 0 && kLargeChunks ? kLargePageBytes : kSlot * ChunkObjects(i); }
  static constexpr size_t ChunkAlign(size_t i) { return i != 0 && kLargeChunks ? kLargePageBytes : kAlign; }

  std::byte* Take() {
    std::byte* room;
    if (!m_vFree.empty()) {
      room = m_vFree.back();
      m_vFree.pop_back();
    } else {
      if (m_nNext == ChunkObjects(m_nChunk)) {
        ++m_nChunk;
        m_nNext = 0;
      }
      if (m_nChunk == m_vChunks.size()) AddChunk();
      room = m_vChunks[m_nChunk] + m_nNext * kSlot;
      ++m_nNext;
    }
    TW_POOL_UNPOISON(room, kSlot);
    ++m_nLive;
    return room;
  }

  // Never fails: the list of free room has a place for every object of every chunk.
  void Give(std::byte* room) noexcept {
    TW_POOL_POISON(room, kSlot);
    --m_nLive;
    if (m_nLive == 0) {
      m_vFree.clear();
      m_nChunk = 0;
      m_nNext = 0;
    } else {
      m_vFree.push_back(room);
    }
  }

  void AddChunk() {
    // Both lists grow first: a chunk once taken is always held and its room always fits the
    // free list.
    const size_t i = m_vChunks.size();
    m_vChunks.reserve(i + 1);
    m_vFree.reserve(m_nRoom + ChunkObjects(i));
    auto* chunk = static_cast<std::byte*>(::operator new(ChunkBytes(i), std::align_val_t{ChunkAlign(i)}));
    if (ChunkAlign(i) == kLargePageBytes) AdviseLargePageBlocks(chunk, ChunkBytes(i));
    TW_POOL_POISON(chunk, ChunkBytes(i));
    m_vChunks.push_back(chunk);
    m_nRoom += ChunkObjects(i);
  }

  // The chunks in the order they were taken; room is handed out through them in that order.
  std::vector<std::byte*> m_vChunks;
  // Room given back while other objects live, the last given back at the end.
  std::vector<std::byte*> m_vFree;
  // The next room never handed out since the pool last started over: object m_nNext of chunk
  // m_nChunk (a chunk not taken yet when that is past the last).
  size_t m_nChunk = 0;
  size_t m_nNext = 0;
  // The objects all the chunks hold.
  size_t m_nRoom = 0;
  size_t m_nLive = 0;
};

#undef TW_POOL_POISON
#undef TW_POOL_UNPOISON
