/*
 * Allocates, fills, copies and shows the pixels of a PixelBuffer. Allocate empties the buffer
 * before it checks the size, so a refused size leaves it empty. It then sets a pitch rounded up to
 * 4 bytes, which Fill, CopyRect and ConvertToArgb all use to step from row to row. Fill cuts its
 * rectangle to the buffer, writes long runs of 2- or 4-byte pixels with StorePixels, and fills
 * other rectangles by writing the first row and copying it down. ConvertToArgb hands each row to
 * the run converter for its format.
 */
#include "platform/pixels.h"

#include <algorithm>

#include "platform/spans.h"

namespace gfx {

namespace {

// Rows at least this long are filled by the processor's string store, which writes whole cache
// lines without reading them first: a large fill costs half as much as with ordinary stores.
constexpr size_t kStringFillBytes = 256;

// `count` pixels of 2 or 4 bytes from p on, each v.
void StorePixels(uint8_t* p, int bpp, uint32_t v, size_t count) {
#if defined(__x86_64__)
  // count is in pixels, not bytes: rep stos stores AX or EAX count times, advancing the pointer
  // and running the count down to zero, which is why both are in-out operands.
  if (bpp == 4) {
    asm volatile("rep stosl" : "+D"(p), "+c"(count) : "a"(v) : "memory");
  } else {
    asm volatile("rep stosw" : "+D"(p), "+c"(count) : "a"(static_cast<uint16_t>(v)) : "memory");
  }
#else
  if (bpp == 4) {
    for (size_t i = 0; i < count; ++i) std::memcpy(p + 4 * i, &v, 4);
  } else {
    const uint16_t w = static_cast<uint16_t>(v);
    for (size_t i = 0; i < count; ++i) std::memcpy(p + 2 * i, &w, 2);
  }
#endif
}

}  // namespace

bool PixelBuffer::Allocate(PixelFormat f, int w, int h, ByteBuffer::Pages pages) {
  format = PixelFormat::kUnknown;
  width = height = pitch = 0;
  bits.clear();
  const int bpp = BytesPerPixel(f);
  // A 32768 × 32768 buffer passes the side checks but fails the pixel limit of 2^26.
  if (bpp == 0 || w <= 0 || h <= 0 || w > kMaxSurfaceSide || h > kMaxSurfaceSide ||
      int64_t{w} * h > kMaxSurfacePixels) {
    return false;
  }
  format = f;
  width = w;
  height = h;
  // Example: w = 3 at 2 bytes a pixel gives 6 bytes, rounded up to a pitch of 8.
  pitch = (w * bpp + 3) & ~3;
  bits.assign(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0, pages);
  return true;
}

void PixelBuffer::Fill(int x0, int y0, int x1, int y1, uint32_t value) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  if (x0 >= x1 || y0 >= y1) return;
  const int bpp = BytesPerPixel(format);
  if (bpp == 0) return;
  const size_t bytes = static_cast<size_t>(x1 - x0) * static_cast<size_t>(bpp);
  uint8_t* const first = At(x0, y0);
  const int n = x1 - x0;
  // 8-bit pixels never take this path: StorePixels stores only 2 or 4 bytes, and memset fills
  // single bytes.
  if (bpp > 1 && bytes >= kStringFillBytes) {
    // Equal only when the rectangle spans the full width and the pitch has no padding, so the rows
    // lie end to end in memory.
    if (bytes == static_cast<size_t>(pitch)) {  // whole rows: one run
      StorePixels(first, bpp, value, static_cast<size_t>(n) * static_cast<size_t>(y1 - y0));
    } else {
      for (int y = y0; y < y1; ++y) StorePixels(At(x0, y), bpp, value, static_cast<size_t>(n));
    }
    return;
  }
  switch (bpp) {
    case 1:
      std::memset(first, static_cast<int>(value & 0xFF), bytes);
      break;
    case 2: {
      const uint16_t v = static_cast<uint16_t>(value);
      for (int i = 0; i < n; ++i) std::memcpy(first + 2 * i, &v, 2);
      break;
    }
    default:
      for (int i = 0; i < n; ++i) std::memcpy(first + 4 * i, &value, 4);
      break;
  }
  // The other rows copy the first, row by row down the pitch.
  uint8_t* row = first;
  // row moves down one pitch before each copy, so the first row is never copied onto itself.
  for (int y = y0 + 1; y < y1; ++y) std::memcpy(row += pitch, first, bytes);
}

void CopyRect(PixelBuffer& dst, int dx, int dy, const PixelBuffer& src, int sx, int sy, int w, int h) {
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(BytesPerPixel(src.format));
  for (int y = 0; y < h; ++y) std::memmove(dst.At(dx, dy + y), src.At(sx, sy + y), bytes);
}

void ConvertToArgb(const PixelBuffer& src, const uint32_t* palette, uint32_t* out, int outPitchPixels) {
  for (int y = 0; y < src.height; ++y) {
    const uint8_t* row = src.Row(y);
    // outPitchPixels counts 32-bit words, so the row start is found on the uint32_t pointer before
    // it becomes a byte pointer.
    uint8_t* o = reinterpret_cast<uint8_t*>(out + static_cast<size_t>(y) * static_cast<size_t>(outPitchPixels));
    switch (src.format) {
      case PixelFormat::kIndex8:
        ArgbFromIndexRun(o, row, src.width, palette);
        break;
      case PixelFormat::kX8R8G8B8:
      case PixelFormat::kA8R8G8B8:
        CopyRun(o, row, src.width, 0xFF000000u);
        break;
      case PixelFormat::kR5G6B5:
        ArgbFromR5G6B5Run(o, row, src.width);
        break;
      case PixelFormat::kA1R5G5B5:
        ArgbFromA1R5G5B5Run(o, row, src.width);
        break;
      default:  // black
        ArgbFromIndexRun(o, row, src.width, nullptr);
        break;
    }
  }
}

}  // namespace gfx
