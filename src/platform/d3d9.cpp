#include "platform/d3d9.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/display.h"
#include "platform/gdi.h"

namespace {

// The only vertex layout the draw calls accept: pre-transformed position, one diffuse colour and
// one set of texture coordinates.
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// 28 bytes is the size of that layout: four floats of position (16), one DWORD colour (4) and two
// floats of texture coordinates (8).
constexpr UINT kVertexStride = 28;
// The largest side Direct3D 9 cards of the time commonly took; reported in the caps, so that
// games with large images load as they did there.
constexpr UINT kMaxTextureSide = gfx::kMaxDeviceSide;
// 64 MiB, the largest length CreateVertexBuffer and CreateIndexBuffer accept.
constexpr UINT kMaxBufferBytes = 64u << 20;

// Live textures in the default pool: a reset needs every one of them released first.
std::atomic<int> g_defaultPoolTextures{0};

// The formats a back buffer may have. A8R8G8B8 is known to FormatOf, but is allowed only for
// textures and surfaces.
bool BackBufferFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_A1R5G5B5; }

// Null gives false. A back buffer is a target even though nothing sets RENDERTARGET in its usage
// here.
bool RenderTargetSurface(const IDirect3DSurface9* s) {
  return s && (s->isBackBuffer || (s->desc.Usage & D3DUSAGE_RENDERTARGET));
}

// An empty rectangle (left == right) passes. For example, {0, 0, 640, 480} fits a 640x480 buffer,
// but {1, 0, 641, 480} does not.
bool InsideRect(const RECT& r, int w, int h) {
  return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= w && r.bottom <= h;
}

}  // namespace

namespace gfx {

// kUnknown marks every format the software path cannot store; callers use it to reject a format.
PixelFormat FormatOf(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
      return PixelFormat::kA8R8G8B8;
    case D3DFMT_X8R8G8B8:
      return PixelFormat::kX8R8G8B8;
    case D3DFMT_R5G6B5:
      return PixelFormat::kR5G6B5;
    case D3DFMT_A1R5G5B5:
      return PixelFormat::kA1R5G5B5;
    default:
      return PixelFormat::kUnknown;
  }
}

}  // namespace gfx

// ---- Surfaces ----

ULONG IDirect3DSurface9::AddRef() { return container ? container->AddRef() : IUnknown::AddRef(); }

// A texture's level has its container set, so it has no separate count: AddRef and Release go to
// the texture, and the surface lives exactly as long as the texture does.
ULONG IDirect3DSurface9::Release() { return container ? container->Release() : IUnknown::Release(); }

// The DC is destroyed first because it holds the address of this surface's pixels. The surface is
// then unlinked from any surface it was showing, without copying.
IDirect3DSurface9::~IDirect3DSurface9() {
  if (dc) gfx::DestroySurfaceDC(dc);
  StopShowing(false);
  // The surfaces that showed this one keep its last pixels: one takes the memory itself (a
  // locked one, so that the pointer its lock handed out stays good), the others copy.
  if (viewers.empty()) return;
  // A locked viewer wins, because its lock pointer must stay valid. If several viewers are locked,
  // the last one in the list is chosen; if none is locked, the first is.
  IDirect3DSurface9* heir = viewers.front();
  for (IDirect3DSurface9* v : viewers) {
    if (v->locks > 0) heir = v;
  }
  // Unlinking the heir before the swap removes it from viewers, so the loop below only copies into
  // the remaining surfaces.
  heir->StopShowing(false);
  heir->pixels.bits.swap(pixels.bits);
  // Each StopShowing call removes v from viewers, and that is what ends the loop. The copy reads
  // from the heir, which now holds this surface's former memory.
  while (!viewers.empty()) {
    IDirect3DSurface9* v = viewers.back();
    v->StopShowing(false);
    gfx::CopyRect(v->pixels, 0, 0, heir->pixels, 0, 0, v->pixels.width, v->pixels.height);
  }
}

// With keep, the shown surface's pixels are copied into this surface's own buffer before the link
// is dropped, so later reads of this surface see the same image. Without keep, this surface goes
// back to whatever its own buffer held.
void IDirect3DSurface9::StopShowing(bool keep) {
  if (!viewOf) return;
  if (keep) gfx::CopyRect(pixels, 0, 0, viewOf->pixels, 0, 0, pixels.width, pixels.height);
  std::vector<IDirect3DSurface9*>& list = viewOf->viewers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  viewOf = nullptr;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD) {
  // Only one lock at a time. A surface with a DC out cannot be locked, because the DC writes the
  // same memory.
  if (!pLockedRect || !lockable || locks > 0 || dc) return D3DERR_INVALIDCALL;
  gfx::PixelBuffer& px = Shown();
  RECT r{0, 0, px.width, px.height};
  if (pRect) {
    if (!InsideRect(*pRect, px.width, px.height)) return D3DERR_INVALIDCALL;
    r = *pRect;
  }
  pLockedRect->Pitch = px.pitch;
  // pBits points at the rectangle's top-left pixel and uses the whole buffer's pitch, so row y of
  // the rectangle starts at pBits + y * Pitch.
  pLockedRect->pBits = px.At(static_cast<int>(r.left), static_cast<int>(r.top));
  ++locks;
  return D3D_OK;
}

HRESULT IDirect3DSurface9::UnlockRect() {
  if (locks == 0) return D3DERR_INVALIDCALL;
  --locks;
  return D3D_OK;
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* pDesc) {
  if (!pDesc) return D3DERR_INVALIDCALL;
  *pDesc = desc;
  return D3D_OK;
}

HRESULT IDirect3DSurface9::GetDC(HDC* phdc) {
  if (!phdc || dc || locks > 0) return D3DERR_INVALIDCALL;
  // Without the copy, the DC would show this surface's own buffer, which may be stale while the
  // surface is a viewer.
  StopShowing(true);  // the DC keeps the buffer's address: the surface's own pixels
  dc = gfx::CreateSurfaceDC(&pixels, nullptr);
  *phdc = dc;
  return D3D_OK;
}

HRESULT IDirect3DSurface9::ReleaseDC(HDC hdc) {
  if (!dc || hdc != dc) return D3DERR_INVALIDCALL;
  gfx::DestroySurfaceDC(dc);
  dc = nullptr;
  return D3D_OK;
}

// ---- Textures ----

IDirect3DTexture9::~IDirect3DTexture9() {
  // The count is decreased here, including when CreateTexture fails partway, because CreateTexture
  // increases it before allocating. Clearing container makes any AddRef or Release during the
  // surface's destruction use the surface's own count, not the texture being destroyed.
  if (level) {
    if (level->desc.Pool == D3DPOOL_DEFAULT) --g_defaultPoolTextures;
    level->container = nullptr;
    delete level;
  }
  // Gives back the reservation CreateTexture made. Textures outside the default pool have zero
  // here and reserve nothing.
  if (videoBytes) gfx::ReleaseVideoMemory(videoBytes);
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
  if (Level != 0 || !ppSurfaceLevel) return D3DERR_INVALIDCALL;
  // The reference is counted on the texture (see AddRef), so the caller must Release the surface
  // to let the texture go.
  level->AddRef();
  *ppSurfaceLevel = level;
  return D3D_OK;
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
  if (Level != 0) return D3DERR_INVALIDCALL;
  return level->GetDesc(pDesc);
}

HRESULT IDirect3DTexture9::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
  if (Level != 0) return D3DERR_INVALIDCALL;
  return level->LockRect(pLockedRect, pRect, Flags);
}

HRESULT IDirect3DTexture9::UnlockRect(UINT Level) {
  if (Level != 0) return D3DERR_INVALIDCALL;
  return level->UnlockRect();
}

DWORD IDirect3DTexture9::GetLevelCount() { return 1; }

// ---- Buffers ----

namespace {

// A size of zero means "to the end". For example, 100 bytes locked at offset 40 with size 0 gives
// 60 bytes. The bounds test subtracts instead of adding offset + size, so it cannot wrap.
HRESULT LockBytes(std::vector<uint8_t>& data, UINT offset, UINT size, void** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  if (size == 0) {
    if (offset > data.size()) return D3DERR_INVALIDCALL;
    size = static_cast<UINT>(data.size() - offset);
  }
  if (offset > data.size() || size > data.size() - offset) return D3DERR_INVALIDCALL;
  *pp = data.data() + offset;
  return D3D_OK;
}

}  // namespace

HRESULT IDirect3DVertexBuffer9::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD) {
  return LockBytes(data, OffsetToLock, SizeToLock, ppbData);
}

// The lock pointed straight into data, so there is nothing to write back.
HRESULT IDirect3DVertexBuffer9::Unlock() { return D3D_OK; }

HRESULT IDirect3DIndexBuffer9::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD) {
  return LockBytes(data, OffsetToLock, SizeToLock, ppbData);
}

HRESULT IDirect3DIndexBuffer9::Unlock() { return D3D_OK; }

// ---- Device ----

namespace {

// AddRef comes before Release so that storing the object already in the slot never drops its count
// to zero in between.
template <class T>
void Hold(T*& slot, T* obj) {
  if (obj) obj->AddRef();
  if (slot) slot->Release();
  slot = obj;
}

}  // namespace

IDirect3DDevice9::IDirect3DDevice9(const D3DPRESENT_PARAMETERS& pp, HWND focus) : pp_(pp), focus_(focus) {}

// The device's holdings are dropped first, then its own back-buffer reference. Leaving fullscreen
// uses the same window choice as CreateDevice.
IDirect3DDevice9::~IDirect3DDevice9() {
  Hold(renderTarget_, static_cast<IDirect3DSurface9*>(nullptr));
  for (IDirect3DTexture9*& t : textures_) Hold(t, static_cast<IDirect3DTexture9*>(nullptr));
  Hold(stream_, static_cast<IDirect3DVertexBuffer9*>(nullptr));
  Hold(indices_, static_cast<IDirect3DIndexBuffer9*>(nullptr));
  if (backBuffer_) backBuffer_->Release();
  if (!pp_.Windowed) gfx::CurrentPresenter().SetFullscreen(pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_, false);
}

bool IDirect3DDevice9::CreateBackBuffer() {
  // Any earlier back buffer loses the device's reference. Objects still holding it keep it alive.
  if (backBuffer_) backBuffer_->Release();
  backBuffer_ = new IDirect3DSurface9;
  backBuffer_->isBackBuffer = true;
  // Only the present flag makes the back buffer lockable. SetDialogBoxMode checks the same flag.
  backBuffer_->lockable = (pp_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  backBuffer_->desc = D3DSURFACE_DESC{pp_.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                      D3DMULTISAMPLE_NONE, 0, pp_.BackBufferWidth, pp_.BackBufferHeight};
  // Reused pages are requested because a back buffer is normally cleared or drawn whole before it
  // is shown. A false result from Allocate is passed on to CreateDevice and Reset.
  return backBuffer_->pixels.Allocate(gfx::FormatOf(pp_.BackBufferFormat), static_cast<int>(pp_.BackBufferWidth),
                                      static_cast<int>(pp_.BackBufferHeight), gfx::ByteBuffer::Pages::kReused);
}

// This restores the defaults a new or reset device starts with. Culling starts as
// counter-clockwise, and the render target goes back to the back buffer.
void IDirect3DDevice9::ResetStates() {
  raster_ = gfx::RasterState{};
  raster_.cullMode = D3DCULL_CCW;
  for (IDirect3DTexture9*& t : textures_) Hold(t, static_cast<IDirect3DTexture9*>(nullptr));
  Hold(stream_, static_cast<IDirect3DVertexBuffer9*>(nullptr));
  Hold(indices_, static_cast<IDirect3DIndexBuffer9*>(nullptr));
  streamOffset_ = streamStride_ = 0;
  fvf_ = 0;
  Hold(renderTarget_, backBuffer_);
  inScene_ = false;
}

// A lost device reports NOTRESET only after it has been marked resettable. Until then it reports
// LOST, and Reset refuses too.
HRESULT IDirect3DDevice9::TestCooperativeLevel() {
  if (!lost_) return D3D_OK;
  return resettable_ ? D3DERR_DEVICENOTRESET : D3DERR_DEVICELOST;
}

UINT IDirect3DDevice9::GetAvailableTextureMem() {
  // The free amount is capped at the largest UINT. For example, 6 GiB free is reported as
  // 4294967295.
  return static_cast<UINT>(std::min<int64_t>(gfx::VideoMemoryFree(), 0xFFFFFFFFu));
}

HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp || !BackBufferFormat(pp->BackBufferFormat)) return D3DERR_INVALIDCALL;
  if (lost_ && !resettable_) return D3DERR_DEVICELOST;
  // Everything the device holds is let go; the application must have released its own
  // references to video-memory resources and to the back buffer.
  Hold(renderTarget_, static_cast<IDirect3DSurface9*>(nullptr));
  for (IDirect3DTexture9*& t : textures_) Hold(t, static_cast<IDirect3DTexture9*>(nullptr));
  Hold(stream_, static_cast<IDirect3DVertexBuffer9*>(nullptr));
  Hold(indices_, static_cast<IDirect3DIndexBuffer9*>(nullptr));
  // With anything left over, the device stays lost but resettable and the back buffer is bound
  // again. The caller can release the rest and call Reset again.
  if (g_defaultPoolTextures.load() > 0 || (backBuffer_ && backBuffer_->RefCount() > 1)) {
    lost_ = true;
    resettable_ = true;
    Hold(renderTarget_, backBuffer_);
    return D3DERR_INVALIDCALL;
  }
  D3DPRESENT_PARAMETERS next = *pp;
  HWND window = next.hDeviceWindow ? next.hDeviceWindow : focus_;
  // A windowed reset with a zero width or height takes the window's client size, and at least 1.
  // For example, a minimised window with a 0x0 client area gets a 1x1 back buffer.
  if (next.Windowed && (next.BackBufferWidth == 0 || next.BackBufferHeight == 0)) {
    int w = 0, h = 0;
    gfx::CurrentPresenter().ClientSize(window, &w, &h);
    if (next.BackBufferWidth == 0) next.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
    if (next.BackBufferHeight == 0) next.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
  }
  if (next.BackBufferCount == 0) next.BackBufferCount = 1;
  pp_ = next;
  *pp = next;
  if (!CreateBackBuffer()) return D3DERR_INVALIDCALL;
  gfx::CurrentPresenter().SetFullscreen(window, !pp_.Windowed);
  ResetStates();
  lost_ = false;
  resettable_ = false;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::Present(const RECT*, const RECT*, HWND hDestWindowOverride, const void*) {
  if (lost_) return D3DERR_DEVICELOST;
  HWND window = hDestWindowOverride ? hDestWindowOverride : (pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_);
  gfx::Presenter& presenter = gfx::CurrentPresenter();
  const bool vsync = pp_.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
  // The back buffer is shown, not the current render target. Vsync applies unless the interval is
  // IMMEDIATE.
  presenter.ShowFrame(window, backBuffer_->pixels, nullptr, vsync);
  if (vsync) presenter.WaitVerticalBlank();
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE,
                                        IDirect3DSurface9** ppBackBuffer) {
  if (iSwapChain != 0 || iBackBuffer != 0 || !ppBackBuffer || !backBuffer_) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *ppBackBuffer = backBuffer_;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetDialogBoxMode(BOOL) {
  // This succeeds only for a device whose back buffer was made lockable.
  return (pp_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                        D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE*) {
  if (!ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  // Only 0 or 1 levels are accepted; each texture holds exactly one surface.
  if (!gfx::DeviceTakesSize(Width, Height) || Levels > 1) {
    return D3DERR_INVALIDCALL;
  }
  const gfx::PixelFormat pf = gfx::FormatOf(Format);
  if (pf == gfx::PixelFormat::kUnknown) return D3DERR_INVALIDCALL;
  const bool rt = (Usage & D3DUSAGE_RENDERTARGET) != 0, dynamic = (Usage & D3DUSAGE_DYNAMIC) != 0;
  if (Pool != D3DPOOL_DEFAULT && Pool != D3DPOOL_MANAGED && Pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // A render target must be in the default pool, and a dynamic texture cannot be managed.
  if ((rt && Pool != D3DPOOL_DEFAULT) || (dynamic && Pool == D3DPOOL_MANAGED)) return D3DERR_INVALIDCALL;
  int64_t video = 0;
  if (Pool == D3DPOOL_DEFAULT) {
    // The video bytes are width times height times bytes per pixel. For example, 256x256 in
    // A8R8G8B8 is 262144 bytes.
    video = int64_t{Width} * Height * gfx::BytesPerPixel(pf);
    if (!gfx::ReserveVideoMemory(video)) return D3DERR_OUTOFVIDEOMEMORY;
  }
  IDirect3DTexture9* tex = new IDirect3DTexture9;
  // This is set before anything can fail, so the Release below returns the reservation through the
  // destructor.
  tex->videoBytes = video;
  IDirect3DSurface9* s = new IDirect3DSurface9;
  s->container = tex;
  s->desc = D3DSURFACE_DESC{Format, D3DRTYPE_SURFACE, Usage, Pool, D3DMULTISAMPLE_NONE, 0, Width, Height};
  // A default-pool surface can be locked only when it is dynamic. Other pools can always be
  // locked.
  s->lockable = Pool != D3DPOOL_DEFAULT || dynamic;
  tex->level = s;
  // The count is increased before allocating because a failed Allocate leads to tex->Release, and
  // the destructor decreases it again.
  if (Pool == D3DPOOL_DEFAULT) ++g_defaultPoolTextures;
  if (!s->pixels.Allocate(pf, static_cast<int>(Width), static_cast<int>(Height))) {
    tex->Release();
    return E_OUTOFMEMORY;
  }
  *ppTexture = tex;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT Length, DWORD, DWORD FVF, D3DPOOL, IDirect3DVertexBuffer9** ppVB,
                                             HANDLE*) {
  if (!ppVB) return D3DERR_INVALIDCALL;
  *ppVB = nullptr;
  if (Length == 0 || Length > kMaxBufferBytes) return D3DERR_INVALIDCALL;
  IDirect3DVertexBuffer9* vb = new IDirect3DVertexBuffer9;
  // The buffer starts zero-filled, and its length stays fixed for the buffer's life.
  vb->data.assign(Length, 0);
  vb->fvf = FVF;
  *ppVB = vb;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT Length, DWORD, D3DFORMAT Format, D3DPOOL,
                                            IDirect3DIndexBuffer9** ppIB, HANDLE*) {
  if (!ppIB) return D3DERR_INVALIDCALL;
  *ppIB = nullptr;
  if (Length == 0 || Length > kMaxBufferBytes || (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  IDirect3DIndexBuffer9* ib = new IDirect3DIndexBuffer9;
  ib->data.assign(Length, 0);
  ib->format = Format;
  *ppIB = ib;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                      IDirect3DSurface9** ppSurface, HANDLE*) {
  if (!ppSurface) return D3DERR_INVALIDCALL;
  *ppSurface = nullptr;
  const gfx::PixelFormat pf = gfx::FormatOf(Format);
  // Only system-memory offscreen surfaces are made, and they are always lockable.
  if (Pool != D3DPOOL_SYSTEMMEM || pf == gfx::PixelFormat::kUnknown || Width == 0 || Height == 0) {
    return D3DERR_INVALIDCALL;
  }
  IDirect3DSurface9* s = new IDirect3DSurface9;
  s->desc = D3DSURFACE_DESC{Format, D3DRTYPE_SURFACE, 0, Pool, D3DMULTISAMPLE_NONE, 0, Width, Height};
  s->lockable = true;
  if (!s->pixels.Allocate(pf, static_cast<int>(Width), static_cast<int>(Height))) {
    s->Release();
    return E_OUTOFMEMORY;
  }
  *ppSurface = s;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                                        const POINT* destPoint) {
  // A copy goes only from a system-memory surface to a default-pool surface of the same format.
  if (!src || !dst || src->desc.Pool != D3DPOOL_SYSTEMMEM || dst->desc.Pool != D3DPOOL_DEFAULT ||
      src->desc.Format != dst->desc.Format) {
    return D3DERR_INVALIDCALL;
  }
  RECT r{0, 0, src->pixels.width, src->pixels.height};
  if (srcRect) {
    if (!InsideRect(*srcRect, src->pixels.width, src->pixels.height)) return D3DERR_INVALIDCALL;
    r = *srcRect;
  }
  const LONG dx = destPoint ? destPoint->x : 0, dy = destPoint ? destPoint->y : 0;
  // The destination has the source rectangle's size, placed at destPoint. For example, source {10,
  // 20, 60, 40} at (5, 5) gives {5, 5, 55, 25}.
  const RECT d{dx, dy, dx + (r.right - r.left), dy + (r.bottom - r.top)};
  if (!InsideRect(d, dst->pixels.width, dst->pixels.height)) return D3DERR_INVALIDCALL;
  if (src->viewOf == dst) {
    // The system surface shows this very target: written back onto the same place, its pixels
    // are already there; elsewhere, the rectangle is taken out first.
    if (d.left == r.left && d.top == r.top) return D3D_OK;
    // A locked source cannot be unlinked, because StopShowing would change what its lock pointer
    // shows.
    if (src->locks > 0) return D3DERR_INVALIDCALL;
    src->StopShowing(true);
  }
  gfx::CopyRect(dst->pixels, static_cast<int>(d.left), static_cast<int>(d.top), src->Shown(), static_cast<int>(r.left),
                static_cast<int>(r.top), static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
  return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* rt, IDirect3DSurface9* dst) {
  // The destination must be in system memory and match the target in format and size.
  if (!RenderTargetSurface(rt) || !dst || dst->desc.Pool != D3DPOOL_SYSTEMMEM || rt->desc.Format != dst->desc.Format ||
      rt->pixels.width != dst->pixels.width || rt->pixels.height != dst->pixels.height) {
    return D3DERR_INVALIDCALL;
  }
  // Returning D3D_OK here skips the relink.
  if (dst->viewOf == rt) return D3D_OK;  // it shows the target's pixels already
  // A locked surface, or one with a DC out, keeps the memory its user holds.
  if (dst->locks > 0 || dst->dc) return D3DERR_INVALIDCALL;
  // An earlier link to another target is dropped without copying, and dst then shows rt. Its
  // pixels are copied later, when StopShowing(true) runs in GetDC or UpdateSurface, or when rt is
  // destroyed.
  dst->StopShowing(false);
  dst->viewOf = rt;
  rt->viewers.push_back(dst);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) {
  if (RenderTargetIndex != 0 || !RenderTargetSurface(pRenderTarget)) return D3DERR_INVALIDCALL;
  // Only a back buffer or a render-target surface is accepted. The device holds a reference until
  // the target is replaced or reset.
  Hold(renderTarget_, pRenderTarget);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float, DWORD) {
  if (Count > 0 && !pRects) return D3DERR_INVALIDCALL;
  // Nothing is drawn while the device is lost, or when the target bit is absent. Depth and stencil
  // flags have nothing to clear.
  if (lost_ || !(Flags & D3DCLEAR_TARGET) || !renderTarget_) return D3D_OK;
  gfx::PixelBuffer& t = renderTarget_->pixels;
  const uint32_t value = gfx::NarrowFromArgb(t.format, Color);
  if (Count == 0) {
    // Every byte is written: a target still on fresh pages (a new one) moves to a block whose
    // pages are in place, which costs no page faults, unless something holds its address (a
    // lock, a DC, a surface showing it).
    const IDirect3DSurface9& rt = *renderTarget_;
    // Renew leaves the bytes unspecified, so it is used only when Fill will write all of them. A
    // pitch wider than a row would leave padding bytes unwritten.
    if (rt.locks == 0 && !rt.dc && rt.viewers.empty() && t.pitch == t.width * gfx::BytesPerPixel(t.format)) {
      t.bits.Renew();
    }
    t.Fill(0, 0, t.width, t.height, value);
    return D3D_OK;
  }
  for (DWORD i = 0; i < Count; ++i) {
    const D3DRECT& r = pRects[i];
    // Each rectangle is clamped to the target. For example, x1 = -10 and x2 = 50 on a target 40
    // wide become 0 and 40.
    const auto clampX = [&](LONG v) { return static_cast<int>(std::clamp<LONG>(v, 0, t.width)); };
    const auto clampY = [&](LONG v) { return static_cast<int>(std::clamp<LONG>(v, 0, t.height)); };
    t.Fill(clampX(r.x1), clampY(r.y1), clampX(r.x2), clampY(r.y2), value);
  }
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
  switch (State) {
    case D3DRS_CULLMODE:
      raster_.cullMode = static_cast<int>(Value);
      break;
    case D3DRS_ALPHABLENDENABLE:
      raster_.blend = Value != 0;
      break;
    case D3DRS_SRCBLEND:
      raster_.srcBlend = static_cast<int>(Value);
      break;
    case D3DRS_DESTBLEND:
      raster_.destBlend = static_cast<int>(Value);
      break;
    case D3DRS_TEXTUREFACTOR:
      raster_.textureFactor = Value;
      break;
    // Other states are accepted and ignored, so callers setting them still get D3D_OK.
    default:  // depth, lighting and material states have no effect on pre-transformed vertices
      break;
  }
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTexture(DWORD Stage, IDirect3DTexture9* pTexture) {
  if (Stage >= 8) return D3DERR_INVALIDCALL;
  // System-memory textures cannot be bound; only default and managed textures are drawn from.
  if (pTexture && pTexture->level->desc.Pool == D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  Hold(textures_[Stage], pTexture);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
  if (Stage >= 8) return D3DERR_INVALIDCALL;
  // Later stages still hold a texture reference when one is set, but no stage state is stored for
  // them.
  if (Stage != 0) return D3D_OK;  // only stage 0 is used; the later stages stay off
  const int v = static_cast<int>(Value);
  switch (Type) {
    case D3DTSS_COLOROP:
      raster_.colorOp = v;
      break;
    case D3DTSS_COLORARG1:
      raster_.colorArg1 = v;
      break;
    case D3DTSS_COLORARG2:
      raster_.colorArg2 = v;
      break;
    case D3DTSS_ALPHAOP:
      raster_.alphaOp = v;
      break;
    case D3DTSS_ALPHAARG1:
      raster_.alphaArg1 = v;
      break;
    case D3DTSS_ALPHAARG2:
      raster_.alphaArg2 = v;
      break;
    default:
      break;
  }
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE, DWORD) {
  // Sampling is always by point with wrapping (raster.h).
  return Sampler < 8 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                          UINT Stride) {
  if (StreamNumber != 0) return D3DERR_INVALIDCALL;
  // The offset and stride are checked only when drawing, where the stride must be kVertexStride.
  Hold(stream_, pStreamData);
  streamOffset_ = OffsetInBytes;
  streamStride_ = Stride;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* pIndexData) {
  Hold(indices_, pIndexData);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD FVF) {
  fvf_ = FVF;
  return D3D_OK;
}

HRESULT IDirect3DDevice9::Draw(const std::vector<gfx::Vertex>& strip, int primCount) {
  // Only the stage-0 texture is read; other stages are never drawn from.
  const gfx::PixelBuffer* tex = textures_[0] ? &textures_[0]->level->pixels : nullptr;
  return DrawWithStates(tex, raster_, strip.data(), primCount);
}

HRESULT IDirect3DDevice9::DrawWithStates(const gfx::PixelBuffer* texture, const gfx::RasterState& st,
                                         const gfx::Vertex* v, int primCount) {
  if (!inScene_ || !renderTarget_) return D3DERR_INVALIDCALL;
  // After the scene and target checks, a lost device reports success without drawing.
  if (lost_) return D3D_OK;
  gfx::DrawTriangleStrip(renderTarget_->pixels, texture, st, v, primCount, shadePath_);
  return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) {
  if (PrimitiveType != D3DPT_TRIANGLESTRIP || !stream_ || fvf_ != kFvf || streamStride_ != kVertexStride ||
      PrimitiveCount == 0 || !inScene_) {
    return D3DERR_INVALIDCALL;
  }
  // A strip of n triangles needs n + 2 vertices. For example, 2 triangles need 4 vertices, which
  // is 112 bytes from streamOffset_ + StartVertex * 28. The 64-bit arithmetic keeps the bounds
  // test from wrapping.
  const uint64_t count = uint64_t{PrimitiveCount} + 2;
  const uint64_t first = uint64_t{streamOffset_} + uint64_t{StartVertex} * kVertexStride;
  if (first + count * kVertexStride > stream_->data.size()) return D3DERR_INVALIDCALL;
  strip_.resize(count);
  std::memcpy(strip_.data(), stream_->data.data() + first, count * kVertexStride);
  return Draw(strip_, static_cast<int>(PrimitiveCount));
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT,
                                               UINT, UINT startIndex, UINT primCount) {
  if (PrimitiveType != D3DPT_TRIANGLESTRIP || !stream_ || !indices_ || fvf_ != kFvf ||
      streamStride_ != kVertexStride || primCount == 0 || !inScene_) {
    return D3DERR_INVALIDCALL;
  }
  const uint64_t count = uint64_t{primCount} + 2;
  const uint64_t indexSize = indices_->format == D3DFMT_INDEX32 ? 4 : 2;
  // The index range is checked before reading. For example, 16-bit indices starting at 3 for 4
  // vertices need (3 + 4) * 2 = 14 bytes.
  if ((uint64_t{startIndex} + count) * indexSize > indices_->data.size()) return D3DERR_INVALIDCALL;
  // This is the number of whole vertices after the stream offset, and 0 when the offset is past
  // the end.
  const uint64_t available =
      stream_->data.size() > streamOffset_ ? (stream_->data.size() - streamOffset_) / kVertexStride : 0;
  strip_.resize(count);
  const uint8_t* const index = indices_->data.data() + startIndex * indexSize;
  const uint8_t* const vertices = stream_->data.data() + streamOffset_;
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    if (indexSize == 2) {
      uint16_t v;
      // The copy reads the index without relying on the alignment of the buffer's bytes.
      std::memcpy(&v, index + 2 * i, 2);
      at = v;
    } else {
      std::memcpy(&at, index + 4 * i, 4);
    }
    const int64_t vertex = int64_t{BaseVertexIndex} + at;
    // A bad index fails the whole call before anything is drawn, though strip_ may already have
    // been partly overwritten.
    if (vertex < 0 || static_cast<uint64_t>(vertex) >= available) return D3DERR_INVALIDCALL;
    std::memcpy(&strip_[i], vertices + static_cast<uint64_t>(vertex) * kVertexStride, kVertexStride);
  }
  return Draw(strip_, static_cast<int>(primCount));
}

// Marks the device lost but not resettable, so TestCooperativeLevel reports LOST and Reset
// refuses.
void IDirect3DDevice9::LoseForTest() {
  lost_ = true;
  resettable_ = false;
}

void IDirect3DDevice9::SetResettableForTest(bool resettable) { resettable_ = resettable; }

// ---- Direct3D object ----

UINT IDirect3D9::GetAdapterCount() { return 1; }

HRESULT IDirect3D9::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
  if (Adapter != 0 || !pMode) return D3DERR_INVALIDCALL;
  const gfx::DisplayMode m = gfx::CurrentPresenter().DesktopMode();
  pMode->Width = static_cast<UINT>(m.width);
  pMode->Height = static_cast<UINT>(m.height);
  pMode->RefreshRate = static_cast<UINT>(m.refreshRate);
  // Any desktop depth other than 16 bits is reported as X8R8G8B8.
  pMode->Format = m.bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
  return D3D_OK;
}

HRESULT IDirect3D9::GetAdapterIdentifier(UINT Adapter, DWORD, D3DADAPTER_IDENTIFIER9* pIdentifier) {
  if (Adapter != 0 || !pIdentifier) return D3DERR_INVALIDCALL;
  *pIdentifier = D3DADAPTER_IDENTIFIER9{};
  // The device identifies itself as a software adapter. The structure is zeroed first, so the IDs
  // and the GUID are zero.
  std::strcpy(pIdentifier->Driver, "software");
  std::strcpy(pIdentifier->Description, "Software graphics device");
  std::strcpy(pIdentifier->DeviceName, "display");
  return D3D_OK;
}

HRESULT IDirect3D9::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) {
  if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL || !pCaps) return D3DERR_INVALIDCALL;
  *pCaps = D3DCAPS9{};
  pCaps->DeviceType = D3DDEVTYPE_HAL;
  pCaps->Caps2 = D3DCAPS2_DYNAMICTEXTURES;
  pCaps->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  // Immediate presentation and presentation once per vertical blank (the interval value 1) are
  // reported, matching the two cases Present handles.
  pCaps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | 1u;
  pCaps->TextureCaps = 0;
  pCaps->MaxTextureWidth = kMaxTextureSide;
  pCaps->MaxTextureHeight = kMaxTextureSide;
  // One blend stage and one texture, matching the stage-0-only drawing.
  pCaps->MaxTextureBlendStages = 1;
  pCaps->MaxSimultaneousTextures = 1;
  return D3D_OK;
}

HRESULT IDirect3D9::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT, DWORD Usage,
                                      D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) {
  if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  if (RType != D3DRTYPE_SURFACE && RType != D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
  if (gfx::FormatOf(CheckFormat) == gfx::PixelFormat::kUnknown) return D3DERR_NOTAVAILABLE;
  // Any usage bit other than render target and dynamic makes the format unavailable.
  return (Usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)) ? D3DERR_NOTAVAILABLE : D3D_OK;
}

HRESULT IDirect3D9::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD,
                                 D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** ppDevice) {
  if (!ppDevice) return D3DERR_INVALIDCALL;
  *ppDevice = nullptr;
  if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL || !pp) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS p = *pp;
  // A windowed device may leave the format unknown, and gets X8R8G8B8.
  if (p.Windowed && p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (!BackBufferFormat(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
  HWND window = p.hDeviceWindow ? p.hDeviceWindow : hFocusWindow;
  if (p.Windowed) {
    int w = 0, h = 0;
    gfx::CurrentPresenter().ClientSize(window, &w, &h);
    if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(std::max(w, 1));
    if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(std::max(h, 1));
  } else if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  // The device keeps hFocusWindow as its fallback for Present and Reset when the parameters name
  // no device window.
  IDirect3DDevice9* dev = new IDirect3DDevice9(p, hFocusWindow);
  // If the back buffer cannot be allocated, the new device is released again, so no device is
  // returned.
  if (!dev->CreateBackBuffer()) {
    dev->Release();
    return D3DERR_INVALIDCALL;
  }
  dev->ResetStates();
  if (!p.Windowed) gfx::CurrentPresenter().SetFullscreen(window, true);
  *pp = p;
  *ppDevice = dev;
  return D3D_OK;
}

// Any other SDK version gets null, and no object is created.
IDirect3D9* Direct3DCreate9(UINT SDKVersion) { return SDKVersion == D3D_SDK_VERSION ? new IDirect3D9 : nullptr; }
