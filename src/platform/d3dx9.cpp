#include "platform/d3dx9.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/bmp.h"
#include "platform/thread.h"

HRESULT D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT, DWORD Usage, D3DFORMAT Format,
                          D3DPOOL Pool, IDirect3DTexture9** ppTexture) {
  if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
  // A zero or D3DX_DEFAULT side becomes 256; the MipLevels argument is ignored and the texture
  // always gets one level.
  if (Width == D3DX_DEFAULT || Width == 0) Width = 256;
  if (Height == D3DX_DEFAULT || Height == 0) Height = 256;
  return pDevice->CreateTexture(Width, Height, 1, Usage, Format, Pool, ppTexture, nullptr);
}

namespace {

// The texel of one picture pixel 0x00RRGGBB: the opaque colour, transparent black when it is
// the (non-zero) key, narrowed to the format.
inline uint32_t Texel(gfx::PixelFormat format, uint32_t rgb, D3DCOLOR key) {
  uint32_t c = 0xFF000000u | rgb;
  // Alpha is forced to 0xFF before the comparison, so a key only matches when its alpha byte is
  // 0xFF. For example, rgb 0x00FF00FF with key 0xFFFF00FF gives 0, while key 0x00FF00FF never
  // matches.
  if (key != 0 && c == key) c = 0;
  return gfx::NarrowFromArgb(format, c);
}

// Textures of this many bytes and more are written with stores that bypass the cache: a large
// texture would not stay in it, and ordinary stores first read every line they write.
constexpr size_t kStreamBytes = size_t{256} << 10;

// n 32-bit texels palette[indices[x]] into a row; streamed (past the cache) when `stream`.
void LookUpRow(uint8_t* out, const uint8_t* indices, int n, const uint32_t* palette, bool stream) {
  int x = 0;
#if defined(__SSE2__)
  if (stream) {
    // _mm_stream_si128 needs a 16-byte-aligned address, so texels are first copied one by one
    // until out reaches alignment. If out ends in 8, two texels are copied before the vector loop
    // starts.
    for (; x < n && (reinterpret_cast<uintptr_t>(out + 4 * x) & 15) != 0; ++x) {
      std::memcpy(out + 4 * x, &palette[indices[x]], 4);
    }
    for (; x + 4 <= n; x += 4) {
      const auto at = [&](int i) { return static_cast<int>(palette[indices[x + i]]); };
      // _mm_set_epi32 takes its lanes highest first, so at(0) lands in the lowest four bytes,
      // matching the memory order of the row.
      const __m128i v = _mm_set_epi32(at(3), at(2), at(1), at(0));
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4 * x), v);
    }
  }
#else
  (void)stream;
#endif
  // Handles the tail of fewer than four texels, the whole row when not streaming, and every row
  // when SSE2 is absent.
  for (; x < n; ++x) std::memcpy(out + 4 * x, &palette[indices[x]], 4);
}

// One row of texels, from 32-bit values, into the row's bytes.
void StoreRow(gfx::PixelFormat format, const uint32_t* texels, int n, uint8_t* row) {
  if (gfx::BytesPerPixel(format) == 4) {
    std::memcpy(row, texels, static_cast<size_t>(n) * 4);
  } else {
    for (int x = 0; x < n; ++x) {
      // For 2-byte formats the narrowed texel sits in the low 16 bits; memcpy stores it in host
      // byte order.
      const uint16_t v = static_cast<uint16_t>(texels[x]);
      std::memcpy(row + 2 * x, &v, 2);
    }
  }
}

// Converts a row of colours 0x00RRGGBB into texels in place.
void TexelsInPlace(gfx::PixelFormat format, uint32_t* row, int n, D3DCOLOR key) {
  switch (format) {
    case gfx::PixelFormat::kA8R8G8B8:
      for (int x = 0; x < n; ++x) row[x] = Texel(gfx::PixelFormat::kA8R8G8B8, row[x], key);
      break;
    case gfx::PixelFormat::kX8R8G8B8:
      for (int x = 0; x < n; ++x) row[x] = Texel(gfx::PixelFormat::kX8R8G8B8, row[x], key);
      break;
    case gfx::PixelFormat::kR5G6B5:
      for (int x = 0; x < n; ++x) row[x] = Texel(gfx::PixelFormat::kR5G6B5, row[x], key);
      break;
    case gfx::PixelFormat::kA1R5G5B5:
      for (int x = 0; x < n; ++x) row[x] = Texel(gfx::PixelFormat::kA1R5G5B5, row[x], key);
      break;
    default:
      // Formats outside the four known ones get all-zero texels.
      std::fill(row, row + n, 0u);
      break;
  }
}

}  // namespace

void D3DXFillTextureFromDib(gfx::PixelBuffer& px, const gfx::Dib& dib, D3DCOLOR key) {
  // Every byte is written below: the block may be one whose pages are already in place.
  px.bits.Renew();
  const int bpp = gfx::BytesPerPixel(px.format);
  // The copied area is the overlap of texture and picture. A 256x256 texture with a 100x50 picture
  // gives w=100 and h=50, so used is 400 bytes at 4 bytes per texel.
  const int w = std::min(px.width, dib.width), h = std::min(px.height, dib.height);
  const size_t used = static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(bpp);
  // Holds at least one element, so data() stays valid when w is 0.
  std::vector<uint32_t> texels(static_cast<size_t>(std::max(w, 1)));
  // Streaming is chosen from the size of the whole block, not from the size of the picture.
  const bool stream = px.bits.size() >= kStreamBytes;
  if (dib.bitCount <= 8) {
    // A palette picture: each index's texel worked out once.
    uint32_t palette[256];
    dib.PaletteWords(palette);
    // The palette is keyed and narrowed once, which is 256 Texel calls instead of one per pixel.
    for (uint32_t& c : palette) c = Texel(px.format, c, key);
    std::vector<uint8_t> indices(texels.size());
    // A large picture's fill is a stop point of its thread every so many rows.
    cStopPoints stops;
    for (int y = 0; y < h; ++y) {
      // May throw when the thread is asked to stop; the callers catch this and release the
      // texture.
      stops.Next();
      dib.IndexRow(y, w, indices.data());
      uint8_t* const out = px.Row(y);
      // Only 4-byte texels can be looked up directly into the row; narrower formats are gathered
      // first, then stored.
      if (bpp == 4) {  // straight into the row
        LookUpRow(out, indices.data(), w, palette, stream);
      } else {
        for (int x = 0; x < w; ++x) texels[static_cast<size_t>(x)] = palette[indices[static_cast<size_t>(x)]];
        StoreRow(px.format, texels.data(), w, out);
      }
    }
  } else {
    // A large picture's fill is a stop point of its thread every so many rows.
    cStopPoints stops;
    for (int y = 0; y < h; ++y) {
      stops.Next();
      dib.ColorRow(y, w, texels.data());
      TexelsInPlace(px.format, texels.data(), w, key);
      StoreRow(px.format, texels.data(), w, px.Row(y));
    }
  }
  // Everything outside the picture, and the rows' padding, is 0.
  for (int y = 0; y < h; ++y) std::memset(px.Row(y) + used, 0, static_cast<size_t>(px.pitch) - used);
  for (int y = std::max(h, 0); y < px.height; ++y) std::memset(px.Row(y), 0, static_cast<size_t>(px.pitch));
#if defined(__SSE2__)
  // Orders the non-temporal stores, which ordinary store ordering does not cover.
  if (stream) _mm_sfence();  // the streamed texels are seen by every thread before the texture
#endif
}

HRESULT D3DXCreateTextureFromDib(IDirect3DDevice9* pDevice, const gfx::Dib& dib, UINT Width, UINT Height,
                                 DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, D3DCOLOR ColorKey,
                                 IDirect3DTexture9** ppTexture) {
  if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  // An unknown format falls back to X8R8G8B8.
  if (Format == D3DFMT_UNKNOWN) Format = D3DFMT_X8R8G8B8;
  IDirect3DTexture9* tex = nullptr;
  const HRESULT hr = pDevice->CreateTexture(Width, Height, 1, Usage, Format, Pool, &tex, nullptr);
  if (FAILED(hr)) return hr;
  try {
    D3DXFillTextureFromDib(tex->level->pixels, dib, ColorKey);
  } catch (...) {  // the thread was asked to stop: the texture is not handed out
    // Releases the half-filled texture so that it is neither leaked nor handed out, then passes
    // the stop on.
    tex->Release();
    throw;
  }
  *ppTexture = tex;
  return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* pDevice, const char* pSrcFile, UINT Width, UINT Height, UINT,
                                     DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD, DWORD, D3DCOLOR ColorKey,
                                     D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*, IDirect3DTexture9** ppTexture) {
  if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  IDirect3DTexture9* tex = nullptr;
  if (Format == D3DFMT_UNKNOWN) Format = D3DFMT_X8R8G8B8;
  // Both sides must be given for the texture to be made before the read; with only one side given,
  // creation waits for the picture's size.
  const bool sized = Width != D3DX_DEFAULT && Width != 0 && Height != D3DX_DEFAULT && Height != 0;
  if (sized) {
    // The texture first: a size the device refuses costs no reading of the picture.
    const HRESULT hr = pDevice->CreateTexture(Width, Height, 1, Usage, Format, Pool, &tex, nullptr);
    if (FAILED(hr)) return hr;
  }
  std::shared_ptr<const gfx::Dib> dib;
  try {
    dib = gfx::LoadBmpFileShared(pSrcFile);
  } catch (...) {  // the thread was asked to stop
    if (tex) tex->Release();
    throw;
  }
  // A null result means the file is missing or is not a readable BMP.
  if (!dib) {
    if (tex) tex->Release();
    return D3DXERR_INVALIDDATA;
  }
  if (!sized) {
    // Only the missing side is taken from the picture; a side that was given is kept.
    if (Width == D3DX_DEFAULT || Width == 0) Width = static_cast<UINT>(dib->width);
    if (Height == D3DX_DEFAULT || Height == 0) Height = static_cast<UINT>(dib->height);
    const HRESULT hr = pDevice->CreateTexture(Width, Height, 1, Usage, Format, Pool, &tex, nullptr);
    // No texture exists yet on this path, so there is nothing to release.
    if (FAILED(hr)) return hr;
  }
  try {
    D3DXFillTextureFromDib(tex->level->pixels, *dib, ColorKey);
  } catch (...) {  // the thread was asked to stop: the texture is not handed out
    tex->Release();
    throw;
  }
  if (pSrcInfo) {
    *pSrcInfo = D3DXIMAGE_INFO{static_cast<UINT>(dib->width), static_cast<UINT>(dib->height), 1, 1, D3DFMT_X8R8G8B8};
  }
  *ppTexture = tex;
  return D3D_OK;
}

// ---- Sprite ----

namespace {

class Sprite : public ID3DXSprite {
 public:
  // Holds a device reference for the sprite's whole life; the destructor releases it.
  explicit Sprite(IDirect3DDevice9* device) : device_(device) { device_->AddRef(); }

  HRESULT Begin(DWORD Flags) override {
    // A second Begin without End fails; the flags are kept for Flush.
    if (active_) return D3DERR_INVALIDCALL;
    active_ = true;
    flags_ = Flags;
    return D3D_OK;
  }

  HRESULT Draw(IDirect3DTexture9* pTexture, const RECT* pSrcRect, const D3DXVECTOR3* pCenter,
               const D3DXVECTOR3* pPosition, D3DCOLOR Color) override {
    if (!active_ || !pTexture) return D3DERR_INVALIDCALL;
    Item item;
    item.texture = pTexture;
    // Each queued item holds a texture reference until it is drawn in Flush or dropped in the
    // destructor.
    pTexture->AddRef();
    const gfx::PixelBuffer& px = pTexture->level->pixels;
    item.src = pSrcRect ? *pSrcRect : RECT{0, 0, px.width, px.height};
    // The top-left is position minus center: position (10,20) with center (4,4) gives (6,16).
    item.x = (pPosition ? pPosition->x : 0.0f) - (pCenter ? pCenter->x : 0.0f);
    item.y = (pPosition ? pPosition->y : 0.0f) - (pCenter ? pCenter->y : 0.0f);
    item.color = Color;
    queue_.push_back(item);
    return D3D_OK;
  }

  HRESULT Flush() override {
    if (!active_) return D3DERR_INVALIDCALL;
    std::vector<Item> items;
    // Swapping empties the queue before drawing, so each item is drawn and released at most once,
    // even when a draw fails.
    items.swap(queue_);
    if (flags_ & D3DXSPRITE_SORT_TEXTURE) {
      std::vector<IDirect3DTexture9*> order;
      for (const Item& it : items) {
        // Textures are listed in order of first use. The stable sort then groups by that order and
        // keeps queue order within a group: A,B,A,C becomes A,A,B,C.
        if (std::find(order.begin(), order.end(), it.texture) == order.end()) order.push_back(it.texture);
      }
      std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return std::find(order.begin(), order.end(), a.texture) < std::find(order.begin(), order.end(), b.texture);
      });
    }
    gfx::RasterState st;
    st.colorOp = gfx::kTopModulate;
    st.colorArg1 = gfx::kTaTexture;
    st.colorArg2 = gfx::kTaDiffuse;
    st.alphaOp = gfx::kTopModulate;
    st.alphaArg1 = gfx::kTaTexture;
    st.alphaArg2 = gfx::kTaDiffuse;
    // Texture and colour are multiplied in both colour and alpha; blending happens only with
    // D3DXSPRITE_ALPHABLEND.
    st.blend = (flags_ & D3DXSPRITE_ALPHABLEND) != 0;
    st.srcBlend = gfx::kBlendSrcAlpha;
    st.destBlend = gfx::kBlendInvSrcAlpha;
    HRESULT result = D3D_OK;
    for (const Item& it : items) {
      const gfx::PixelBuffer& px = it.texture->level->pixels;
      const float tw = static_cast<float>(px.width), th = static_cast<float>(px.height);
      const float w = static_cast<float>(it.src.right - it.src.left), h = static_cast<float>(it.src.bottom - it.src.top);
      // Shifting by half a pixel puts texel centres on pixel centres, which gives the blit-like
      // landing described in the header.
      const float l = it.x - 0.5f, t = it.y - 0.5f;
      // A source left edge of 32 in a 128-wide texture gives u0 = 0.25.
      const float u0 = static_cast<float>(it.src.left) / tw, u1 = static_cast<float>(it.src.right) / tw;
      const float v0 = static_cast<float>(it.src.top) / th, v1 = static_cast<float>(it.src.bottom) / th;
      // Top-left, bottom-left, top-right, bottom-right: the strip order that forms two triangles
      // covering the rectangle.
      const gfx::Vertex quad[4] = {
          {l, t, 0, 1, it.color, u0, v0},
          {l, t + h, 0, 1, it.color, u0, v1},
          {l + w, t, 0, 1, it.color, u1, v0},
          {l + w, t + h, 0, 1, it.color, u1, v1},
      };
      const HRESULT hr = device_->DrawWithStates(&px, st, quad, 2);
      // The last failure is kept, but every remaining item is still drawn and released.
      if (FAILED(hr)) result = hr;
      it.texture->Release();
    }
    return result;
  }

  HRESULT End() override {
    if (!active_) return D3DERR_INVALIDCALL;
    const HRESULT hr = Flush();
    // The sprite leaves the active state even when Flush fails, so Begin can be called again.
    active_ = false;
    return hr;
  }

  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }

 protected:
  ~Sprite() override {
    // Items queued but never flushed give back their texture references here.
    for (const Item& it : queue_) it.texture->Release();
    device_->Release();
  }

 private:
  struct Item {
    IDirect3DTexture9* texture = nullptr;
    RECT src{};
    float x = 0;
    float y = 0;
    D3DCOLOR color = 0;
  };

  IDirect3DDevice9* device_;
  bool active_ = false;
  DWORD flags_ = 0;
  std::vector<Item> queue_;
};

// The font without a text engine.
class NullFont : public ID3DXFont {
 public:
  INT DrawTextA(ID3DXSprite*, const char*, INT, RECT* pRect, DWORD Format, D3DCOLOR) override {
    if (pRect && (Format & DT_CALCRECT)) {
      // Measuring gives an empty rectangle at left and top, and the return value reports a height
      // of 0.
      pRect->right = pRect->left;
      pRect->bottom = pRect->top;
    }
    return 0;
  }
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }
};

// Atomic, so one thread may set the factory while another creates fonts.
std::atomic<D3DXFontFactory> g_fontFactory{nullptr};

}  // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice9* pDevice, ID3DXSprite** ppSprite) {
  if (!pDevice || !ppSprite) return D3DERR_INVALIDCALL;
  *ppSprite = new Sprite(pDevice);
  return D3D_OK;
}

void SetD3DXFontFactory(D3DXFontFactory factory) { g_fontFactory.store(factory); }

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* pDevice, const D3DXFONT_DESCA* pDesc, ID3DXFont** ppFont) {
  if (!pDevice || !pDesc || !ppFont) return D3DERR_INVALIDCALL;
  D3DXFontFactory factory = g_fontFactory.load();
  // The factory's result and font are passed on unchanged.
  if (factory) return factory(pDevice, pDesc, ppFont);
  *ppFont = new NullFont;
  return D3D_OK;
}
