// The 64-bit FNV-1a hash against values worked out by hand from its definition (those of "a" and
// "foobar" from the published basis are the published test values): lengths below, at and
// across the eight bytes the loop takes a turn, a hash continued over two pieces, and words
// taken low byte first.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/fnv_hash.h"

namespace {

TEST(Fnv1a64, MatchesValuesWorkedOutFromTheDefinition) {
  std::string oneToSeventeen;
  for (char c = 1; c <= 17; ++c) oneToSeventeen.push_back(c);
  struct Case {
    std::string bytes;
    uint64_t hash;
  };
  const Case cases[] = {
      {"", 0xcbf29ce484222325ULL},
      {"a", 0xaf63dc4c8601ec8cULL},
      {"foobar", 0x85944171f73967e8ULL},
      {"hero id=0 removed=1\n", 0x5518aeca9b127aa5ULL},
      {oneToSeventeen, 0x18138bf7eaaacc4cULL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fnv1a64(kFnv1a64Basis, c.bytes), c.hash) << c.bytes.size() << " bytes";
    uint64_t byByte = kFnv1a64Basis;
    for (char b : c.bytes) byByte = Fnv1a64Byte(byByte, static_cast<unsigned char>(b));
    EXPECT_EQ(byByte, c.hash) << c.bytes.size() << " bytes, one at a time";
  }
  EXPECT_EQ(kFnv1a64Basis, 0xcbf29ce484222325ULL);
  EXPECT_EQ(kFnv1a64Prime, 0x100000001b3ULL);
}

TEST(Fnv1a64, ContinuesOverPiecesAndTakesWordsLowByteFirst) {
  EXPECT_EQ(Fnv1a64(Fnv1a64(kFnv1a64Basis, "hero id=0"), " removed=1\n"), 0x5518aeca9b127aa5ULL);
  const uint32_t words[] = {0x11223344u, 0xAABBCCDDu};
  EXPECT_EQ(Fnv1a64Words(kFnv1a64Basis, words, 2), 0x8529ddae15a98c9dULL);
  EXPECT_EQ(Fnv1a64Words(kFnv1a64Basis, words, 0), kFnv1a64Basis);
}

}  // namespace
