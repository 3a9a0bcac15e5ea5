// The 64-bit FNV-1a hash: for each byte, the hash is XORed with the byte and multiplied by the
// prime (modulo 2^64), starting from an offset basis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The published 64-bit offset basis and prime.
constexpr uint64_t kFnv1a64Basis = 14695981039346656037ULL;
constexpr uint64_t kFnv1a64Prime = 1099511628211ULL;

// One byte into the hash.
constexpr uint64_t Fnv1a64Byte(uint64_t hash, unsigned char byte) { return (hash ^ byte) * kFnv1a64Prime; }

// Bytes into the hash, continuing from `hash` (the basis for a new hash): hashing two pieces in
// turn gives the hash of the two together.
inline uint64_t Fnv1a64(uint64_t hash, const void* data, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  size_t i = 0;
  // Eight bytes a turn: the same steps, without the loop's own work between them.
  for (; i + 8 <= size; i += 8) {
    hash = Fnv1a64Byte(hash, p[i]);
    hash = Fnv1a64Byte(hash, p[i + 1]);
    hash = Fnv1a64Byte(hash, p[i + 2]);
    hash = Fnv1a64Byte(hash, p[i + 3]);
    hash = Fnv1a64Byte(hash, p[i + 4]);
    hash = Fnv1a64Byte(hash, p[i + 5]);
    hash = Fnv1a64Byte(hash, p[i + 6]);
    hash = Fnv1a64Byte(hash, p[i + 7]);
  }
  for (; i < size; ++i) hash = Fnv1a64Byte(hash, p[i]);
  return hash;
}

inline uint64_t Fnv1a64(uint64_t hash, std::string_view bytes) { return Fnv1a64(hash, bytes.data(), bytes.size()); }

// The 32-bit words as four bytes each, low byte first (the bytes of a little-endian word in
// memory, on any machine).
inline uint64_t Fnv1a64Words(uint64_t hash, const uint32_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    for (int k = 0; k < 4; ++k) hash = Fnv1a64Byte(hash, static_cast<unsigned char>(words[i] >> (8 * k)));
  }
  return hash;
}
