// Sprite batches and blits through the drawing layer, shaded by the device's span routines (SSE2
// and scalar) against the very same calls shaded pixel by pixel: random sheets (keyed, opaque,
// of any alpha, a mirrored alias), blits unscaled, scaled and mirrored, hanging over every edge
// of the screen and of the sheet, with vertex colours and alphas and the colour and alpha
// operations the layer sets, opaque copies and keyed ones, into the back buffer (also through
// the virtual one) and into a work texture, in batches of both modes and drawn at once, at 32
// and at 16 bits. And the batch that leaves the pixels of blits drawn at once, against the blits
// drawn at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "draw/context.h"
#include "draw/surface.h"
#include "platform/raster.h"

namespace {

constexpr int kDiffuseAlphas[] = {0, 1, 127, 128, 254, 255};
constexpr int kColorOps[] = {D3DTOP_MODULATE,         D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_ADD,
                             D3DTOP_SUBTRACT,         D3DTOP_DISABLE,    D3DTOP_BLENDFACTORALPHA};
constexpr int kAlphaOps[] = {D3DTOP_SELECTARG1, D3DTOP_MODULATE, D3DTOP_DISABLE, D3DTOP_SELECTARG2};

// Random pixels of every alpha through the layer's lock: runs of 0 and 255 as in keyed sheets,
// and runs of any alpha.
void Scribble(DDSURFACEDATA* sd, std::mt19937& rng) {
  cSurfaceLock lock(sd);
  ASSERT_TRUE(lock.Locked());
  const bool wide = lock.m_nBytesPerPixel == 4;
  for (int y = 0; y < lock.m_nHeight; ++y) {
    int kind = 0;
    for (int x = 0; x < lock.m_nWidth; ++x) {
      if (x % 5 == 0) kind = static_cast<int>(rng() % 3);
      DWORD p = static_cast<DWORD>(rng());
      if (wide) {
        const DWORD alpha = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<DWORD>(rng() % 256);
        p = (p & 0x00FFFFFFu) | alpha << 24;
      } else {
        p &= 0xFFFF;
      }
      lock.Set(x, y, p);
    }
  }
}

struct Sheets {
  DDSURFACEDATA keyed, opaque, alpha, alias, work;
};

// One scene from a seed: the screen and the work texture filled, then blits of every kind.
void DrawScene(Sheets& s, uint32_t seed) {
  std::mt19937 rng(seed);
  const auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  const bool virtualBack = rng() % 3 == 0;
  DDSetVirtualBackBuffer(virtualBack ? 1 : 0);
  for (int i = 0; i < 8; ++i) DDFillRect(&BackBuffer, 0, i * 60, 640, 60, static_cast<DWORD>(pick(1, 255)));
  DDFillRectD3D(&BackBuffer, pick(0, 300), pick(0, 200), 300, 200, static_cast<DWORD>(rng()) | 0x01000000u);
  // The work texture is drawn over, not replaced: its pixels are set first.
  Scribble(&s.work, rng);
  DDFillRectD3D(&s.work, pick(0, 40), pick(0, 30), 40, 30, static_cast<DWORD>(rng()));

  DDSURFACEDATA* const sources[] = {&s.keyed, &s.opaque, &s.alpha, &s.alias, &s.keyed, &s.alpha};
  const int batch = pick(0, 2);  // 0: at once; 1, 2: a batch of mode 0 or 1
  if (batch > 0) {
    DDBeginSpriteBatch(batch - 1);
    DDAddBatchTexture(rng() % 2 ? &s.alpha : &s.keyed);
    DDAddBatchTexture(&s.opaque);
  }
  const int count = pick(10, 40);
  for (int k = 0; k < count; ++k) {
    DDSURFACEDATA* src = sources[rng() % std::size(sources)];
    DDSURFACEDATA* dst = &BackBuffer;
    if (rng() % 6 == 0) dst = &s.work;
    const int w = pick(1, 70), h = pick(1, 50);
    const int x = pick(-60, dst->nWidth + 10), y = pick(-60, dst->nHeight + 10);
    int sx = pick(-8, src->nWidth + 4), sy = pick(-8, src->nHeight + 4);
    const int flags = static_cast<int>(rng() % 2);
    const int alphaOp = kAlphaOps[rng() % std::size(kAlphaOps)];
    if (alphaOp != D3DTOP_SELECTARG1) DDSetAlphaOp(alphaOp);
    DDBLTEX ex;
    ex.dwDiffuse = static_cast<D3DCOLOR>(kDiffuseAlphas[rng() % std::size(kDiffuseAlphas)]) << 24 |
                   (rng() % 2 ? 0xFFFFFFu : static_cast<D3DCOLOR>(rng() & 0xFFFFFFu));
    ex.nColorOp = kColorOps[rng() % std::size(kColorOps)];
    switch (rng() % 6) {
      case 0:
      case 1:
        DDBltFast(dst, x, y, w, h, src, sx, sy, flags);
        break;
      case 2:
        DDBltFastEx(dst, x, y, w, h, src, sx, sy, flags, &ex);
        break;
      case 3: {
        // Mirrored: a negative source size reads from its right (bottom) edge leftwards.
        int sw = w, sh = h;
        if (rng() % 2) {
          sw = -w;
          sx += w;
        }
        if (rng() % 2) {
          sh = -h;
          sy += h;
        }
        DDBltEx(dst, x, y, w, h, src, sx, sy, sw, sh, flags, rng() % 2 ? &ex : nullptr);
        break;
      }
      default: {
        // Scaled, sometimes mirrored too.
        int sw = pick(1, 60), sh = pick(1, 40);
        if (rng() % 4 == 0) sw = -sw;
        if (rng() % 4 == 0) sh = -sh;
        DDBltEx(dst, x, y, w, h, src, sx, sy, sw, sh, flags, rng() % 2 ? &ex : nullptr);
        break;
      }
    }
    if (alphaOp != D3DTOP_SELECTARG1) DDResetAlphaOp();
  }
  if (batch > 0) DDFlushSpriteBatch();
  // The work texture onto the screen, as it is and at half alpha.
  DDBltFast(&BackBuffer, pick(-20, 600), pick(-20, 440), s.work.nWidth, s.work.nHeight, &s.work, 0, 0, 1);
  DDSetAlphaOp(D3DTOP_MODULATE);
  DDBLTEX half;
  half.dwDiffuse = 0x80FFFFFFu;
  DDBltFastEx(&BackBuffer, pick(-20, 600), pick(-20, 440), s.work.nWidth, s.work.nHeight, &s.work, 0, 0, 1, &half);
  DDResetAlphaOp();
  if (virtualBack) DDSetVirtualBackBuffer(0);
}

}  // namespace

TEST_F(DrawTest, SpriteBatchesShadeAsThePerPixelReference) {
  std::mt19937 rng(606);
  std::vector<uint32_t> keyed(48 * 40), opaque(37 * 23);
  for (uint32_t& p : keyed) p = rng() % 3 == 0 ? 0 : 1 + rng() % 255;  // index 0: the transparent magenta
  for (uint32_t& p : opaque) p = rng() & 0xFFFFFF;
  const std::string keyedFile = Bmp8("keyed.bmp", 48, 40, SheetPalette(), keyed);
  const std::string opaqueFile = Bmp24("opaque.bmp", 37, 23, opaque);
  for (int bpp : {32, 16}) {
    SCOPED_TRACE(testing::Message() << bpp << " bits");
    InitOrFail(1, bpp, 1);
    DDSetTransmit(255, 0, 255);
    Sheets s;
    ASSERT_EQ(DDCreateSurfaceFromFile(&s.keyed, keyedFile.c_str(), 1, bpp, 0, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(DDCreateSurfaceFromFile(&s.opaque, opaqueFile.c_str(), 0, bpp, 0, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_TRUE(DDCreateSurface(&s.alpha, 41, 29, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    ASSERT_TRUE(DDCreateSurface(&s.work, 90, 70, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    Scribble(&s.alpha, rng);
    // Cells of 16 × 10 of the keyed sheet, each drawn flipped in its place.
    s.alias.nWidth = s.keyed.nWidth;
    s.alias.nHeight = s.keyed.nHeight;
    s.alias.lpSubstitute = &s.keyed;
    s.alias.nMirrorWidth = 16;
    s.alias.nMirrorHeight = rng() % 2 ? 10 : 0;
    for (int trial = 0; trial < 16; ++trial) {
      const uint32_t seed = static_cast<uint32_t>(rng());
      SCOPED_TRACE(testing::Message() << "trial " << trial << " seed " << seed);
      lpDevice->SetShadePathForTest(gfx::ShadePath::kPerPixel);
      DrawScene(s, seed);
      const std::vector<DWORD> screen = Pixels(&BackBuffer), work = Pixels(&s.work);
      for (gfx::ShadePath path : {gfx::ShadePath::kSimd, gfx::ShadePath::kScalar}) {
        lpDevice->SetShadePathForTest(path);
        DrawScene(s, seed);
        const std::vector<DWORD> fastScreen = Pixels(&BackBuffer), fastWork = Pixels(&s.work);
        for (size_t i = 0; i < screen.size(); ++i) {
          ASSERT_EQ(fastScreen[i], screen[i]) << "path " << static_cast<int>(path) << " screen pixel ("
                                              << i % 640 << ", " << i / 640 << ")";
        }
        for (size_t i = 0; i < work.size(); ++i) {
          ASSERT_EQ(fastWork[i], work[i]) << "path " << static_cast<int>(path) << " work pixel (" << i % 90 << ", "
                                          << i / 90 << ")";
        }
      }
    }
    lpDevice->SetShadePathForTest(gfx::ShadePath::kSimd);
    DDReleaseSurface(&s.keyed);
    DDReleaseSurface(&s.opaque);
    DDReleaseSurface(&s.alpha);
    DDReleaseSurface(&s.work);
    DDEnd();
  }
}

namespace {

// Overlapping blits from a seed onto a few spots of the screen, of the work texture and of a
// system-memory surface (which blits reach between locked surfaces), from every kind of sheet
// and from those two surfaces, with colours and flags of every kind, some repeated a little
// aside (runs of one source and state), and filled rectangles in between (drawn after the queue is drawn, as the batch's users do); at once, or in a batch of
// DD_BATCH_AS_AT_ONCE.
void DrawInterleavedScene(Sheets& s, DDSURFACEDATA* sys, uint32_t seed, bool batched) {
  std::mt19937 rng(seed);
  const auto pick = [&rng](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  const bool virtualBack = rng() % 3 == 0;
  DDSetVirtualBackBuffer(virtualBack ? 1 : 0);
  DDFillRectD3D(&BackBuffer, 0, 0, 640, 480, static_cast<DWORD>(rng()) | 0xFF000000u);
  Scribble(&s.work, rng);
  Scribble(sys, rng);
  DDSURFACEDATA* const sources[] = {&s.keyed, &s.opaque, &s.alpha, &s.alias, &s.work, sys};
  if (batched) DDBeginSpriteBatch(DD_BATCH_AS_AT_ONCE);
  const int count = pick(60, 120);
  for (int k = 0; k < count; ++k) {
    DDSURFACEDATA* dst = &BackBuffer;
    const int to = pick(0, 7);
    if (to == 0) dst = &s.work;
    if (to == 1) dst = sys;
    DDSURFACEDATA* src = sources[rng() % std::size(sources)];
    if (src == dst) src = &s.keyed;
    if (rng() % 16 == 0) {
      // Drawing other than by blits: the queue first.
      if (batched) DDDrawSpriteQueue();
      DDFillRectD3D(&BackBuffer, pick(0, 80), pick(0, 60), pick(1, 40), pick(1, 40), static_cast<DWORD>(rng()));
      continue;
    }
    // A small field, so that most blits overlap earlier ones.
    const int w = pick(1, 40), h = pick(1, 30);
    const int x = pick(-10, std::min(dst->nWidth, 100)), y = pick(-10, std::min(dst->nHeight, 80));
    const int sx = pick(0, src->nWidth - 1), sy = pick(0, src->nHeight - 1);
    const int flags = static_cast<int>(rng() % 2);
    DDBLTEX ex;
    ex.dwDiffuse = static_cast<D3DCOLOR>(kDiffuseAlphas[rng() % std::size(kDiffuseAlphas)]) << 24 |
                   (rng() % 2 ? 0xFFFFFFu : static_cast<D3DCOLOR>(rng() & 0xFFFFFFu));
    ex.nColorOp = kColorOps[rng() % std::size(kColorOps)];
    const int alphaOp = kAlphaOps[rng() % std::size(kAlphaOps)];
    const int kind = static_cast<int>(rng() % 4);
    const int sw = pick(-30, 30) | 1, sh = pick(-20, 20) | 1;
    const bool withEx = rng() % 2 != 0;
    if (alphaOp != D3DTOP_SELECTARG1) DDSetAlphaOp(alphaOp);
    // Sometimes the same blit again a little aside: blits of one source and state that the
    // batch draws as one run, overlapping.
    const int times = rng() % 4 == 0 ? pick(2, 4) : 1;
    for (int t = 0; t < times; ++t) {
      const int at = x + t * pick(-8, 8), down = y + t * pick(-6, 6);
      if (kind == 0) {
        DDBltFast(dst, at, down, w, h, src, sx, sy, flags);
      } else if (kind == 1) {
        DDBltFastEx(dst, at, down, w, h, src, sx, sy, flags, &ex);
      } else {
        DDBltEx(dst, at, down, w, h, src, sx, sy, sw, sh, flags, withEx ? &ex : nullptr);
      }
    }
    if (alphaOp != D3DTOP_SELECTARG1) DDResetAlphaOp();
  }
  if (batched) DDFlushSpriteBatch();
  if (virtualBack) DDSetVirtualBackBuffer(0);
}

}  // namespace

// A pile: three sprites of a keyed sheet 500 times each by turns on three spots, one run of the
// batch, over a scribbled screen; and the same from the sheet of translucent texels. The batch
// leaves the pixels of the blits drawn at once; of the keyed sheet's run at 32 bits the device
// draws each sprite's last copy alone (3 × 499 quads left out), of the translucent one every
// copy.
TEST_F(DrawTest, APileOfOneSpriteInABatchLeavesThePixelsOfBlitsDrawnAtOnce) {
  std::mt19937 rng(3131);
  std::vector<uint32_t> keyed(48 * 40);
  for (uint32_t& p : keyed) p = rng() % 3 == 0 ? 0 : 1 + rng() % 255;
  const std::string keyedFile = Bmp8("pile.bmp", 48, 40, SheetPalette(), keyed);
  for (int bpp : {32, 16}) {
    SCOPED_TRACE(testing::Message() << bpp << " bits");
    InitOrFail(1, bpp, 1);
    DDSetTransmit(255, 0, 255);
    DDSURFACEDATA sheet, alpha;
    ASSERT_EQ(DDCreateSurfaceFromFile(&sheet, keyedFile.c_str(), 1, bpp, 0, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_TRUE(DDCreateSurface(&alpha, 41, 29, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    Scribble(&alpha, rng);
    for (DDSURFACEDATA* src : {&sheet, &alpha}) {
      const uint32_t seed = static_cast<uint32_t>(rng());
      auto draw = [&](bool batched) {
        std::mt19937 scene(seed);
        DDFillRectD3D(&BackBuffer, 0, 0, 640, 480, static_cast<DWORD>(scene()) | 0xFF000000u);
        for (int k = 0; k < 30; ++k)
          DDFillRectD3D(&BackBuffer, static_cast<int>(scene() % 60), static_cast<int>(scene() % 40), 9, 7,
                        static_cast<DWORD>(scene()));
        if (batched) DDBeginSpriteBatch(DD_BATCH_AS_AT_ONCE);
        for (int copy = 0; copy < 500; ++copy)
          for (int k = 0; k < 3; ++k) DDBltFast(&BackBuffer, 10 + 9 * k, 6 + 5 * k, 16, 16, src, 16 * k, 8, 1);
        if (batched) DDFlushSpriteBatch();
        return Pixels(&BackBuffer);
      };
      const std::vector<DWORD> atOnce = draw(false);
      const uint64_t before = gfx::RepeatedQuadsLeftOut();
      const std::vector<DWORD> batch = draw(true);
      const uint64_t leftOut = gfx::RepeatedQuadsLeftOut() - before;
      for (size_t i = 0; i < atOnce.size(); ++i)
        ASSERT_EQ(batch[i], atOnce[i]) << "pixel (" << i % 640 << ", " << i / 640 << ")";
      if (bpp == 32) {
        EXPECT_EQ(leftOut, src == &sheet ? 1497u : 0u);
      }
    }
    DDReleaseSurface(&sheet);
    DDReleaseSurface(&alpha);
    DDEnd();
  }
}

// The batch that leaves every pixel as the blits drawn at once would: scenes of overlapping
// blits drawn both ways come out the same on the screen, the work texture and the system-memory
// surface, at 32 and at 16 bits.
TEST_F(DrawTest, ABatchAsAtOnceLeavesThePixelsOfBlitsDrawnAtOnce) {
  std::mt19937 rng(1717);
  std::vector<uint32_t> keyed(48 * 40), opaque(37 * 23);
  for (uint32_t& p : keyed) p = rng() % 3 == 0 ? 0 : 1 + rng() % 255;  // index 0: the transparent magenta
  for (uint32_t& p : opaque) p = rng() & 0xFFFFFF;
  const std::string keyedFile = Bmp8("keyed.bmp", 48, 40, SheetPalette(), keyed);
  const std::string opaqueFile = Bmp24("opaque.bmp", 37, 23, opaque);
  for (int bpp : {32, 16}) {
    SCOPED_TRACE(testing::Message() << bpp << " bits");
    InitOrFail(1, bpp, 1);
    DDSetTransmit(255, 0, 255);
    Sheets s;
    DDSURFACEDATA sys;
    ASSERT_EQ(DDCreateSurfaceFromFile(&s.keyed, keyedFile.c_str(), 1, bpp, 0, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(DDCreateSurfaceFromFile(&s.opaque, opaqueFile.c_str(), 0, bpp, 0, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_TRUE(DDCreateSurface(&s.alpha, 41, 29, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    ASSERT_TRUE(DDCreateSurface(&s.work, 90, 70, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
    ASSERT_TRUE(DDCreateSurface(&sys, 60, 50, 1, 1, DTMEMORYTYPE_SYSTEM, 0, 0));
    ASSERT_FALSE(sys.lpDT->bRenderTarget);
    Scribble(&s.alpha, rng);
    s.alias.nWidth = s.keyed.nWidth;
    s.alias.nHeight = s.keyed.nHeight;
    s.alias.lpSubstitute = &s.keyed;
    s.alias.nMirrorWidth = 16;
    s.alias.nMirrorHeight = 10;
    for (int trial = 0; trial < 24; ++trial) {
      const uint32_t seed = static_cast<uint32_t>(rng());
      SCOPED_TRACE(testing::Message() << "trial " << trial << " seed " << seed);
      DrawInterleavedScene(s, &sys, seed, false);
      const std::vector<DWORD> screen = Pixels(&BackBuffer), work = Pixels(&s.work), memory = Pixels(&sys);
      DrawInterleavedScene(s, &sys, seed, true);
      const std::vector<DWORD> batchScreen = Pixels(&BackBuffer), batchWork = Pixels(&s.work),
                               batchMemory = Pixels(&sys);
      for (size_t i = 0; i < screen.size(); ++i) {
        ASSERT_EQ(batchScreen[i], screen[i]) << "screen pixel (" << i % 640 << ", " << i / 640 << ")";
      }
      for (size_t i = 0; i < work.size(); ++i) {
        ASSERT_EQ(batchWork[i], work[i]) << "work pixel (" << i % 90 << ", " << i / 90 << ")";
      }
      for (size_t i = 0; i < memory.size(); ++i) {
        ASSERT_EQ(batchMemory[i], memory[i]) << "system-memory pixel (" << i % 60 << ", " << i / 60 << ")";
      }
    }
    DDReleaseSurface(&s.keyed);
    DDReleaseSurface(&s.opaque);
    DDReleaseSurface(&s.alpha);
    DDReleaseSurface(&s.work);
    DDReleaseSurface(&sys);
    DDEnd();
  }
}
