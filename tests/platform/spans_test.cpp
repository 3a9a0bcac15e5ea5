// The span routines against the device's channel rules applied one pixel at a time, in both
// forms (SSE2 and scalar), on random runs of every length and alignment that matter.
#include "platform/spans.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "platform/pixels.h"

namespace {

using gfx::SpanPath;

constexpr SpanPath kPaths[] = {SpanPath::kScalar, SpanPath::kSimd};
constexpr int kMaxRun = 37;  // several whole vector blocks plus every tail length

uint32_t Word(const std::vector<uint8_t>& b, int i) {
  uint32_t v;
  std::memcpy(&v, b.data() + 4 * i, 4);
  return v;
}
uint16_t Half(const std::vector<uint8_t>& b, int i) {
  uint16_t v;
  std::memcpy(&v, b.data() + 2 * i, 2);
  return v;
}

// Random words whose alphas are mostly 0 or 255, so that whole blocks are transparent or opaque
// as well as mixed: runs of one kind, pixels of any kind, pixels each opaque or transparent (a
// keyed sprite's edge), and those with a few alphas beside 0 and 255 or halfway among them.
std::vector<uint8_t> RandomWords(std::mt19937& rng, int n, bool keyedAlpha) {
  std::vector<uint8_t> b(static_cast<size_t>(n) * 4 + 16);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  if (keyedAlpha) {
    static constexpr uint8_t kNear[] = {1, 127, 128, 254};
    const int runKind = static_cast<int>(rng() % 6);
    for (int i = 0; i < n + 4; ++i) {
      int kind = runKind;
      if (runKind == 3) kind = static_cast<int>(rng() % 3);
      if (runKind == 4) kind = static_cast<int>(rng() % 2);
      if (runKind == 5) kind = rng() % 6 == 0 ? 3 : static_cast<int>(rng() % 2);
      b[static_cast<size_t>(4 * i + 3)] = kind == 0   ? 0
                                          : kind == 1 ? 255
                                          : kind == 2 ? static_cast<uint8_t>(rng())
                                                      : kNear[rng() % 4];
    }
  }
  return b;
}

uint32_t BlendRule(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    out |= gfx::BlendChannel((s >> shift) & 0xFF, (d >> shift) & 0xFF, a) << shift;
  }
  return out;
}

// A texel multiplied by m channel by channel, then blended over d; a product that comes out
// transparent leaves d as it is.
uint32_t ModulatedBlendRule(uint32_t texel, uint32_t m, uint32_t d, uint32_t orMask) {
  uint32_t s = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    s |= gfx::MulDiv255((texel >> shift) & 0xFF, (m >> shift) & 0xFF) << shift;
  }
  return (s >> 24) == 0 ? d : BlendRule(s, d) | orMask;
}

TEST(SpanTest, DivisionBy255IsExactOverEverySumTheBlendsMake) {
  for (uint32_t x = 0; x <= 65534; ++x) ASSERT_EQ(gfx::Div255(x), x / 255) << x;
}

TEST(SpanTest, BlendsFillsProductsAndCopiesFollowTheChannelRules) {
  std::mt19937 rng(19);
  for (SpanPath path : kPaths) {
    for (int n = 0; n <= kMaxRun; ++n) {
      for (int offset = 0; offset < 4; ++offset) {  // pixel offsets: every alignment of a 16-byte block
        for (uint32_t orMask : {0u, 0xFF000000u}) {
          SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << " n " << n << " offset " << offset
                                          << " or " << std::hex << orMask);
          const std::vector<uint8_t> src = RandomWords(rng, n + offset, true);
          const std::vector<uint8_t> dst0 = RandomWords(rng, n + offset, false);

          std::vector<uint8_t> dst = dst0;
          gfx::BlendRun(dst.data() + 4 * offset, src.data() + 4 * offset, n, orMask, path);
          for (int i = 0; i < n + offset + 4; ++i) {
            const uint32_t s = Word(src, i), d = Word(dst0, i);
            const bool inRun = i >= offset && i < offset + n;
            // A transparent texel leaves the target alone, its fourth byte included.
            const uint32_t want = !inRun || (s >> 24) == 0 ? d : BlendRule(s, d) | orMask;
            ASSERT_EQ(Word(dst, i), want) << "blend at " << i;
          }

          // Every other colour keeps the colour channels (a product with 255 is the channel).
          const uint32_t color = static_cast<uint32_t>(rng()) | (n % 2 ? 0x00FFFFFFu : 0u);
          dst = dst0;
          gfx::FillRun(dst.data() + 4 * offset, color, n, orMask, path);
          for (int i = 0; i < n + offset + 4; ++i) {
            const bool inRun = i >= offset && i < offset + n;
            const uint32_t d = Word(dst0, i);
            const uint32_t want = !inRun || (color >> 24) == 0 ? d : BlendRule(color, d) | orMask;
            ASSERT_EQ(Word(dst, i), want) << "fill at " << i;
          }

          dst = dst0;
          gfx::ModulateRun(dst.data() + 4 * offset, src.data() + 4 * offset, n, color, path);
          for (int i = 0; i < n + offset + 4; ++i) {
            const bool inRun = i >= offset && i < offset + n;
            uint32_t want = Word(dst0, i);
            if (inRun) {
              want = 0;
              for (int shift = 0; shift < 32; shift += 8) {
                want |= gfx::MulDiv255((Word(src, i) >> shift) & 0xFF, (color >> shift) & 0xFF) << shift;
              }
            }
            ASSERT_EQ(Word(dst, i), want) << "modulate at " << i;
          }

          // Modulated, then blended, in one pass.
          dst = dst0;
          gfx::BlendModulatedRun(dst.data() + 4 * offset, src.data() + 4 * offset, n, color, orMask, path);
          for (int i = 0; i < n + offset + 4; ++i) {
            const bool inRun = i >= offset && i < offset + n;
            const uint32_t d = Word(dst0, i);
            const uint32_t want = inRun ? ModulatedBlendRule(Word(src, i), color, d, orMask) : d;
            ASSERT_EQ(Word(dst, i), want) << "modulated blend at " << i;
          }

          dst = dst0;
          gfx::CopyRun(dst.data() + 4 * offset, src.data() + 4 * offset, n, orMask, path);
          for (int i = 0; i < n + offset + 4; ++i) {
            const bool inRun = i >= offset && i < offset + n;
            ASSERT_EQ(Word(dst, i), inRun ? Word(src, i) | orMask : Word(dst0, i)) << "copy at " << i;
          }
        }
      }
    }
  }
}

// The routines over several rows: each row as the rules give it, whatever the pitches (a
// negative source pitch reads the rows upwards), and nothing written beside the rows.
TEST(SpanTest, RowRoutinesFollowTheChannelRulesOnEveryRow) {
  std::mt19937 rng(29);
  constexpr int kPad = 3;  // words left alone on either side of each row
  for (SpanPath path : kPaths) {
    for (int n : {0, 1, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, kMaxRun}) {
      for (int rows : {0, 1, 2, 5}) {
        for (int srcStep : {1, -1}) {
          for (uint32_t orMask : {0u, 0xFF000000u}) {
            SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << " n " << n << " rows " << rows
                                            << " source step " << srcStep << " or " << std::hex << orMask);
            const int stride = n + 2 * kPad;  // words a row, in both buffers
            std::vector<uint8_t> src, dst0;
            for (int r = 0; r < std::max(rows, 1); ++r) {
              const std::vector<uint8_t> s = RandomWords(rng, stride, true), d = RandomWords(rng, stride, false);
              src.insert(src.end(), s.begin(), s.begin() + 4 * stride);
              dst0.insert(dst0.end(), d.begin(), d.begin() + 4 * stride);
            }
            const uint32_t m = static_cast<uint32_t>(rng()) | (rng() % 2 ? 0x00FFFFFFu : 0u);
            // Row r of the run reads source row r, or row rows − 1 − r going upwards.
            const auto srcRow = [&](int r) { return srcStep > 0 ? r : rows - 1 - r; };
            const uint8_t* const first = src.data() + 4 * (std::max(srcRow(0), 0) * stride + kPad);
            const ptrdiff_t srcPitch = srcStep * 4 * stride, dstPitch = 4 * stride;
            for (int op = 0; op < 3; ++op) {
              std::vector<uint8_t> dst = dst0;
              uint8_t* const out = dst.data() + 4 * kPad;
              if (op == 0) gfx::CopyRows(out, dstPitch, first, srcPitch, n, rows, orMask, path);
              if (op == 1) gfx::BlendRows(out, dstPitch, first, srcPitch, n, rows, orMask, path);
              if (op == 2) gfx::BlendModulatedRows(out, dstPitch, first, srcPitch, n, rows, m, orMask, path);
              for (int r = 0; r < std::max(rows, 1); ++r) {
                for (int i = 0; i < stride; ++i) {
                  const uint32_t d = Word(dst0, r * stride + i);
                  uint32_t want = d;
                  if (r < rows && i >= kPad && i < kPad + n) {
                    const uint32_t s = Word(src, srcRow(r) * stride + i);
                    if (op == 0) want = s | orMask;
                    if (op == 1) want = (s >> 24) == 0 ? d : BlendRule(s, d) | orMask;
                    if (op == 2) want = ModulatedBlendRule(s, m, d, orMask);
                  }
                  ASSERT_EQ(Word(dst, r * stride + i), want) << "operation " << op << " row " << r << " word " << i;
                }
              }
            }
          }
        }
      }
    }
  }
}

// Blocks whose pixels are each opaque or transparent are selected without arithmetic; one alpha
// beside 0 or 255, or halfway, anywhere in a block or a run of sixteen, must still be blended.
TEST(SpanTest, KeyedBlocksWithOneOtherAlphaAreBlended) {
  std::mt19937 rng(31);
  for (SpanPath path : kPaths) {
    for (int n : {4, 8, 16, 32}) {
      for (int at = 0; at < n; ++at) {
        for (uint8_t other : {uint8_t{1}, uint8_t{127}, uint8_t{128}, uint8_t{254}}) {
          for (uint32_t orMask : {0u, 0xFF000000u}) {
            SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << " n " << n << " at " << at
                                            << " alpha " << int{other} << " or " << std::hex << orMask);
            std::vector<uint8_t> src = RandomWords(rng, n, false), dst0 = RandomWords(rng, n, false);
            for (int i = 0; i < n; ++i) src[static_cast<size_t>(4 * i + 3)] = rng() % 2 ? 255 : 0;
            src[static_cast<size_t>(4 * at + 3)] = other;
            std::vector<uint8_t> dst = dst0;
            gfx::BlendRun(dst.data(), src.data(), n, orMask, path);
            for (int i = 0; i < n + 4; ++i) {
              const uint32_t s = Word(src, i), d = Word(dst0, i);
              const uint32_t want = i >= n || (s >> 24) == 0 ? d : BlendRule(s, d) | orMask;
              ASSERT_EQ(Word(dst, i), want) << i;
            }
          }
        }
      }
    }
  }
}

TEST(SpanTest, ModulatedBlendAtTheEndsOfTheModulatingAlphaAndColour) {
  // Opaque texels take the modulating alpha itself, transparent ones stay out; both kinds fill
  // whole blocks as well as mixed ones.
  std::mt19937 rng(23);
  for (SpanPath path : kPaths) {
    for (uint32_t ma : {0u, 1u, 2u, 127u, 128u, 254u, 255u}) {
      for (uint32_t rgb : {0x00FFFFFFu, 0x00FFFFFEu, 0x00FEFFFFu, 0x00000000u, 0x00806040u}) {
        const uint32_t m = ma << 24 | rgb;
        for (int n : {1, 4, 5, 8, 13, kMaxRun}) {
          for (uint32_t orMask : {0u, 0xFF000000u}) {
            SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << " m " << std::hex << m << " n "
                                            << std::dec << n << " or " << std::hex << orMask);
            const std::vector<uint8_t> src = RandomWords(rng, n, true);
            const std::vector<uint8_t> dst0 = RandomWords(rng, n, false);
            std::vector<uint8_t> dst = dst0;
            gfx::BlendModulatedRun(dst.data(), src.data(), n, m, orMask, path);
            for (int i = 0; i < n + 4; ++i) {
              const uint32_t d = Word(dst0, i);
              ASSERT_EQ(Word(dst, i), i < n ? ModulatedBlendRule(Word(src, i), m, d, orMask) : d) << i;
            }
          }
        }
      }
    }
    // Worked by hand: 0xFF204080 at half alpha (255 × 128 + 127) / 255 = 128 over 0x00C08040:
    // alpha (128·128 + 127) / 255 = 64, red (32·128 + 192·127 + 127) / 255 = 112,
    // green (64·128 + 128·127 + 127) / 255 = 96, blue (128·128 + 64·127 + 127) / 255 = 96.
    std::vector<uint8_t> dst(4 * 6), src(4 * 6);
    for (int i = 0; i < 6; ++i) {
      const uint32_t d = 0x00C08040u, s = i == 5 ? 0x00204080u : 0xFF204080u;
      std::memcpy(dst.data() + 4 * i, &d, 4);
      std::memcpy(src.data() + 4 * i, &s, 4);
    }
    gfx::BlendModulatedRun(dst.data(), src.data(), 6, 0x80FFFFFFu, 0, path);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Word(dst, i), 0x40706060u) << i;
    EXPECT_EQ(Word(dst, 5), 0x00C08040u);
    gfx::BlendModulatedRun(dst.data() + 4, src.data() + 4, 5, 0x80FFFFFFu, 0xFF000000u, path);
    EXPECT_EQ(Word(dst, 0), 0x40706060u);
    // Over 0x40706060: alpha (128·128 + 64·127 + 127) / 255 = 96, red (32·128 + 112·127 + 127)
    // / 255 = 72, green (64·128 + 96·127 + 127) / 255 = 80, blue (128·128 + 96·127 + 127) / 255 = 112.
    for (int i = 1; i < 5; ++i) EXPECT_EQ(Word(dst, i), 0xFF485070u) << i;
    EXPECT_EQ(Word(dst, 5), 0x00C08040u);
  }
}

TEST(SpanTest, FillAtTheEndsOfTheAlphaRange) {
  // 1 and 254 blend; 255 replaces; 0 leaves the target alone.
  for (SpanPath path : kPaths) {
    std::vector<uint8_t> dst(4 * 5);
    const uint32_t d = 0x00C08040u;
    for (int i = 0; i < 5; ++i) std::memcpy(dst.data() + 4 * i, &d, 4);
    gfx::FillRun(dst.data(), 0x0110FF20u, 5, 0xFF000000u, path);
    // (0x10·1 + 0xC0·254 + 127)/255 = 191, (255 + 0x80·254 + 127)/255 = 128, (0x20 + 0x40·254 + 127)/255 = 64
    EXPECT_EQ(Word(dst, 4), 0xFFBF8040u);
    gfx::FillRun(dst.data(), 0x00FFFFFFu, 5, 0xFF000000u, path);
    EXPECT_EQ(Word(dst, 0), 0xFFBF8040u);
    gfx::FillRun(dst.data(), 0xFE000000u, 5, 0, path);
    // alpha (254·254 + 255·1 + 127)/255 = 254; red (191 + 127)/255 = 1, green (128 + 127)/255 = 1,
    // blue (64 + 127)/255 = 0
    EXPECT_EQ(Word(dst, 2), 0xFE010100u);
    gfx::FillRun(dst.data(), 0xFF123456u, 5, 0, path);
    EXPECT_EQ(Word(dst, 3), 0xFF123456u);
  }
}

TEST(SpanTest, KeyedCopiesLeaveKeyedPixelsAtEveryDepth) {
  std::mt19937 rng(7);
  for (SpanPath path : kPaths) {
    for (int n = 0; n <= 2 * kMaxRun; ++n) {
      for (int offset = 0; offset < 16; offset += 3) {
        SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << " n " << n << " offset " << offset);
        const int total = n + offset + 16;
        // Values drawn from a few, so that the key is common.
        std::vector<uint8_t> src(static_cast<size_t>(total) * 4), dst0(src.size());
        for (auto& x : src) x = static_cast<uint8_t>(rng() % 3);
        for (auto& x : dst0) x = static_cast<uint8_t>(rng());

        std::vector<uint8_t> dst = dst0;
        gfx::KeyedCopyRun8(dst.data() + offset, src.data() + offset, n, 1, path);
        for (int i = 0; i < total; ++i) {
          const bool copied = i >= offset && i < offset + n && src[static_cast<size_t>(i)] != 1;
          ASSERT_EQ(dst[static_cast<size_t>(i)], copied ? src[static_cast<size_t>(i)] : dst0[static_cast<size_t>(i)]);
        }

        dst = dst0;
        gfx::KeyedCopyRun16(dst.data() + 2 * offset, src.data() + 2 * offset, n, 0x0201, path);
        for (int i = 0; i < total; ++i) {
          const bool copied = i >= offset && i < offset + n && Half(src, i) != 0x0201;
          ASSERT_EQ(Half(dst, i), copied ? Half(src, i) : Half(dst0, i));
        }

        // At 32 bits the fourth byte takes no part in the comparison, in the key or the pixel.
        dst = dst0;
        gfx::KeyedCopyRun32(dst.data() + 4 * offset, src.data() + 4 * offset, n, 0xAA000102u, 0x00FFFFFFu, path);
        for (int i = 0; i < total; ++i) {
          const bool copied = i >= offset && i < offset + n && (Word(src, i) & 0x00FFFFFFu) != 0x000102u;
          ASSERT_EQ(Word(dst, i), copied ? Word(src, i) : Word(dst0, i));
        }
      }
    }
  }
}

TEST(SpanTest, KeyedCopiesOfLongRunsOfKeyedAndPlainPixels) {
  // Sprites hold long transparent and opaque runs, so whole vector blocks are all keyed or all
  // plain as well as mixed, at every alignment.
  std::mt19937 rng(11);
  for (SpanPath path : kPaths) {
    for (int bytes : {1, 2, 4}) {
      for (int trial = 0; trial < 40; ++trial) {
        const int n = static_cast<int>(rng() % 200), offset = static_cast<int>(rng() % 8), total = n + offset + 8;
        SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << " bytes " << bytes << " n " << n
                                        << " offset " << offset);
        const uint32_t key = 0x00C0FFEEu & (bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1);
        std::vector<uint32_t> px(static_cast<size_t>(total));
        for (int i = 0; i < total;) {
          const bool keyed = rng() % 2 == 0;
          for (int run = 1 + static_cast<int>(rng() % 24); run > 0 && i < total; --run, ++i) {
            // At 32 bits the fourth byte takes no part in the comparison.
            px[static_cast<size_t>(i)] = keyed ? key | (rng() & 0xFF000000u) : static_cast<uint32_t>(rng());
          }
        }
        std::vector<uint8_t> src(static_cast<size_t>(total * bytes)), dst0(src.size());
        for (int i = 0; i < total; ++i) {
          std::memcpy(src.data() + i * bytes, &px[static_cast<size_t>(i)], static_cast<size_t>(bytes));
        }
        for (auto& x : dst0) x = static_cast<uint8_t>(rng());
        std::vector<uint8_t> dst = dst0;
        uint8_t* const out = dst.data() + offset * bytes;
        const uint8_t* const in = src.data() + offset * bytes;
        if (bytes == 1) gfx::KeyedCopyRun8(out, in, n, static_cast<uint8_t>(key), path);
        if (bytes == 2) gfx::KeyedCopyRun16(out, in, n, static_cast<uint16_t>(key), path);
        if (bytes == 4) gfx::KeyedCopyRun32(out, in, n, key, 0x00FFFFFFu, path);
        const uint32_t mask = bytes == 4 ? 0x00FFFFFFu : (1u << (8 * bytes)) - 1;
        for (int i = 0; i < total; ++i) {
          uint32_t s = 0, d = 0, got = 0;
          std::memcpy(&s, src.data() + i * bytes, static_cast<size_t>(bytes));
          std::memcpy(&d, dst0.data() + i * bytes, static_cast<size_t>(bytes));
          std::memcpy(&got, dst.data() + i * bytes, static_cast<size_t>(bytes));
          const bool copied = i >= offset && i < offset + n && (s & mask) != (key & mask);
          ASSERT_EQ(got, copied ? s : d) << i;
        }
      }
    }
  }
}

TEST(SpanTest, KeyedCopiesAt32BitsOfEveryMixOfBlocksInALine) {
  // Sixteen pixels from the run's start make a line of four blocks of four, each block plain, all
  // keyed, or mixed (one keyed pixel, or one plain pixel, at a place that moves from line to
  // line): a run of all 81 mixes, and runs of every length up to four lines, which end at each
  // pixel of a line. Keyed pixels carry any fourth byte; plain ones differ from the key in one of
  // the other three.
  constexpr uint32_t kKey = 0x00C0FFEEu;
  constexpr int kMixes = 81;
  std::mt19937 rng(17);
  std::vector<uint32_t> px;
  for (int mix = 0; mix < kMixes; ++mix) {
    for (int block = 0, kinds = mix; block < 4; ++block, kinds /= 3) {
      const int kind = kinds % 3;  // 0 plain, 1 keyed, 2 mixed
      const int odd = (mix + block) % 4;
      const bool fewKeyed = mix % 2 == 0;
      for (int p = 0; p < 4; ++p) {
        const bool keyed = kind == 1 || (kind == 2 && (p == odd) == fewKeyed);
        const uint32_t plain = kKey ^ (0x01u << (8 * (p % 3)));
        px.push_back((keyed ? kKey : plain) | (rng() & 0xFF000000u));
      }
    }
  }
  std::vector<int> lengths{static_cast<int>(px.size()), static_cast<int>(px.size()) - 1};
  for (int n = 1; n <= 64; ++n) lengths.push_back(n);
  for (SpanPath path : kPaths) {
    for (int n : lengths) {
      for (int offset : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << " n " << n << " offset " << offset);
        const int total = offset + n + 2;
        std::vector<uint8_t> src(static_cast<size_t>(total) * 4), dst0(src.size());
        for (auto& x : dst0) x = static_cast<uint8_t>(rng());
        for (int i = 0; i < total; ++i) {
          // The pixels on either side of the run are the key's opposite: copied, they would show.
          const uint32_t v = i >= offset && i < offset + n ? px[static_cast<size_t>(i - offset)] : ~kKey;
          std::memcpy(src.data() + 4 * i, &v, 4);
        }
        std::vector<uint8_t> dst = dst0;
        gfx::KeyedCopyRun32(dst.data() + 4 * offset, src.data() + 4 * offset, n, kKey | 0x5A000000u, 0x00FFFFFFu,
                            path);
        for (int i = 0; i < total; ++i) {
          const bool copied = i >= offset && i < offset + n && (Word(src, i) & 0x00FFFFFFu) != kKey;
          ASSERT_EQ(Word(dst, i), copied ? Word(src, i) : Word(dst0, i)) << "pixel " << i - offset << " of the run";
        }
      }
    }
  }
}

TEST(SpanTest, SixteenBitPixelsWidenByBitReplicationToOpaqueWords) {
  std::mt19937 rng(3);
  for (SpanPath path : kPaths) {
    for (int n = 0; n <= 2 * kMaxRun; ++n) {
      std::vector<uint8_t> src(static_cast<size_t>(n) * 2 + 2), dst(static_cast<size_t>(n) * 4 + 4, 0xEE);
      for (auto& x : src) x = static_cast<uint8_t>(rng());
      gfx::ArgbFromR5G6B5Run(dst.data(), src.data(), n, path);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(Word(dst, i), gfx::WidenToArgb(gfx::PixelFormat::kR5G6B5, Half(src, i))) << n << " " << i;
      }
      EXPECT_EQ(Word(dst, n), 0xEEEEEEEEu);
      gfx::ArgbFromA1R5G5B5Run(dst.data(), src.data(), n, path);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(Word(dst, i), gfx::WidenToArgb(gfx::PixelFormat::kA1R5G5B5, Half(src, i)) | 0xFF000000u);
      }
      EXPECT_EQ(Word(dst, n), 0xEEEEEEEEu);
    }
    // The ends of each channel: all ones widen to 255, 0b10000 to 0x84, 0b100000 to 0x82.
    const uint16_t px[2] = {0xFFFF, 0x8410};
    std::vector<uint8_t> out(8);
    gfx::ArgbFromR5G6B5Run(out.data(), reinterpret_cast<const uint8_t*>(px), 2, path);
    EXPECT_EQ(Word(out, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Word(out, 1), 0xFF848284u);
  }
}

// Every routine as one call over rows lines: bytes of a source pixel (0: none) and of a target
// pixel; the one-line routines are given one line.
struct Routine {
  const char* name;
  int srcBytes;
  int dstBytes;
  bool rows;
  std::function<void(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int n, int rows,
                     SpanPath path)>
      run;
};

const uint32_t* Palette() {
  static const std::vector<uint32_t> palette = [] {
    std::vector<uint32_t> p(256);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint32_t>(i * 0x010203u);
    return p;
  }();
  return palette.data();
}

const std::vector<Routine>& Routines() {
  static const std::vector<Routine> routines = {
      {"CopyRun", 4, 4, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t* s, ptrdiff_t, int n, int, SpanPath p) {
         gfx::CopyRun(d, s, n, 0xFF000000u, p);
       }},
      {"BlendRun", 4, 4, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t* s, ptrdiff_t, int n, int, SpanPath p) {
         gfx::BlendRun(d, s, n, 0, p);
       }},
      {"BlendModulatedRun", 4, 4, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t* s, ptrdiff_t, int n, int, SpanPath p) {
         gfx::BlendModulatedRun(d, s, n, 0x80C0A060u, 0, p);
       }},
      {"CopyRows", 4, 4, true,
       [](uint8_t* d, ptrdiff_t dp, const uint8_t* s, ptrdiff_t sp, int n, int rows, SpanPath p) {
         gfx::CopyRows(d, dp, s, sp, n, rows, 0xFF000000u, p);
       }},
      {"BlendRows", 4, 4, true,
       [](uint8_t* d, ptrdiff_t dp, const uint8_t* s, ptrdiff_t sp, int n, int rows, SpanPath p) {
         gfx::BlendRows(d, dp, s, sp, n, rows, 0, p);
       }},
      {"BlendModulatedRows", 4, 4, true,
       [](uint8_t* d, ptrdiff_t dp, const uint8_t* s, ptrdiff_t sp, int n, int rows, SpanPath p) {
         gfx::BlendModulatedRows(d, dp, s, sp, n, rows, 0x80C0A060u, 0, p);
       }},
      {"FillRun", 0, 4, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t*, ptrdiff_t, int n, int, SpanPath p) {
         gfx::FillRun(d, 0x80405060u, n, 0, p);
       }},
      {"ModulateRun", 4, 4, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t* s, ptrdiff_t, int n, int, SpanPath p) {
         gfx::ModulateRun(d, s, n, 0x80C0A060u, p);
       }},
      {"KeyedCopyRun8", 1, 1, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t* s, ptrdiff_t, int n, int, SpanPath p) {
         gfx::KeyedCopyRun8(d, s, n, 7, p);
       }},
      {"KeyedCopyRun16", 2, 2, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t* s, ptrdiff_t, int n, int, SpanPath p) {
         gfx::KeyedCopyRun16(d, s, n, 7, p);
       }},
      {"KeyedCopyRun32", 4, 4, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t* s, ptrdiff_t, int n, int, SpanPath p) {
         gfx::KeyedCopyRun32(d, s, n, 7, 0x00FFFFFFu, p);
       }},
      {"ArgbFromR5G6B5Run", 2, 4, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t* s, ptrdiff_t, int n, int, SpanPath p) {
         gfx::ArgbFromR5G6B5Run(d, s, n, p);
       }},
      {"ArgbFromA1R5G5B5Run", 2, 4, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t* s, ptrdiff_t, int n, int, SpanPath p) {
         gfx::ArgbFromA1R5G5B5Run(d, s, n, p);
       }},
      {"ArgbFromIndexRun", 1, 4, false,
       [](uint8_t* d, ptrdiff_t, const uint8_t* s, ptrdiff_t, int n, int, SpanPath) {
         gfx::ArgbFromIndexRun(d, s, n, Palette());
       }},
  };
  return routines;
}

// A page of memory between two pages that may not be touched: a run laid against either end
// that reads or writes a byte past it ends the program.
class GuardedPage {
 public:
  GuardedPage() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(p);
    if (mprotect(base_, page_, PROT_NONE) != 0 || mprotect(base_ + 2 * page_, page_, PROT_NONE) != 0) {
      munmap(base_, 3 * page_);
      base_ = nullptr;
    }
  }
  ~GuardedPage() {
    if (base_) munmap(base_, 3 * page_);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool Made() const { return base_ != nullptr; }
  // bytes at the start of the page, or ending at its end, filled with random bytes.
  uint8_t* Place(size_t bytes, bool atEnd, std::mt19937& rng) {
    uint8_t* p = base_ + page_ + (atEnd ? page_ - bytes : 0);
    for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(rng());
    return p;
  }

 private:
  size_t page_;
  uint8_t* base_ = nullptr;
};

// The vector loops and their tails read and write only the pixels of the run (the sanitizer
// build checks each run as a whole, not each access of these loops): every routine, in both
// forms, at every length, laid against the page that ends the program at the first byte
// outside the run, before it and after it, its lines packed.
TEST(SpanTest, EveryRoutineTouchesNoByteOutsideItsRun) {
  GuardedPage src, dst;
  ASSERT_TRUE(src.Made() && dst.Made());
  std::mt19937 rng(11);
  for (const Routine& r : Routines()) {
    for (SpanPath path : kPaths) {
      for (int n = 1; n <= 2 * kMaxRun; ++n) {
        const int rows = r.rows ? 3 : 1;
        for (bool atEnd : {false, true}) {
          SCOPED_TRACE(testing::Message() << r.name << ", path " << static_cast<int>(path) << ", " << n << " pixels, "
                                          << (atEnd ? "at the end" : "at the start"));
          const ptrdiff_t srcPitch = static_cast<ptrdiff_t>(n) * r.srcBytes;
          const ptrdiff_t dstPitch = static_cast<ptrdiff_t>(n) * r.dstBytes;
          const uint8_t* s = r.srcBytes ? src.Place(static_cast<size_t>(srcPitch * rows), atEnd, rng) : nullptr;
          uint8_t* d = dst.Place(static_cast<size_t>(dstPitch * rows), atEnd, rng);
          r.run(d, dstPitch, s, srcPitch, n, rows, path);
        }
      }
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
// Runs a call that is to be reported, in the child of a death test, with no file left to open:
// the report names the frames of its stack by their addresses, where the symbolizer it would
// start otherwise takes a quarter of a second a report.
void Reported(const std::function<void()>& call) {
  const rlimit none{3, 3};
  setrlimit(RLIMIT_NOFILE, &none);
  call();
}

// Under AddressSanitizer a run given more pixels than its source or its target holds is
// reported before its loop, as a read or a write past the memory, on every routine, one line
// or the last of several.
TEST(SpanDeathTest, ARunPastItsMemoryIsReportedAsTheSanitizerReportsAnAccess) {
  constexpr int n = 8, rows = 2;
  for (const Routine& r : Routines()) {
    for (bool pastTheSource : {true, false}) {
      if (pastTheSource && r.srcBytes == 0) continue;
      SCOPED_TRACE(testing::Message() << r.name << (pastTheSource ? ", the source" : ", the target"));
      const int lines = r.rows ? rows : 1;
      // The side that is short holds n pixels a line, the other n + 1; the run is of n + 1.
      const int srcPixels = pastTheSource ? n : n + 1, dstPixels = pastTheSource ? n + 1 : n;
      std::vector<uint8_t> src(static_cast<size_t>(srcPixels * lines * std::max(r.srcBytes, 1)), 1);
      std::vector<uint8_t> dst(static_cast<size_t>(dstPixels * lines * r.dstBytes), 1);
      EXPECT_DEATH(Reported([&] {
                     r.run(dst.data(), dstPixels * r.dstBytes, src.data(), srcPixels * r.srcBytes, n + 1, lines,
                           SpanPath::kSimd);
                   }),
                   std::string("heap-buffer-overflow.*\n") + (pastTheSource ? "READ" : "WRITE") + " of size");
    }
  }
  // An index past the palette's entries.
  const std::vector<uint32_t> palette(16, 0xFF0000u);
  const std::vector<uint8_t> src = {0, 3, 16, 2};
  std::vector<uint8_t> dst(16);
  EXPECT_DEATH(Reported([&] { gfx::ArgbFromIndexRun(dst.data(), src.data(), 4, palette.data()); }),
               "heap-buffer-overflow.*\nREAD of size");
}
#endif

}  // namespace
