// The byte blocks of pixel storage: zeros wherever nothing was written, whatever block a buffer
// comes to hold (fresh pages, a block let go before, a small one); copies equal to their source;
// the size limits of a pixel buffer at their boundaries.
#include "platform/byte_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/pixels.h"

namespace {

using gfx::ByteBuffer;
using Pages = gfx::ByteBuffer::Pages;

size_t PageRound(size_t n) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

// The first byte that is not v, or n when all are.
size_t FirstNot(const ByteBuffer& b, uint8_t v) {
  return static_cast<size_t>(std::find_if(b.begin(), b.end(), [v](uint8_t x) { return x != v; }) - b.begin());
}

void Scribble(ByteBuffer& b) {
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 131 + 7) | 1;
}

constexpr size_t kLarge = ByteBuffer::kLargeBlockBytes;

// Sizes on both sides of the point from which blocks are mapped from the system, and a few
// megabytes (a 640 × 480 surface at 32 bits, one that does not fill its last page).
const size_t kSizes[] = {1, 3, 4096, kLarge - 1, kLarge, kLarge + 1, 640 * 480 * 4, 1024 * 1024 * 4 + 12};

TEST(ByteBuffer, NewBlocksHoldTheirValueEvenWhereAnEarlierBufferWroteTheSameBlock) {
  for (const size_t n : kSizes) {
    for (const Pages pages : {Pages::kFresh, Pages::kReused}) {
      for (const uint8_t value : {uint8_t{0}, uint8_t{0x5A}}) {
        // A buffer of the same size written all over and let go, then a new one.
        {
          ByteBuffer dirty;
          dirty.assign(n, 0xFF, pages);
          Scribble(dirty);
        }
        ByteBuffer b;
        b.assign(n, value, pages);
        ASSERT_EQ(b.size(), n);
        EXPECT_FALSE(b.empty());
        EXPECT_EQ(FirstNot(b, value), n) << n << " bytes, value " << int{value} << ", reused "
                                         << (pages == Pages::kReused);
      }
    }
  }
}

TEST(ByteBuffer, AReusedBlockIsTheOneLetGoAndComesBackCleared) {
  if (!ByteBuffer::Pooled()) GTEST_SKIP() << "built with plain allocation";
  const size_t n = 3 * kLarge + 123, length = PageRound(n);
  {
    ByteBuffer dirty;
    dirty.assign(n, 0, Pages::kReused);
    Scribble(dirty);
  }
  const size_t idle = ByteBuffer::IdleBytes();
  ASSERT_GE(idle, length);
  ByteBuffer b;
  b.assign(n, 0, Pages::kReused);
  EXPECT_EQ(ByteBuffer::IdleBytes(), idle - length);  // the written block, taken back
  EXPECT_EQ(FirstNot(b, 0), n);
  // A fresh block is not kept when let go.
  const size_t before = ByteBuffer::IdleBytes();
  {
    ByteBuffer fresh;
    fresh.assign(n, 0);
    Scribble(fresh);
  }
  EXPECT_EQ(ByteBuffer::IdleBytes(), before);
}

TEST(ByteBuffer, BlocksLetGoHoldAtMostTheirLimit) {
  if (!ByteBuffer::Pooled()) GTEST_SKIP() << "built with plain allocation";
  const size_t n = 8u << 20;
  for (size_t i = 0; i < ByteBuffer::kIdleBlockBytes / n + 4; ++i) {
    ByteBuffer b;
    b.assign(n + i * 4096, 1, Pages::kReused);  // sizes no earlier block has: each one new
  }
  EXPECT_LE(ByteBuffer::IdleBytes(), ByteBuffer::kIdleBlockBytes);
  EXPECT_GT(ByteBuffer::IdleBytes(), ByteBuffer::kIdleBlockBytes - 2 * n);
}

TEST(ByteBuffer, CopiesEqualTheirSourceAndStandAlone) {
  for (const size_t n : kSizes) {
    for (const Pages pages : {Pages::kFresh, Pages::kReused}) {
      ByteBuffer src;
      src.assign(n, 0, pages);
      Scribble(src);
      ByteBuffer copy(src);
      ASSERT_EQ(copy.size(), n);
      EXPECT_EQ(std::memcmp(copy.data(), src.data(), n), 0) << n;
      copy[n - 1] ^= 0xFF;
      EXPECT_NE(copy[n - 1], src[n - 1]) << "the copy shares the source's bytes";
      // Assigned over a buffer larger, equal and smaller.
      for (const size_t other : {n * 2 + 5, n, n / 2}) {
        ByteBuffer to;
        to.assign(other, 0x33);
        to = src;
        ASSERT_EQ(to.size(), n);
        EXPECT_EQ(std::memcmp(to.data(), src.data(), n), 0) << n << " over " << other;
      }
      // A range of another buffer, into one that held more.
      ByteBuffer part;
      part.assign(n + 100, 0x44);
      part.assign(src.begin() + n / 2, src.end());
      ASSERT_EQ(part.size(), n - n / 2);
      EXPECT_EQ(std::memcmp(part.data(), src.data() + n / 2, part.size()), 0) << n;
    }
  }
}

TEST(ByteBuffer, MovesAndSwapsHandOverTheBlock) {
  ByteBuffer a;
  a.assign(kLarge * 2, 7, Pages::kReused);
  const uint8_t* block = a.data();
  ByteBuffer b(std::move(a));
  EXPECT_EQ(b.data(), block);
  EXPECT_EQ(b.size(), kLarge * 2);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
  ByteBuffer c;
  c.assign(10, 9);
  c = std::move(b);
  EXPECT_EQ(c.data(), block);
  EXPECT_EQ(FirstNot(c, 7), kLarge * 2);
  ByteBuffer d;
  d.assign(3, 2);
  swap(c, d);
  EXPECT_EQ(d.data(), block);
  EXPECT_EQ(c.size(), 3u);
  EXPECT_EQ(FirstNot(c, 2), 3u);
  d.clear();
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(d.begin(), d.end());
  ByteBuffer none;
  none.assign(size_t{0}, 0);
  EXPECT_TRUE(none.empty());
  ByteBuffer copyOfNone(none);
  EXPECT_TRUE(copyOfNone.empty());
}

TEST(ByteBuffer, ARenewedBufferKeepsItsSizeAndTakesWhatIsWritten) {
  for (const size_t n : kSizes) {
    ByteBuffer b;
    b.assign(n, 0);
    b.Renew();
    ASSERT_EQ(b.size(), n);
    Scribble(b);
    ByteBuffer expect;
    expect.assign(n, 0);
    Scribble(expect);
    EXPECT_EQ(std::memcmp(b.data(), expect.data(), n), 0) << n;
  }
}

TEST(PixelBufferSize, SidesAndPixelCountAreHeldAtTheirLimits) {
  using gfx::PixelFormat;
  constexpr int kSide = gfx::kMaxSurfaceSide;  // 32768
  struct Row {
    PixelFormat format;
    int w, h;
    bool ok;
    int pitch;
  };
  const Row rows[] = {
      {PixelFormat::kA8R8G8B8, kSide, 1, true, kSide * 4},
      {PixelFormat::kA8R8G8B8, kSide + 1, 1, false, 0},
      {PixelFormat::kIndex8, 1, kSide, true, 4},
      {PixelFormat::kIndex8, 1, kSide + 1, false, 0},
      {PixelFormat::kIndex8, 8192, 8192, true, 8192},  // 2^26 pixels
      {PixelFormat::kIndex8, 8192, 8193, false, 0},
      {PixelFormat::kA8R8G8B8, 8192, 8192, true, 8192 * 4},  // 256 MB
      {PixelFormat::kA8R8G8B8, 8193, 8192, false, 0},
      {PixelFormat::kR5G6B5, kSide, 2048, true, kSide * 2},  // 2^26 pixels on the longest side
      {PixelFormat::kR5G6B5, kSide, 2049, false, 0},
      {PixelFormat::kR5G6B5, 3, 1, true, 8},
      {PixelFormat::kIndex8, 5, 2, true, 8},
      {PixelFormat::kX8R8G8B8, 0, 1, false, 0},
      {PixelFormat::kX8R8G8B8, 1, 0, false, 0},
      {PixelFormat::kX8R8G8B8, -1, 4, false, 0},
      {PixelFormat::kUnknown, 1, 1, false, 0},
  };
  for (const Row& r : rows) {
    for (const Pages pages : {Pages::kFresh, Pages::kReused}) {
      gfx::PixelBuffer px;
      px.Allocate(PixelFormat::kA8R8G8B8, 2, 2);  // a buffer held before fails to nothing
      EXPECT_EQ(px.Allocate(r.format, r.w, r.h, pages), r.ok) << r.w << "x" << r.h;
      if (!r.ok) {
        EXPECT_TRUE(px.Empty());
        EXPECT_EQ(px.format, PixelFormat::kUnknown);
        EXPECT_EQ(px.width | px.height | px.pitch, 0);
        continue;
      }
      EXPECT_EQ(px.width, r.w);
      EXPECT_EQ(px.height, r.h);
      EXPECT_EQ(px.pitch, r.pitch) << r.w << "x" << r.h;
      ASSERT_EQ(px.bits.size(), static_cast<size_t>(r.pitch) * static_cast<size_t>(r.h));
      // Zero at both ends and in the middle, without touching every page of 256 MB.
      EXPECT_EQ(px.Row(0)[0], 0);
      EXPECT_EQ(px.Row(r.h / 2)[r.pitch / 2], 0);
      EXPECT_EQ(px.Row(r.h - 1)[r.pitch - 1], 0);
    }
  }
}

TEST(PixelBufferSize, ACopyOfABufferHasItsPixels) {
  gfx::PixelBuffer px;
  ASSERT_TRUE(px.Allocate(gfx::PixelFormat::kR5G6B5, 333, 401));
  px.Fill(10, 20, 300, 400, 0xF81F);
  px.Set(0, 0, 0x1234);
  const gfx::PixelBuffer copy = px;
  EXPECT_EQ(copy.format, px.format);
  EXPECT_EQ(copy.width, px.width);
  EXPECT_EQ(copy.height, px.height);
  EXPECT_EQ(copy.pitch, px.pitch);
  ASSERT_EQ(copy.bits.size(), px.bits.size());
  EXPECT_EQ(std::memcmp(copy.bits.data(), px.bits.data(), px.bits.size()), 0);
  EXPECT_EQ(copy.Get(0, 0), 0x1234u);
  EXPECT_EQ(copy.Get(9, 20), 0u);
  EXPECT_EQ(copy.Get(10, 20), 0xF81Fu);
  EXPECT_EQ(copy.Get(299, 399), 0xF81Fu);
  EXPECT_EQ(copy.Get(300, 399), 0u);
  EXPECT_EQ(copy.Get(332, 400), 0u);
}

}  // namespace
