// Reading BMP files into device-independent bitmaps, for the bitmap loader of GDI and the
// texture loader of D3DX.
//
// Accepted: the file header "BM", the 12-byte core header and the 40/52/56/108/124-byte info
// headers; 1, 4, 8, 16, 24 and 32 bits per pixel; no compression, RLE8 (8 bits), RLE4 (4 bits)
// and bit fields (16 and 32 bits); rows bottom-up or top-down (a negative height; not with
// RLE). Anything else, and every file whose counts, sizes or offsets do not fit inside the
// file, is refused: nothing is read outside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace gfx {

// A device-independent bitmap as a DIB section holds it: the file's own depth, rows bottom-up
// (row 0 is the bottom row of the picture), each row padded to 4 bytes.
struct Dib {
  int width = 0;
  int height = 0;
  int bitCount = 0;       // 1, 4, 8, 16, 24 or 32
  int stride = 0;         // bytes per row
  int colorsUsed = 0;     // entries of the colour table the file gives (depths up to 8)
  // 4 bytes per entry (blue, green, red, 0); 2^bitCount entries at depths up to 8.
  std::vector<uint8_t> colorTable;
  uint32_t masks[3] = {0, 0, 0};    // red, green, blue masks of 16-bit pixels
  std::vector<uint8_t> bits;        // stride × height bytes

  const uint8_t* Row(int bottomUpRow) const { return bits.data() + static_cast<size_t>(bottomUpRow) * stride; }
  uint8_t* Row(int bottomUpRow) { return bits.data() + static_cast<size_t>(bottomUpRow) * stride; }
  // The colour of the pixel at (x, y), y counted from the top, as 0x00RRGGBB.
  uint32_t ColorAt(int x, int y) const;
  // The palette index of the pixel at (x, y) of a bitmap of up to 8 bits.
  int IndexAt(int x, int y) const;
  // Row y (from the top), pixels 0 .. n − 1 (n at most the width), a row at a time: the colours
  // as ColorAt gives them, and for up to 8 bits the indices as IndexAt gives them.
  void ColorRow(int y, int n, uint32_t* out) const;
  void IndexRow(int y, int n, uint8_t* out) const;
  // The colour table as 256 words 0x00RRGGBB (entries past the table's end are 0).
  void PaletteWords(uint32_t* out) const;
};

// Decodes the bytes of a BMP file. False, leaving *out empty, when the file is refused.
bool DecodeBmp(const uint8_t* data, size_t size, Dib* out);

// Reads and decodes a BMP file given by its stored (Shift-JIS) name.
bool LoadBmpFile(const char* sjisPath, Dib* out);

// The same, shared: a file read again while it is unchanged (the same file holding the same
// bytes) is not decoded again. The decoded pictures are kept in a small cache with their files'
// bytes, the least recently used given up first, bounded in bytes; a picture too large for it is
// decoded every time. Null when the file is refused.
// Whether a file is unchanged is told by its stat data (device and inode, size, modification
// and change times in nanoseconds) without reading it, once those can be trusted: when the
// file's times lay more than the racy window (3 s: a file system's clock tick) before it was
// read. A file read while it was that fresh is compared byte for byte with the kept bytes.
std::shared_ptr<const Dib> LoadBmpFileShared(const char* sjisPath);

// The cache's bounds: bytes of pixels held in all, and the largest picture kept.
constexpr size_t kBmpCacheBytes = size_t{32} << 20;
constexpr size_t kBmpCacheLargest = size_t{8} << 20;
// Tests: what the cache holds (pictures and bytes), and emptying it.
size_t BmpCacheCount();
size_t BmpCacheBytesHeld();
void ClearBmpCache();
// Tests: the bytes read from picture files so far, and the racy window in nanoseconds.
uint64_t BmpFileBytesRead();
void SetBmpRacyWindowForTests(int64_t ns);

}  // namespace gfx
