// The blend tables of the 8-bit display, one for each of the 24 colour schemes the options screen
// offers: the system mixes two palette colours by looking the mix up in the scheme's table
// ("bmp\hbt\hbtNN.dat") instead of computing it.
#pragma once

#include <string>

#include "fixture/bmp8.h"

namespace sample {

constexpr int kColourSchemes = 24;

// The palette of colour scheme n (0..23) made from the palette file's colours: schemes 0..11
// turn entries 16..207 down by n blocks of 16 (the block at 16 + 16n comes to 16, the first
// blocks going round to the end); schemes 12..23 make each of those twelve blocks a copy of
// block n − 11, a palette of one hue.
fixture::Palette256 SchemePalette(const fixture::Palette256& palette, int n);

// The 65,536-byte table of a palette: the byte at a × 256 + b is the entry nearest (in the
// square of the red, green and blue distances; the lowest entry of equal distance) to the mix
// of a and b, each channel (a + b) / 2. Entry 0, the transparent colour, is never the answer:
// a mix shown as it would be a hole in the picture.
std::string BlendTable(const fixture::Palette256& palette);

// Writes "bmp/hbt/hbt00.dat" .. "hbt23.dat" under root; false with the file in *failed when one
// cannot be written.
bool WriteBlendTables(const std::string& root, std::string* failed);

}  // namespace sample
