/*
 * Builds and writes the colour-mix lookup tables. SchemePalette rotates or repeats the
 * sixteen-entry blocks from entry 16 on, and BlendTable finds, for every pair of entries, the
 * entry nearest their average. WriteBlendTables computes every scheme's table once and writes one
 * file for each.
 */
#include "sample_blend.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "sample_palette.h"

namespace sample {

namespace {

constexpr int kFirst = 16, kBlocks = 12, kBlock = 16;

int Square(int v) { return v * v; }

}  // namespace

fixture::Palette256 SchemePalette(const fixture::Palette256& palette, int n) {
  fixture::Palette256 out = palette;
  constexpr int span = kBlocks * kBlock;
  for (int i = 0; i < span; ++i) {
    // For n = 1, i = 0 takes entry 32, and i = 180 takes 16 + 196 % 192 = 20. For n = 12, every
    // block copies entries 16..31.
    const int from = n < kBlocks ? kFirst + (i + n * kBlock) % span : (n - kBlocks + 1) * kBlock + i % kBlock;
    out[static_cast<size_t>(kFirst + i)] = palette[static_cast<size_t>(from)];
  }
  return out;
}

std::string BlendTable(const fixture::Palette256& palette) {
  // The candidates sorted by red: a search walks out from the mix's red both ways and stops on
  // each side once the red distance alone is more than the best distance found.
  std::array<std::pair<int, int>, 255> byRed;  // red, entry
  // Entry 0 is left out of the candidates, so it is never chosen.
  for (int e = 1; e < 256; ++e) byRed[static_cast<size_t>(e - 1)] = {palette[static_cast<size_t>(e)].r, e};
  std::sort(byRed.begin(), byRed.end());
  std::string table(256 * 256, '\0');
  for (int a = 0; a < 256; ++a) {
    // Only b ≥ a is searched, and the mirrored cell gets the same answer below.
    for (int b = a; b < 256; ++b) {
      const fixture::Rgb& pa = palette[static_cast<size_t>(a)];
      const fixture::Rgb& pb = palette[static_cast<size_t>(b)];
      const int r = (pa.r + pb.r) / 2, g = (pa.g + pb.g) / 2, bl = (pa.b + pb.b) / 2;
      // Pairs order by red and then by entry, so (r, 0) lands before every candidate of red r.
      const auto start = std::lower_bound(byRed.begin(), byRed.end(), std::make_pair(r, 0)) - byRed.begin();
      int best = -1, bestDistance = 0;
      const auto consider = [&](size_t k) {
        const int e = byRed[k].second;
        const fixture::Rgb& c = palette[static_cast<size_t>(e)];
        const int d = Square(c.r - r) + Square(c.g - g) + Square(c.b - bl);
        // Ties keep the lower entry, so the result does not depend on which side found it first.
        if (best < 0 || d < bestDistance || (d == bestDistance && e < best)) best = e, bestDistance = d;
      };
      for (auto k = start; k < static_cast<long>(byRed.size()); ++k) {
        // Reds only grow away from start, and the red distance alone bounds the whole distance, so
        // no later candidate can be nearer.
        if (best >= 0 && Square(byRed[static_cast<size_t>(k)].first - r) > bestDistance) break;
        consider(static_cast<size_t>(k));
      }
      for (auto k = start - 1; k >= 0; --k) {
        if (best >= 0 && Square(byRed[static_cast<size_t>(k)].first - r) > bestDistance) break;
        consider(static_cast<size_t>(k));
      }
      table[static_cast<size_t>(a * 256 + b)] = table[static_cast<size_t>(b * 256 + a)] = static_cast<char>(best);
    }
  }
  return table;
}

bool WriteBlendTables(const std::string& root, std::string* failed) {
  // Computed once for every game a program writes (the tests write many).
  static const std::vector<std::string> tables = [] {
    std::vector<std::string> t;
    for (int n = 0; n < kColourSchemes; ++n) t.push_back(BlendTable(SchemePalette(SamplePalette(), n)));
    return t;
  }();
  const std::filesystem::path folder = std::filesystem::path(root) / "bmp" / "hbt";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (int n = 0; n < kColourSchemes; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "hbt%02d.dat", n);
    const std::string path = (folder / name).string();
    if (!fixture::WriteFileBytes(path, tables[static_cast<size_t>(n)])) {
      if (failed) *failed = path;
      return false;
    }
  }
  return true;
}

}  // namespace sample
