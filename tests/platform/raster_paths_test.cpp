// Quads drawn through the span routines (SSE2 and scalar) against the same quads shaded pixel
// by pixel: random textures of every format, alphas, vertex colours, stages, blends, sizes,
// positions cut by the target's edges, scaled, mirrored and wrapping quads.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "platform/pixels.h"
#include "platform/raster.h"

namespace {

using gfx::PixelBuffer;
using gfx::PixelFormat;
using gfx::ShadePath;

// Texels whose alphas come in runs of 0 and 255 with translucent ones between.
void FillRandom(PixelBuffer& b, std::mt19937& rng) {
  for (auto& x : b.bits) x = static_cast<uint8_t>(rng());
  if (b.format != PixelFormat::kA8R8G8B8) return;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const int kind = ((x / 5 + y) % 3 == 0) ? 2 : static_cast<int>(rng() % 2);
      b.At(x, y)[3] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng());
    }
  }
}

// The texture as it is, blended by its alpha over the target (a sprite's blit).
gfx::RasterState AlphaBlendedTexture() {
  gfx::RasterState st;
  st.colorOp = gfx::kTopSelectArg1;
  st.alphaOp = gfx::kTopSelectArg1;
  st.blend = true;
  st.srcBlend = gfx::kBlendSrcAlpha;
  st.destBlend = gfx::kBlendInvSrcAlpha;
  return st;
}

gfx::RasterState RandomState(std::mt19937& rng) {
  gfx::RasterState st;
  switch (rng() % 5) {
    case 0:  // the texture as it is
      st.colorOp = gfx::kTopSelectArg1;
      st.alphaOp = gfx::kTopSelectArg1;
      break;
    case 1:  // coloured and faded by the vertex colour
      st.colorOp = gfx::kTopModulate;
      st.colorArg2 = gfx::kTaDiffuse;
      st.alphaOp = gfx::kTopModulate;
      st.alphaArg2 = gfx::kTaDiffuse;
      break;
    case 2:  // the texture's colour with the vertex alpha
      st.colorOp = gfx::kTopSelectArg1;
      st.alphaOp = gfx::kTopSelectArg2;
      st.alphaArg2 = gfx::kTaDiffuse;
      break;
    case 3:  // brightened: not a product, shaded through the stage's table
      st.colorOp = gfx::kTopAdd;
      st.colorArg2 = gfx::kTaDiffuse;
      st.alphaOp = gfx::kTopModulate;
      st.alphaArg2 = gfx::kTaDiffuse;
      break;
    default:  // opaque texels: alpha off passes the vertex alpha, which the caller makes 255
      st.colorOp = gfx::kTopModulate;
      st.colorArg2 = gfx::kTaDiffuse;
      st.alphaOp = gfx::kTopDisable;
      break;
  }
  switch (rng() % 3) {
    case 0:
      st.blend = false;
      break;
    case 1:
      st.blend = true;
      st.srcBlend = gfx::kBlendSrcAlpha;
      st.destBlend = gfx::kBlendInvSrcAlpha;
      break;
    default:
      st.blend = true;
      st.srcBlend = gfx::kBlendOne;
      st.destBlend = gfx::kBlendZero;
      break;
  }
  return st;
}

// Draws with every path into copies of one target; the span paths must give the reference's bytes.
void ExpectSamePixels(const PixelBuffer& target, const PixelBuffer* tex, const gfx::RasterState& st,
                      const gfx::Vertex* v, int primCount) {
  PixelBuffer reference = target;
  gfx::DrawTriangleStrip(reference, tex, st, v, primCount, ShadePath::kPerPixel);
  for (ShadePath path : {ShadePath::kScalar, ShadePath::kSimd}) {
    PixelBuffer fast = target;
    gfx::DrawTriangleStrip(fast, tex, st, v, primCount, path);
    for (int y = 0; y < target.height; ++y) {
      for (int x = 0; x < target.width; ++x) {
        ASSERT_EQ(fast.Get(x, y), reference.Get(x, y))
            << "path " << static_cast<int>(path) << " pixel (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(RasterPathTest, RoundingMatchesTheLibraryAtHalvesAndBesideThem) {
  const double below = std::nextafter(0.5, 0.0);  // 0.49999999999999994: rounds to 0, not 1
  const double cases[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, below, -below, std::nextafter(0.5, 1.0),
                          std::nextafter(1.5, 1.0), 255.5, -255.5, 4503599627370495.5, 4503599627370497.0,
                          2.56e14 + 0.5, -2.56e14 - 0.5, 1e-300, -1e-300, 67108863.99609375};
  for (double d : cases) EXPECT_EQ(gfx::RoundHalfAway(d), std::llround(d)) << d;
  std::mt19937_64 rng(5);
  for (int i = 0; i < 200000; ++i) {
    // Random values and values on and beside a 1/256 step, where the device's coordinates fall.
    const double d = i % 2 ? std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 60)) *
                                 (rng() % 2 ? 1 : -1)
                           : std::nextafter(static_cast<double>(static_cast<int64_t>(rng() % 200000) - 100000) / 256.0 +
                                                0.5,
                                            rng() % 2 ? 1e9 : -1e9);
    ASSERT_EQ(gfx::RoundHalfAway(d), std::llround(d)) << d;
  }
}

constexpr PixelFormat kTextureFormats[] = {PixelFormat::kA8R8G8B8, PixelFormat::kX8R8G8B8, PixelFormat::kR5G6B5,
                                           PixelFormat::kA1R5G5B5};
constexpr uint32_t kAlphas[] = {0, 1, 127, 128, 254, 255};

TEST(RasterPathTest, QuadsMatchThePerPixelShading) {
  std::mt19937 rng(1919);
  for (int trial = 0; trial < 600; ++trial) {
    PixelBuffer target, tex;
    ASSERT_TRUE(target.Allocate(rng() % 2 ? PixelFormat::kA8R8G8B8 : PixelFormat::kX8R8G8B8,
                                1 + static_cast<int>(rng() % 70), 1 + static_cast<int>(rng() % 40)));
    FillRandom(target, rng);
    ASSERT_TRUE(tex.Allocate(kTextureFormats[rng() % 4], 1 + static_cast<int>(rng() % 50),
                             1 + static_cast<int>(rng() % 30)));
    FillRandom(tex, rng);
    gfx::RasterState st = RandomState(rng);
    uint32_t diffuse = (kAlphas[rng() % 6] << 24) | (rng() % 2 ? 0xFFFFFFu : (rng() & 0xFFFFFFu));
    if (st.alphaOp == gfx::kTopDisable) diffuse |= 0xFF000000u;

    // A source rectangle (sometimes beyond the texture, so that it wraps), drawn unscaled,
    // scaled or mirrored at a position that may hang over any edge of the target.
    const int sl = static_cast<int>(rng() % static_cast<uint32_t>(tex.width)) - (rng() % 4 == 0 ? tex.width : 0);
    const int st0 = static_cast<int>(rng() % static_cast<uint32_t>(tex.height));
    const int sw = 1 + static_cast<int>(rng() % static_cast<uint32_t>(tex.width + 8));
    const int sh = 1 + static_cast<int>(rng() % static_cast<uint32_t>(tex.height + 4));
    const int kind = static_cast<int>(rng() % 3);
    const int w = kind == 1 ? 1 + static_cast<int>(rng() % 90) : sw;
    const int h = kind == 1 ? 1 + static_cast<int>(rng() % 50) : sh;
    const int x = static_cast<int>(rng() % static_cast<uint32_t>(target.width + 20)) - 10;
    const int y = static_cast<int>(rng() % static_cast<uint32_t>(target.height + 20)) - 10;
    const float tw = static_cast<float>(tex.width), th = static_cast<float>(tex.height);
    float u0 = static_cast<float>(sl) / tw, u1 = static_cast<float>(sl + sw) / tw;
    const float v0 = static_cast<float>(st0) / th, v1 = static_cast<float>(st0 + sh) / th;
    if (kind == 2) std::swap(u0, u1);
    const float l = static_cast<float>(x) - 0.5f, t = static_cast<float>(y) - 0.5f;
    const float r = l + static_cast<float>(w), b = t + static_cast<float>(h);
    const gfx::Vertex quad[4] = {
        {l, t, 0, 1, diffuse, u0, v0},
        {l, b, 0, 1, diffuse, u0, v1},
        {r, t, 0, 1, diffuse, u1, v0},
        {r, b, 0, 1, diffuse, u1, v1},
    };
    SCOPED_TRACE(testing::Message() << "trial " << trial << " target " << target.width << "x" << target.height
                                    << " texture format " << static_cast<int>(tex.format) << " quad " << x << ","
                                    << y << " " << w << "x" << h << " kind " << kind);
    ExpectSamePixels(target, &tex, st, quad, 2);
    // The same quad in one colour, without a texture: fills.
    ExpectSamePixels(target, nullptr, st, quad, 2);
    if (HasFatalFailure()) return;
  }
}

// Sprites of a batch: one quad size and three texture cells at many places, whole pixels apart
// (the span paths take their texel indices from quads before), some half a pixel apart or
// hanging over an edge, some of another size between them.
TEST(RasterPathTest, QuadsMovedByWholePixelsMatchThePerPixelShading) {
  std::mt19937 rng(2424);
  for (int trial = 0; trial < 60; ++trial) {
    PixelBuffer tex;
    ASSERT_TRUE(tex.Allocate(PixelFormat::kA8R8G8B8, 1 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 40)));
    FillRandom(tex, rng);
    gfx::RasterState st = RandomState(rng);
    st.alphaOp = gfx::kTopSelectArg1;
    const int w = 1 + static_cast<int>(rng() % 48), h = 1 + static_cast<int>(rng() % 48);
    // Three cells of the sheet side by side, drawn in turn.
    const float u0 = static_cast<float>(rng() % 64) / 32.0f - 1.0f, du = static_cast<float>(rng() % 64) / 16.0f;
    const float v0 = static_cast<float>(rng() % 64) / 32.0f - 1.0f, v1 = v0 + static_cast<float>(rng() % 64) / 16.0f;
    for (ShadePath path : {ShadePath::kScalar, ShadePath::kSimd}) {
      PixelBuffer fast, reference;
      ASSERT_TRUE(fast.Allocate(PixelFormat::kX8R8G8B8, 96, 64));
      FillRandom(fast, rng);
      reference = fast;
      std::mt19937 places(static_cast<uint32_t>(trial));
      for (int k = 0; k < 40; ++k) {
        float x = static_cast<float>(static_cast<int>(places() % 130) - 30) - 0.5f;
        const float y = static_cast<float>(static_cast<int>(places() % 100) - 30) - 0.5f;
        if (places() % 8 == 0) x += 0.5f;
        const float ww = places() % 10 == 0 ? static_cast<float>(w + 1) : static_cast<float>(w);
        const float cell = static_cast<float>(places() % 3), ul = u0 + cell * du, ur = ul + du;
        const gfx::Vertex quad[4] = {
            {x, y, 0, 1, 0xFFFFFFFFu, ul, v0},
            {x, y + static_cast<float>(h), 0, 1, 0xFFFFFFFFu, ul, v1},
            {x + ww, y, 0, 1, 0xFFFFFFFFu, ur, v0},
            {x + ww, y + static_cast<float>(h), 0, 1, 0xFFFFFFFFu, ur, v1},
        };
        gfx::DrawTriangleStrip(fast, &tex, st, quad, 2, path);
        gfx::DrawTriangleStrip(reference, &tex, st, quad, 2, ShadePath::kPerPixel);
      }
      for (int y = 0; y < fast.height; ++y) {
        for (int x = 0; x < fast.width; ++x) {
          ASSERT_EQ(fast.Get(x, y), reference.Get(x, y))
              << "trial " << trial << " path " << static_cast<int>(path) << " pixel (" << x << ", " << y << ")";
        }
      }
    }
  }
}

// A strip of quads as the sprite batch draws a run: each quad joined to the next by its last
// vertex and the next one's first given twice.
std::vector<gfx::Vertex> JoinedStrip(const std::vector<std::array<gfx::Vertex, 4>>& quads) {
  std::vector<gfx::Vertex> strip;
  for (size_t k = 0; k < quads.size(); ++k) {
    if (k > 0) {
      strip.push_back(quads[k - 1][3]);
      strip.push_back(quads[k][0]);
    }
    strip.insert(strip.end(), quads[k].begin(), quads[k].end());
  }
  return strip;
}

// A quad of w × h pixels at (x, y) showing the texels from (u, v) on, scale times as many.
std::array<gfx::Vertex, 4> Sprite(float x, float y, int w, int h, const PixelBuffer& tex, int u, int v, uint32_t diffuse,
                                  int scale = 1) {
  const float l = x - 0.5f, t = y - 0.5f, r = l + static_cast<float>(w), b = t + static_cast<float>(h);
  const float tw = static_cast<float>(tex.width), th = static_cast<float>(tex.height);
  const float u0 = static_cast<float>(u) / tw, u1 = static_cast<float>(u + w * scale) / tw;
  const float v0 = static_cast<float>(v) / th, v1 = static_cast<float>(v + h * scale) / th;
  return {gfx::Vertex{l, t, 0, 1, diffuse, u0, v0}, gfx::Vertex{l, b, 0, 1, diffuse, u0, v1},
          gfx::Vertex{r, t, 0, 1, diffuse, u1, v0}, gfx::Vertex{r, b, 0, 1, diffuse, u1, v1}};
}

// Piles of a few sprites drawn again and again in one strip, by turns with sprites overlapping
// them, on random textures (alphas of 0 and 255 alone, or translucent ones among them), stages,
// blends (the additive one too), vertex colours, scales and places cut by the target's edges:
// the span paths, which draw a quad that a later one of the strip draws again only once where
// that leaves the same pixels, give the reference's bytes.
TEST(RasterPathTest, PilesOfRepeatedQuadsMatchThePerPixelShading) {
  std::mt19937 rng(2718);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    PixelBuffer target, tex;
    ASSERT_TRUE(target.Allocate(trial % 3 == 0 ? PixelFormat::kA8R8G8B8 : PixelFormat::kX8R8G8B8, 80, 60));
    FillRandom(target, rng);
    ASSERT_TRUE(tex.Allocate(trial % 5 == 0 ? PixelFormat::kA1R5G5B5 : PixelFormat::kA8R8G8B8, 64, 32));
    FillRandom(tex, rng);
    if (trial % 2 == 0 && tex.format == PixelFormat::kA8R8G8B8) {
      for (int y = 0; y < tex.height; ++y)
        for (int x = 0; x < tex.width; ++x) tex.At(x, y)[3] = tex.At(x, y)[3] < 128 ? 0 : 255;
    }
    gfx::RasterState st = RandomState(rng);
    if (trial % 7 == 0) {  // additive: a quad drawn twice is not a quad drawn once
      st.blend = true;
      st.srcBlend = gfx::kBlendOne;
      st.destBlend = gfx::kBlendOne;
    }
    std::vector<std::array<gfx::Vertex, 4>> sprites;
    for (int k = 0; k < 5; ++k) {
      const uint32_t diffuse = rng() % 3 == 0 ? static_cast<uint32_t>(rng()) : rng() % 2 ? 0xFFFFFFFFu : 0xFF808080u;
      const int w = 4 + static_cast<int>(rng() % 20), h = 4 + static_cast<int>(rng() % 20);
      const int scale = rng() % 4 == 0 ? 2 : 1;
      const int u = static_cast<int>(rng() % static_cast<uint32_t>(tex.width - w * scale + 1));
      const int v = static_cast<int>(rng() % static_cast<uint32_t>(std::max(1, tex.height - h * scale + 1)));
      const float x = static_cast<float>(static_cast<int>(rng() % 90) - 10);
      const float y = static_cast<float>(static_cast<int>(rng() % 70) - 10);
      sprites.push_back(Sprite(x, y, w, h, tex, u, v, diffuse, scale));
    }
    std::vector<std::array<gfx::Vertex, 4>> quads;
    // As long as the crowds whose strips are searched (the device searches strips of some 1,400
    // quads and more).
    for (int k = 0; k < 1500; ++k) quads.push_back(sprites[rng() % sprites.size()]);
    const std::vector<gfx::Vertex> strip = JoinedStrip(quads);
    ExpectSamePixels(target, &tex, st, strip.data(), static_cast<int>(strip.size()) - 2);
    if (HasFatalFailure()) return;
  }
}

// Four sprites of texels whose alphas are 0 or 255, 400 times each by turns in one strip, under
// the alpha blend: each path but the reference draws each sprite's last copy alone (1,596 quads
// left out a path). A translucent texel in one sprite keeps its copies drawn (1,197 left out),
// and so does the additive blend (none). A strip of 1,000 quads is drawn whole (the device
// searches strips of some 1,400 quads and more).
TEST(RasterPathTest, AQuadDrawnAgainLaterInItsStripIsDrawnOnceWhereThatLeavesTheSamePixels) {
  PixelBuffer target, tex;
  ASSERT_TRUE(target.Allocate(PixelFormat::kX8R8G8B8, 96, 48));
  ASSERT_TRUE(tex.Allocate(PixelFormat::kA8R8G8B8, 64, 16));
  for (int y = 0; y < tex.height; ++y)
    for (int x = 0; x < tex.width; ++x) tex.Set(x, y, (x + y) % 3 == 0 ? 0x00000000u : 0xFF000000u | (x * 4 << 8) | y * 16);
  target.Fill(0, 0, target.width, target.height, 0xFF203040u);
  gfx::RasterState st;
  st.colorOp = gfx::kTopModulate;
  st.colorArg2 = gfx::kTaDiffuse;
  st.alphaOp = gfx::kTopModulate;
  st.alphaArg2 = gfx::kTaDiffuse;
  st.blend = true;
  st.srcBlend = gfx::kBlendSrcAlpha;
  st.destBlend = gfx::kBlendInvSrcAlpha;
  int rounds = 0;
  auto strip = [&] {
    std::vector<std::array<gfx::Vertex, 4>> quads;
    for (int round = 0; round < rounds; ++round)
      for (int k = 0; k < 4; ++k) quads.push_back(Sprite(10.0f + 12 * k, 8.0f + 3 * k, 16, 16, tex, 16 * k, 0, 0xFFFFFFFFu));
    return JoinedStrip(quads);
  };
  rounds = 250;
  const std::vector<gfx::Vertex> shorter = strip();
  const uint64_t first = gfx::RepeatedQuadsLeftOut();
  ExpectSamePixels(target, &tex, st, shorter.data(), static_cast<int>(shorter.size()) - 2);
  EXPECT_EQ(gfx::RepeatedQuadsLeftOut(), first) << "a strip of 1,000 quads";
  rounds = 400;
  const std::vector<gfx::Vertex> v = strip();
  const int prims = static_cast<int>(v.size()) - 2;
  auto leftOut = [&] {
    const uint64_t before = gfx::RepeatedQuadsLeftOut();
    ExpectSamePixels(target, &tex, st, v.data(), prims);
    return gfx::RepeatedQuadsLeftOut() - before;
  };
  EXPECT_EQ(leftOut(), 2u * 1596u);

  PixelBuffer reference = target;
  const uint64_t before = gfx::RepeatedQuadsLeftOut();
  gfx::DrawTriangleStrip(reference, &tex, st, v.data(), prims, ShadePath::kPerPixel);
  EXPECT_EQ(gfx::RepeatedQuadsLeftOut(), before) << "the reference draws every quad";

  tex.Set(16 + 5, 7, 0x80FFFFFFu);  // translucent, in the second sprite
  EXPECT_EQ(leftOut(), 2u * 1197u);
  tex.Set(16 + 5, 7, 0xFFFFFFFFu);
  st.destBlend = gfx::kBlendOne;
  st.srcBlend = gfx::kBlendOne;
  EXPECT_EQ(leftOut(), 0u);
}

// A strip whose quad goes on into triangles that have an area (not a join of quads): they are
// drawn as the same triangles drawn in strips of their own.
TEST(RasterPathTest, TrianglesAfterAQuadInAStripAreDrawn) {
  PixelBuffer whole, apart, tex;
  ASSERT_TRUE(whole.Allocate(PixelFormat::kX8R8G8B8, 40, 30));
  ASSERT_TRUE(tex.Allocate(PixelFormat::kA8R8G8B8, 8, 8));
  tex.Fill(0, 0, 8, 8, 0xFF80C040u);
  whole.Fill(0, 0, 40, 30, 0xFF000000u);
  apart = whole;
  gfx::RasterState st;
  st.colorOp = gfx::kTopSelectArg1;
  st.alphaOp = gfx::kTopSelectArg1;
  const gfx::Vertex v[] = {
      {1.5f, 1.5f, 0, 1, 0xFFFFFFFFu, 0, 0},   {1.5f, 9.5f, 0, 1, 0xFFFFFFFFu, 0, 1},
      {9.5f, 1.5f, 0, 1, 0xFFFFFFFFu, 1, 0},   {9.5f, 9.5f, 0, 1, 0xFFFFFFFFu, 1, 1},
      {30.5f, 4.5f, 0, 1, 0xFFFFFFFFu, 1, 0},  {20.5f, 28.5f, 0, 1, 0xFFFFFFFFu, 0, 1},
      {38.5f, 20.5f, 0, 1, 0xFFFFFFFFu, 1, 1}, {2.5f, 27.5f, 0, 1, 0xFFFFFFFFu, 0, 0},
  };
  gfx::DrawTriangleStrip(whole, &tex, st, v, 6);
  gfx::DrawTriangleStrip(apart, &tex, st, v, 2);
  for (int i = 2; i < 6; ++i) gfx::DrawTriangleStrip(apart, &tex, st, v + i, 1);
  int lit = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(whole.Get(x, y), apart.Get(x, y)) << "pixel (" << x << ", " << y << ")";
      lit += whole.Get(x, y) != 0xFF000000u;
    }
  }
  EXPECT_GT(lit, 8 * 8);  // more than the quad
}

// The device searches a strip for repeated quads from 8,192 triangles on (8,191: drawn whole),
// and only when a quad comes again among its first 256 quads (at the 256th: searched; at the
// 257th: drawn whole).
TEST(RasterPathTest, AStripIsSearchedFromItsLengthAndAnEarlyRepeat) {
  PixelBuffer target, tex;
  ASSERT_TRUE(target.Allocate(PixelFormat::kX8R8G8B8, 72, 72));
  ASSERT_TRUE(tex.Allocate(PixelFormat::kA8R8G8B8, 8, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) tex.Set(x, y, (x + y) % 2 ? 0u : 0xFF000000u | static_cast<uint32_t>(x * 30 + y));
  target.Fill(0, 0, 72, 72, 0xFF102030u);
  const gfx::RasterState st = AlphaBlendedTexture();
  // Quad k: 8 × 8 at its own place (64 × 64 places), or at quad `copyOf`'s for k == repeatAt.
  auto strip = [&](int quads, int repeatAt, int copyOf, int extraCorners) {
    std::vector<std::array<gfx::Vertex, 4>> q;
    for (int k = 0; k < quads; ++k) {
      const int place = k == repeatAt ? copyOf : k;
      q.push_back(Sprite(static_cast<float>(place % 64), static_cast<float>(place / 64 % 64), 8, 8, tex, 0, 0,
                         0xFFFFFFFFu));
    }
    std::vector<gfx::Vertex> v = JoinedStrip(q);
    for (int e = 0; e < extraCorners; ++e) v.push_back(v.back());  // triangles without area
    return v;
  };
  auto leftOut = [&](const std::vector<gfx::Vertex>& v) {
    PixelBuffer fast = target;
    const uint64_t before = gfx::RepeatedQuadsLeftOut();
    gfx::DrawTriangleStrip(fast, &tex, st, v.data(), static_cast<int>(v.size()) - 2);
    return gfx::RepeatedQuadsLeftOut() - before;
  };
  // 1,365 quads joined are 8,186 triangles; five and six corners more make 8,191 and 8,192.
  const std::vector<gfx::Vertex> below = strip(1365, 1000, 0, 5), at = strip(1365, 1000, 0, 6);
  ASSERT_EQ(below.size() - 2, 8191u);
  ASSERT_EQ(at.size() - 2, 8192u);
  // Quad 0 again as quad 100: within the first 256.
  EXPECT_EQ(leftOut(strip(1365, 100, 0, 5)), 0u);
  EXPECT_EQ(leftOut(strip(1365, 100, 0, 6)), 1u);
  // Quad 1 again as the 256th quad (index 255) or the 257th (index 256).
  EXPECT_EQ(leftOut(strip(1400, 255, 1, 0)), 1u);
  EXPECT_EQ(leftOut(strip(1400, 256, 1, 0)), 0u);
}

// A pile of 1,400 copies of one 8 × 8 sprite on one spot, under the alpha blend, whose texels are
// opaque but for those of its last column, its last row or its last corner, of alpha 1 (white).
// Each copy blends those pixels once more: from the ground's channel d, a copy makes
// (255 × 1 + d × 254 + 127) / 255, a step up while d is below 128, and the pile's copies take
// every channel to 128 (one copy alone leaves 0x20 0x30 0x40 at 0x21 0x31 0x41). The opaque
// texels show as they are.
TEST(RasterPathTest, APileWhoseOnlyTranslucentTexelsLieAtItsEdgeBlendsThemEveryCopy) {
  struct Edge {
    const char* name;
    bool (*translucent)(int x, int y);
  };
  const Edge edges[] = {
      {"last column", [](int x, int) { return x == 7; }},
      {"last row", [](int, int y) { return y == 7; }},
      {"last corner", [](int x, int y) { return x == 7 && y == 7; }},
  };
  constexpr int kCopies = 1400;
  constexpr uint32_t kGround = 0xFF203040u, kOpaque = 0xFF4080C0u;
  // The ground under the translucent texels after the pile, channel by channel.
  uint32_t blended = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t d = (kGround >> shift) & 0xFF;
    for (int k = 0; k < kCopies; ++k) d = (255 * 1 + d * 254 + 127) / 255;
    blended |= d << shift;
  }
  ASSERT_EQ(blended, 0xFF808080u);
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.name);
    PixelBuffer target, tex;
    ASSERT_TRUE(target.Allocate(PixelFormat::kX8R8G8B8, 32, 32));
    ASSERT_TRUE(tex.Allocate(PixelFormat::kA8R8G8B8, 8, 8));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) tex.Set(x, y, edge.translucent(x, y) ? 0x01FFFFFFu : kOpaque);
    target.Fill(0, 0, 32, 32, kGround);
    std::vector<std::array<gfx::Vertex, 4>> quads(kCopies, Sprite(10.0f, 12.0f, 8, 8, tex, 0, 0, 0xFFFFFFFFu));
    const std::vector<gfx::Vertex> v = JoinedStrip(quads);
    ASSERT_GE(v.size() - 2, 8192u) << "a strip the device searches for repeated quads";
    gfx::DrawTriangleStrip(target, &tex, AlphaBlendedTexture(), v.data(), static_cast<int>(v.size()) - 2);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool inside = x >= 10 && x < 18 && y >= 12 && y < 20;
        const uint32_t want = !inside ? kGround : edge.translucent(x - 10, y - 12) ? blended : kOpaque;
        ASSERT_EQ(target.Get(x, y) | 0xFF000000u, want) << "pixel (" << x << ", " << y << ")";
      }
  }
}

// Magnified quads (a few texels over many pixels) at any fraction of a pixel and of a texel,
// mirrored or wrapping, some hugely magnified or nearly one to one: the span paths fill their
// index tables by stretches and must land on the reference's texel at every pixel.
TEST(RasterPathTest, MagnifiedQuadsAtAnyFractionMatchThePerPixelShading) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<float> frac(0.0f, 1.0f);
  gfx::RasterState st;
  st.colorOp = gfx::kTopSelectArg1;
  st.alphaOp = gfx::kTopSelectArg1;
  for (int trial = 0; trial < 300; ++trial) {
    PixelBuffer target, tex;
    const int targetW = 1 + static_cast<int>(rng() % 300), targetH = 1 + static_cast<int>(rng() % 12);
    ASSERT_TRUE(target.Allocate(PixelFormat::kX8R8G8B8, targetW, targetH));
    FillRandom(target, rng);
    const int texW = 1 + static_cast<int>(rng() % 12), texH = 1 + static_cast<int>(rng() % 6);
    ASSERT_TRUE(tex.Allocate(PixelFormat::kA8R8G8B8, texW, texH));
    FillRandom(tex, rng);
    // Texels side by side differ, so that one column or row off shows.
    for (int y = 0; y < tex.height; ++y) {
      for (int x = 0; x < tex.width; ++x) tex.At(x, y)[0] = static_cast<uint8_t>(x * 16 + y);
    }
    const float l = static_cast<float>(static_cast<int>(rng() % 40) - 20) + frac(rng);
    const float t = static_cast<float>(static_cast<int>(rng() % 8) - 4) + frac(rng);
    const float w = rng() % 4 == 0 ? static_cast<float>(tex.width) + frac(rng) : 1.0f + frac(rng) * 400.0f;
    const float h = rng() % 4 == 0 ? static_cast<float>(tex.height) + frac(rng) : 1.0f + frac(rng) * 20.0f;
    float u0 = (frac(rng) - 0.5f) * 6.0f, u1 = u0 + frac(rng) * 2.0f;
    float v0 = (frac(rng) - 0.5f) * 6.0f, v1 = v0 + frac(rng) * 2.0f;
    if (rng() % 3 == 0) std::swap(u0, u1);
    if (rng() % 3 == 0) std::swap(v0, v1);
    const gfx::Vertex quad[4] = {
        {l, t, 0, 1, 0xFFFFFFFFu, u0, v0},
        {l, t + h, 0, 1, 0xFFFFFFFFu, u0, v1},
        {l + w, t, 0, 1, 0xFFFFFFFFu, u1, v0},
        {l + w, t + h, 0, 1, 0xFFFFFFFFu, u1, v1},
    };
    SCOPED_TRACE(testing::Message() << "trial " << trial << " quad " << l << "," << t << " " << w << "x" << h
                                    << " u " << u0 << ".." << u1 << " v " << v0 << ".." << v1);
    ExpectSamePixels(target, &tex, st, quad, 2);
    if (HasFatalFailure()) return;
  }
}

// Quads of about one texel a pixel, whose texel coordinates under the first and the last pixel
// centre of each axis lie at chosen places in their texels: on a texel's edge, just inside it,
// a quarter or a half in, just short of the next (where the rounding to 1/256 texel carries
// them over), with the last pixel n − 1 texels on, one short or one more, starting anywhere
// from before the texture to past it, on textures of any size, and some mirrored. The span
// paths draw some of these from a run of consecutive indices, and must land on the reference's
// texel at every pixel.
TEST(RasterPathTest, QuadsOfAboutOneTexelAPixelMatchThePerPixelShadingAtEveryFraction) {
  std::mt19937 rng(8080);
  static constexpr double kPlaces[] = {0.0,         1.0 / 1024, 1.0 / 512, 0.25,     0.5,
                                       0.75,        254.5 / 256, 255.0 / 256, 255.4 / 256, 255.5 / 256,
                                       255.6 / 256, 1023.0 / 1024};
  const gfx::RasterState st = AlphaBlendedTexture();
  // The edges and coordinates of one axis of n pixels from pixel lo: the coordinate in texels
  // under the first centre at c + f0, under the last at c + n − 1 + extra + f1.
  struct Axis {
    float e0, e1, t0, t1;
  };
  const auto axis = [&](int lo, int n, int size) {
    const double f0 = kPlaces[rng() % std::size(kPlaces)], f1 = kPlaces[rng() % std::size(kPlaces)];
    const int extra = static_cast<int>(rng() % 3) - 1;
    const int c = static_cast<int>(rng() % static_cast<uint32_t>(size + 2 * n + 2)) - n - 1;
    // Centres at lo + 0.5 + i from the edge e0 = lo − 0.5 + shift; the coordinate runs D texels
    // over the quad's n pixels.
    const double shift = rng() % 3 == 0 ? 0.0 : static_cast<double>(kPlaces[rng() % std::size(kPlaces)]) - 0.5;
    const double e0 = lo - 0.5 + shift, first = lo - e0, last = lo + n - 1 - e0;
    const double s0 = c + f0, s1 = c + (n - 1) + extra + f1;
    const double slope = n > 1 ? (s1 - s0) / (last - first) : 1.0;
    const double at0 = s0 - first * slope;  // the coordinate at the edge e0
    Axis r{static_cast<float>(e0), static_cast<float>(e0 + n), static_cast<float>(at0 / size),
           static_cast<float>((at0 + n * slope) / size)};
    if (rng() % 4 == 0) std::swap(r.t0, r.t1);  // mirrored: the same texels from the other end
    return r;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    PixelBuffer target, tex;
    ASSERT_TRUE(target.Allocate(PixelFormat::kX8R8G8B8, 48, 24));
    FillRandom(target, rng);
    const int texW = 1 + static_cast<int>(rng() % 70), texH = 1 + static_cast<int>(rng() % 40);
    ASSERT_TRUE(tex.Allocate(rng() % 4 == 0 ? PixelFormat::kX8R8G8B8 : PixelFormat::kA8R8G8B8, texW, texH));
    FillRandom(tex, rng);
    // Texels side by side differ, so that one column or row off shows.
    for (int y = 0; y < tex.height; ++y) {
      for (int x = 0; x < tex.width; ++x) tex.At(x, y)[0] = static_cast<uint8_t>(x * 16 + y);
    }
    const int n = 1 + static_cast<int>(rng() % 40), m = 1 + static_cast<int>(rng() % 20);
    const int lo = static_cast<int>(rng() % 20) - 10, top = static_cast<int>(rng() % 10) - 5;
    const Axis ax = axis(lo, n, tex.width), ay = axis(top, m, tex.height);
    const gfx::Vertex quad[4] = {
        {ax.e0, ay.e0, 0, 1, 0xFFFFFFFFu, ax.t0, ay.t0},
        {ax.e0, ay.e1, 0, 1, 0xFFFFFFFFu, ax.t0, ay.t1},
        {ax.e1, ay.e0, 0, 1, 0xFFFFFFFFu, ax.t1, ay.t0},
        {ax.e1, ay.e1, 0, 1, 0xFFFFFFFFu, ax.t1, ay.t1},
    };
    SCOPED_TRACE(testing::Message() << "trial " << trial << " texture " << texW << "x" << texH << " x " << ax.e0
                                    << ".." << ax.e1 << " u " << ax.t0 << ".." << ax.t1 << " y " << ay.e0 << ".."
                                    << ay.e1 << " v " << ay.t0 << ".." << ay.t1);
    ExpectSamePixels(target, &tex, st, quad, 2);
    if (HasFatalFailure()) return;
  }
}

// General triangles shaded row by row against the per-pixel shading: rotated quads (the
// rotation blits), random triangles of any winding and size, slivers, fans of triangles sharing
// edges, vertex colours that differ (interpolated) or not, every texture and target format,
// alphas, stages, blends, culling, and positions beyond every edge of the target.
TEST(RasterPathTest, TrianglesMatchThePerPixelShading) {
  std::mt19937 rng(777);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  constexpr PixelFormat kTargetFormats[] = {PixelFormat::kA8R8G8B8, PixelFormat::kX8R8G8B8, PixelFormat::kR5G6B5,
                                            PixelFormat::kA1R5G5B5};
  for (int trial = 0; trial < 800; ++trial) {
    PixelBuffer target, tex;
    ASSERT_TRUE(target.Allocate(kTargetFormats[rng() % 4], 1 + static_cast<int>(rng() % 70),
                                1 + static_cast<int>(rng() % 50)));
    FillRandom(target, rng);
    ASSERT_TRUE(tex.Allocate(kTextureFormats[rng() % 4], 1 + static_cast<int>(rng() % 40),
                             1 + static_cast<int>(rng() % 30)));
    FillRandom(tex, rng);
    gfx::RasterState st = RandomState(rng);
    st.cullMode = rng() % 4 == 0 ? (rng() % 2 ? gfx::kCullClockwise : gfx::kCullCounterClockwise) : gfx::kCullNone;
    const auto colour = [&] {
      uint32_t c = (kAlphas[rng() % 6] << 24) | (rng() % 2 ? 0xFFFFFFu : (rng() & 0xFFFFFFu));
      if (st.alphaOp == gfx::kTopDisable) c |= 0xFF000000u;
      return c;
    };
    const uint32_t one = colour();
    const bool smooth = rng() % 4 == 0;
    gfx::Vertex v[6];
    int count = 4;
    const float cx = unit(rng) * (static_cast<float>(target.width) + 40.0f) - 20.0f;
    const float cy = unit(rng) * (static_cast<float>(target.height) + 40.0f) - 20.0f;
    switch (rng() % 3) {
      case 0: {
        // A rectangle turned about its centre, as the rotation blits draw it.
        const float a = unit(rng) * 6.2831853f, s = std::sin(a), c = std::cos(a);
        const float hw = 1.0f + unit(rng) * 40.0f, hh = 1.0f + unit(rng) * 30.0f;
        const float du[4] = {-hw, -hw, hw, hw}, dv[4] = {-hh, hh, -hh, hh};
        const float u0 = unit(rng) * 2.0f - 0.5f, u1 = u0 + unit(rng) * 1.5f, v0 = unit(rng), v1 = v0 + unit(rng);
        const float tu[4] = {u0, u0, u1, u1}, tv[4] = {v0, v1, v0, v1};
        for (int k = 0; k < 4; ++k) {
          v[k] = {cx + c * du[k] - s * dv[k], cy + s * du[k] + c * dv[k], 0, 1, one, tu[k], tv[k]};
        }
        break;
      }
      case 1:
        // Random corners, sometimes far apart or beyond the target, sometimes a sliver.
        count = 3 + static_cast<int>(rng() % 4);
        for (int k = 0; k < count; ++k) {
          const float spread = rng() % 5 == 0 ? 400.0f : 50.0f;
          v[k] = {cx + (unit(rng) - 0.5f) * spread, cy + (unit(rng) - 0.5f) * spread, 0, 1, one,
                  unit(rng) * 3.0f - 1.0f, unit(rng) * 3.0f - 1.0f};
        }
        if (rng() % 4 == 0) v[2] = {v[0].x + 0.01f, v[0].y + 30.0f, 0, 1, one, v[0].u, v[1].v};
        break;
      default:
        // Corners on whole and half pixels, where pixel centres lie on edges.
        count = 3 + static_cast<int>(rng() % 4);
        for (int k = 0; k < count; ++k) {
          v[k] = {std::floor(cx) + static_cast<float>(static_cast<int>(rng() % 41) - 20) * 0.5f,
                  std::floor(cy) + static_cast<float>(static_cast<int>(rng() % 41) - 20) * 0.5f, 0, 1, one,
                  unit(rng), unit(rng)};
        }
        break;
    }
    if (smooth) {
      for (int k = 0; k < count; ++k) v[k].diffuse = colour();
    }
    SCOPED_TRACE(testing::Message() << "trial " << trial << " target format " << static_cast<int>(target.format)
                                    << " texture format " << static_cast<int>(tex.format) << " vertices " << count);
    ExpectSamePixels(target, &tex, st, v, count - 2);
    ExpectSamePixels(target, nullptr, st, v, count - 2);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
