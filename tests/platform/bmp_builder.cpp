/*
 * Builds BMP files byte by byte from a BmpSpec, packs per-pixel values into padded stored rows,
 * writes files, and assembles a catalogue of sample pictures across many BMP variants.
 * EveryBmpKind draws every palette and pixel value from one fixed generator, so each run yields
 * identical files; each kind fills a spec, packs rows or RLE codes, then hands it to BuildBmp.
 * BuildBmp works out the pixel-data offset before writing anything, since the file header needs
 * it.
 */
#include "bmp_builder.h"

#include "support/bytes.h"

std::string BuildBmp(const BmpSpec& s) {
  const bool core = s.headerSize == 12;
  // Core headers store palette entries as three bytes; all other header sizes use four, the fourth
  // written as 0.
  const size_t entry = core ? 3 : 4;
  // Only a 40-byte header with bit fields puts the three masks after the header; longer headers
  // hold them inside. Offset example: 40-byte header, no masks, 6 entries: 14 + 40 + 0 + 24 = 78.
  const size_t masksAfterHeader = (s.compression == 3 && s.headerSize == 40) ? 12 : 0;
  const size_t offset = 14 + static_cast<size_t>(s.headerSize) + masksAfterHeader + s.palette.size() * entry;
  ByteWriter w;
  w.U8('B').U8('M').U32(static_cast<uint32_t>(offset + s.data.size())).U16(0).U16(0);
  w.U32(s.zeroOffset ? 0u : static_cast<uint32_t>(offset));
  if (core) {
    w.U32(12).U16(static_cast<uint16_t>(s.width)).U16(static_cast<uint16_t>(s.height)).U16(1);
    w.U16(static_cast<uint16_t>(s.bitCount));
  } else {
    // A negative height marks rows stored top-down.
    w.U32(static_cast<uint32_t>(s.headerSize)).I32(s.width).I32(s.topDown ? -s.height : s.height).U16(1);
    w.U16(static_cast<uint16_t>(s.bitCount)).U32(s.compression).U32(static_cast<uint32_t>(s.data.size()));
    w.I32(2835).I32(2835).U32(s.clrUsed).U32(0);
    if (s.headerSize > 40) {
      w.U32(s.masks[0]).U32(s.masks[1]).U32(s.masks[2]).U32(0);
      // 56 is the 40-byte base plus four 4-byte masks (red, green, blue, and a zero fourth); a
      // 124-byte header gets 68 zero bytes after them.
      w.Zeros(static_cast<size_t>(s.headerSize) - 56);
    }
    if (masksAfterHeader) w.U32(s.masks[0]).U32(s.masks[1]).U32(s.masks[2]);
  }
  for (uint32_t c : s.palette) {
    // A 0x00RRGGBB entry goes out low byte first: blue, green, red.
    w.U8(static_cast<uint8_t>(c)).U8(static_cast<uint8_t>(c >> 8)).U8(static_cast<uint8_t>(c >> 16));
    if (!core) w.U8(0);
  }
  w.Bytes(s.data);
  return w.str();
}

std::string PackRows(int bitCount, int width, int height, const std::vector<uint32_t>& px, bool topDown) {
  // Bits per row rounded up to whole 32-bit words: width 29 at 4 bits is 116 bits, (116 + 31) / 32
  // = 4 words, a 16-byte stride.
  const size_t stride = static_cast<size_t>((width * bitCount + 31) / 32) * 4;
  std::string out;
  for (int r = 0; r < height; ++r) {
    // Stored bottom-up, the first stored row is the picture's last.
    const int y = topDown ? r : height - 1 - r;
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x) {
      const uint32_t v = px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      switch (bitCount) {
        case 1:
          // At 1 bit the leftmost pixel is the byte's high bit.
          if (v & 1) row[static_cast<size_t>(x / 8)] = static_cast<char>(row[static_cast<size_t>(x / 8)] | (0x80 >> (x % 8)));
          break;
        case 4:
          row[static_cast<size_t>(x / 2)] =
              static_cast<char>(row[static_cast<size_t>(x / 2)] | ((x % 2) ? (v & 15) : ((v & 15) << 4)));
          break;
        default:
          // Deeper pixels are written low byte first, bitCount / 8 bytes each.
          for (int b = 0; b < bitCount / 8; ++b) {
            row[static_cast<size_t>(x * (bitCount / 8) + b)] = static_cast<char>(v >> (8 * b));
          }
          break;
      }
    }
    out += row;
  }
  return out;
}

std::string WriteBmp(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir + "/" + name;
  WriteFileBytes(path, bytes);
  return path;
}

namespace {

// A fixed sequence of values (the C run-time generator's steps): the pictures are the same in
// every run.
class Values {
 public:
  uint32_t Next() {
    x_ = x_ * 214013u + 2531011u;
    const uint32_t hi = (x_ >> 16) & 0x7FFF;
    x_ = x_ * 214013u + 2531011u;
    // Two 15-bit steps joined give at most 30 bits, so even a full 32-bit mask leaves the top two
    // bits clear.
    return hi << 15 | ((x_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t x_ = 1;
};

std::vector<uint32_t> Pixels(Values& v, int n, uint32_t mask) {
  std::vector<uint32_t> out(static_cast<size_t>(n));
  for (uint32_t& p : out) p = v.Next() & mask;
  return out;
}

std::vector<uint32_t> Palette(Values& v, int n) { return Pixels(v, n, 0xFFFFFF); }

// RLE codes of a picture: in each row a run, an absolute run, a delta of a few pixels, and a
// run to the end of the row; rows from the bottom, a line end after each, the end of the bitmap
// after the last but one (the top row stays 0).
std::string RleCodes(Values& v, int width, int height, bool four) {
  std::string d;
  auto put = [&](uint32_t b) { d.push_back(static_cast<char>(b & 0xFF)); };
  const uint32_t top = four ? 0xFF : 0xFF;
  for (int row = 0; row < height - 1; ++row) {
    int x = 0;
    // An encoded run: count 5, then the index to repeat.
    put(5), put(v.Next() & top), x += 5;
    const int absolute = 7;  // an odd count: the run is padded to a whole word
    put(0), put(absolute);
    // RLE4 packs two indices per byte, so 7 pixels take 4 bytes; RLE8 takes 7, and an odd byte
    // count gets a zero pad.
    const int bytes = four ? (absolute + 1) / 2 : absolute;
    for (int k = 0; k < bytes; ++k) put(v.Next() & 0xFF);
    if (bytes & 1) put(0);
    x += absolute;
    // Escape 0, 2 is a delta of 3 right and 0 up.
    put(0), put(2), put(3), put(0), x += 3;
    // With width 29, x is 15 here, so a run of 14 finishes the row.
    if (width > x) put(static_cast<uint32_t>(width - x)), put(v.Next() & top);
    put(0), put(0);
  }
  // End of bitmap comes after height - 1 rows, so the top row is never coded.
  put(0), put(1);
  return d;
}

}  // namespace

std::vector<BmpKind> EveryBmpKind() {
  Values v;
  std::vector<BmpKind> kinds;
  const int w = 29, h = 5;  // a width that ends inside a byte at 1 and 4 bits, and no multiple of 4
  auto add = [&](const std::string& name, const BmpSpec& s) { kinds.push_back({name, BuildBmp(s)}); };
  for (const int bits : {1, 4, 8}) {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bitCount = bits;
    // A full table for the depth, with pixel values masked to valid indices.
    s.palette = Palette(v, 1 << bits);
    s.data = PackRows(bits, w, h, Pixels(v, w * h, (1u << bits) - 1));
    add(std::to_string(bits) + " bits", s);
    s.topDown = true;
    // A fresh set of values, so each top-down kind differs from its bottom-up twin.
    s.data = PackRows(bits, w, h, Pixels(v, w * h, (1u << bits) - 1), true);
    add(std::to_string(bits) + " bits top-down", s);
  }
  {
    // A short table: the indices past it are black.
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.palette = Palette(v, 40);
    s.clrUsed = 40;
    s.data = PackRows(8, w, h, Pixels(v, w * h, 0xFF));
    add("8 bits, 40 colours", s);
  }
  {
    BmpSpec s;
    s.width = w;
    s.height = h;
    // With a core header the table is 256 three-byte entries.
    s.headerSize = 12;
    s.palette = Palette(v, 256);
    s.data = PackRows(8, w, h, Pixels(v, w * h, 0xFF));
    add("8 bits, core header", s);
  }
  for (const bool four : {false, true}) {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bitCount = four ? 4 : 8;
    s.compression = four ? 2 : 1;
    s.palette = Palette(v, four ? 16 : 256);
    s.data = RleCodes(v, w, h, four);
    add(four ? "RLE4" : "RLE8", s);
  }
  {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bitCount = 16;
    s.data = PackRows(16, w, h, Pixels(v, w * h, 0xFFFF));
    add("16 bits 5-5-5", s);
    s.topDown = true;
    s.data = PackRows(16, w, h, Pixels(v, w * h, 0xFFFF), true);
    add("16 bits 5-5-5 top-down", s);
    // The bit-field kinds that follow keep the last packed data and change only the header.
    s.topDown = false;
    s.compression = 3;
    s.masks[0] = 0xF800, s.masks[1] = 0x07E0, s.masks[2] = 0x001F;
    add("16-bit fields 5-6-5", s);
    // Channels of 3, 9 and 1 bits, one with a gap (its bits past the gap are not the channel's),
    // and an empty one.
    s.masks[0] = 0xE000, s.masks[1] = 0x1FF0 | 0x0004, s.masks[2] = 0x0001;
    add("16-bit fields 3-9-1 with a gap", s);
    s.masks[0] = 0, s.masks[1] = 0xFFFF, s.masks[2] = 0x00F0;
    add("16-bit fields 0-16-4", s);
  }
  for (const int bits : {24, 32}) {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bitCount = bits;
    s.data = PackRows(bits, w, h, Pixels(v, w * h, bits == 32 ? 0xFFFFFFFFu : 0xFFFFFFu));
    add(std::to_string(bits) + " bits", s);
    s.topDown = true;
    s.data = PackRows(bits, w, h, Pixels(v, w * h, bits == 32 ? 0xFFFFFFFFu : 0xFFFFFFu), true);
    add(std::to_string(bits) + " bits top-down", s);
  }
  {
    BmpSpec s;
    s.width = w;
    s.height = h;
    s.bitCount = 32;
    s.compression = 3;
    // Three 10-bit channels; the top two bits hold no channel.
    s.masks[0] = 0x000003FF, s.masks[1] = 0x000FFC00, s.masks[2] = 0x3FF00000;
    s.data = PackRows(32, w, h, Pixels(v, w * h, 0xFFFFFFFFu));
    add("32-bit fields 10-10-10", s);
  }
  return kinds;
}
