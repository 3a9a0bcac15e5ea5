/*
 * Turns Shift-JIS bytes into code points and draws them with FreeType faces. Open finds a face's
 * file, sizes it by the Windows height and width rules and shares it through a process-wide
 * registry keyed by file, face index, size and anti-aliasing. TextWidth and the header's Render
 * decode the text and call GlyphOf for each character; GlyphOf renders a glyph into 0..255
 * coverage on first use and caches it in the face. Every FreeType call runs under g_ftMutex, taken
 * after the registry's lock in Open and after the face's own lock in GlyphOf.
 */
#include "platform/text_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>

#include "platform/font_match.h"
#include "platform/disk_name.h"
#include "platform/sjis.h"

namespace gfx {

// ---- Shift-JIS to Unicode ----

namespace {

// A character to draw: 0 for the control codes, which draw nothing. A user-defined code draws
// its private-use character.
uint32_t Drawn(unsigned code) {
  // Codes below 0x20 and DEL give 0, which GlyphOf answers with an empty glyph, so they draw
  // nothing and advance nothing.
  if (code < 0x20 || code == 0x7F) return 0;
  return Cp932ToUnicode(code);
}

}  // namespace

std::vector<SjisChar> DecodeSjisText(const char* text, int count) {
  std::vector<SjisChar> out;
  if (!text || count <= 0) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  out.reserve(static_cast<size_t>(count));
  // The view spans the whole text, so an escape's lookup can read bytes beyond position i.
  const std::string_view all(text, static_cast<size_t>(count));
  for (int i = 0; i < count;) {
    // A name's escape draws the character it stands for; that of a byte, U+FFFD.
    char32_t unit;
    // Escapes are tried before lead bytes; otherwise an escape's bytes would be decoded as
    // Shift-JIS. n is the escape's length, 0 when none starts here.
    if (const size_t n = NameEscapeAt(all, static_cast<size_t>(i), &unit)) {
      out.push_back({IsByteUnit(unit) ? 0xFFFDu : static_cast<uint32_t>(unit), static_cast<int>(n)});
      i += static_cast<int>(n);
      continue;
    }
    if (IsSjisLeadByte(p[i])) {
      if (i + 1 >= count) break;  // a lead byte at the end is dropped
      if (IsSjisTrailByte(p[i + 1])) {
        // The pair is looked up as one code: bytes 0x82 0xA0 become 0x82A0.
        out.push_back({Drawn(static_cast<unsigned>(p[i] << 8 | p[i + 1])), 2});
        i += 2;
        continue;
      }
      // Only the lead byte is taken, so the byte after it is decoded afresh as the next character.
      out.push_back({0, 1});
      ++i;
      continue;
    }
    out.push_back({Drawn(p[i]), 1});
    ++i;
  }
  return out;
}

// ---- Faces ----

namespace {

std::mutex g_ftMutex;  // the library and the opening of faces
FT_Library g_ft = nullptr;

FT_Library Library() {
  if (!g_ft) FT_Init_FreeType(&g_ft);
  return g_ft;
}

}  // namespace

struct TextFace::Impl {
  FT_Face face = nullptr;
  bool antialias = false;
  ~Impl() {
    std::lock_guard<std::mutex> lock(g_ftMutex);
    if (face) FT_Done_Face(face);
  }
};

TextFace::~TextFace() = default;

std::shared_ptr<TextFace> TextFace::Open(const char* face, int height, int width, bool antialias) {
  FontFileRef file;
  if (!MatchFontFace(face, &file)) return nullptr;
  using Key = std::tuple<std::string, int, int, int, bool>;
  static std::mutex registryMutex;
  // Faces stay open until the process ends: fonts are made again after a device reset and
  // keep their rendered glyphs.
  static std::map<Key, std::shared_ptr<TextFace>> registry;
  const Key key{file.path, file.index, height, width, antialias};
  std::lock_guard<std::mutex> registryLock(registryMutex);
  // operator[] stores an empty entry for a new key; a failed open leaves it null, so a later call
  // tries again.
  if (auto known = registry[key]) return known;

  std::shared_ptr<TextFace> tf(new TextFace);
  tf->impl_ = std::make_unique<Impl>();
  tf->impl_->antialias = antialias;
  std::lock_guard<std::mutex> lock(g_ftMutex);
  FT_Library lib = Library();
  if (!lib || FT_New_Face(lib, file.path.c_str(), file.index, &tf->impl_->face) != 0) return nullptr;
  FT_Face f = tf->impl_->face;

  if (!FT_IS_SCALABLE(f)) {
    // A bitmap-only font: the strike nearest the height asked for.
    const int want = height < 0 ? -height : (height == 0 ? 16 : height);
    int best = 0;
    for (int i = 1; i < f->num_fixed_sizes; ++i) {
      if (std::abs(f->available_sizes[i].height - want) < std::abs(f->available_sizes[best].height - want)) best = i;
    }
    if (f->num_fixed_sizes > 0) FT_Select_Size(f, best);
  } else {
    const int upem = f->units_per_EM > 0 ? f->units_per_EM : 2048;
    int asc = f->ascender, desc = -f->descender, avg = upem / 2;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2))) {
      // The Windows ascent and descent are preferred over FreeType's whenever their sum is
      // positive.
      if (os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
      }
      if (os2->xAvgCharWidth > 0) avg = os2->xAvgCharWidth;
    }
    if (asc + desc <= 0) asc = upem, desc = 0;
    // Windows: a positive height is the cell, ascent + descent; a negative one the em.
    const int cell = height == 0 ? 16 : height;
    const long em = height < 0 ? -height : std::lround(static_cast<double>(cell) * upem / (asc + desc));
    // A width scales the average character width to that many pixels, giving the em's horizontal
    // size.
    const long emX = width > 0 ? std::lround(static_cast<double>(width) * upem / avg) : em;
    FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(std::max(1L, emX)), static_cast<FT_UInt>(std::max(1L, em)));
    if (height > 0) {
      tf->ascent_ = static_cast<int>(std::lround(static_cast<double>(asc) * cell / (asc + desc)));
      tf->descent_ = cell - tf->ascent_;
    } else {
      tf->ascent_ = static_cast<int>(std::lround(static_cast<double>(asc) * em / upem));
      tf->descent_ = static_cast<int>(std::lround(static_cast<double>(desc) * em / upem));
    }
  }
  // Bitmap faces, and scalable ones whose metrics came to nothing, take FreeType's size metrics,
  // which are 26.6 fixed point.
  if (!FT_IS_SCALABLE(f) || tf->ascent_ + tf->descent_ <= 0) {
    tf->ascent_ = static_cast<int>(f->size->metrics.ascender >> 6);
    tf->descent_ = static_cast<int>(-(f->size->metrics.descender >> 6));
  }
  registry[key] = tf;
  return tf;
}

const Glyph& TextFace::GlyphOf(uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = glyphs_.find(code);
  if (it != glyphs_.end()) return it->second;
  // The entry exists before rendering, so a glyph that fails to load stays cached empty and is not
  // tried again. std::map keeps the returned reference valid as other glyphs are added.
  Glyph& g = glyphs_[code];
  if (code == 0) return g;
  std::lock_guard<std::mutex> ftLock(g_ftMutex);
  FT_Face f = impl_->face;
  const FT_UInt index = FT_Get_Char_Index(f, code);
  const FT_Int32 target = impl_->antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
  if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | target) != 0) return g;
  FT_GlyphSlot slot = f->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, impl_->antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) {
    return g;
  }
  ++renders_;
  // This rounds the 26.6 advance: 600 becomes (600 + 32) >> 6 = 9.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  FT_Bitmap gray;
  FT_Bitmap_Init(&gray);
  const FT_Bitmap* bm = &slot->bitmap;
  const bool mono = bm->pixel_mode == FT_PIXEL_MODE_MONO;
  // Other pixel modes are converted to one byte per pixel, with rows aligned to 1.
  if (!mono && bm->pixel_mode != FT_PIXEL_MODE_GRAY) {
    if (FT_Bitmap_Convert(Library(), bm, &gray, 1) != 0) return g;
    bm = &gray;
  }
  g.width = static_cast<int>(bm->width);
  g.height = static_cast<int>(bm->rows);
  g.coverage.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height), 0);
  // Converted gray keeps its source's levels. A 2-bit source has 4 grays, so a value of 2 scales
  // to 2 × 255 / 3 = 170.
  const int levels = bm->num_grays > 1 ? bm->num_grays - 1 : 1;
  for (int y = 0; y < g.height; ++y) {
    const unsigned char* row = bm->buffer + static_cast<ptrdiff_t>(y) * bm->pitch;
    for (int x = 0; x < g.width; ++x) {
      uint8_t a;
      if (mono) {
        // Mono rows pack eight pixels per byte, the leftmost in the high bit.
        a = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else if (bm == &gray && levels != 255) {
        a = static_cast<uint8_t>(std::min(255, row[x] * 255 / levels));
      } else {
        a = row[x];
      }
      g.coverage[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] = a;
    }
  }
  FT_Bitmap_Done(Library(), &gray);
  return g;
}

int TextFace::TextWidth(const char* text, int count) {
  int w = 0;
  // Measuring renders and caches every glyph not yet seen.
  for (const SjisChar& c : DecodeSjisText(text, count)) w += GlyphOf(c.code).advance;
  return w;
}

}  // namespace gfx
