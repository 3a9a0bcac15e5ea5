/*
 * Makes off-screen drawing surfaces, either as Direct3D textures when a texture context (lpDTCon)
 * exists or as DirectDraw plain surfaces otherwise, each empty or filled from a bitmap file.
 * DDCreateSurface and DDCreateSurfaceFromFile pick the backend. A first Direct3D creation also
 * fills the record's heap-held part and adds it to the restore list, and a call with bRecreate set
 * later rebuilds the texture from that kept state. The list helpers keep a surface container and
 * its creation entries side by side at the same positions. cSurfaceLock gives pixel access to a
 * locked surface, and for a render target it reads through a system-memory copy.
 */
#include "draw/surface.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/log.h"
#include "core/shell_link.h"
#include "draw/blit.h"
#include "draw/context.h"
#include "draw/fill.h"
#include "draw/loaded_bitmap.h"
#include "draw/palette.h"
#include "draw/surface_ops.h"
#include "platform/bmp.h"
#include "platform/d3dx9.h"
#include "platform/file.h"
#include "platform/message.h"

namespace {

// The file name that marks an empty surface: the empty Direct3D creation records it, and
// DDLoadSystemBitmaps compares table entries against it to choose an empty creation over a file
// load.
constexpr char kEmptyFile[] = "E";

// Copies with truncation to MAX_PATH - 1 characters and always terminates; a null source gives an
// empty name.
void CopyName(char (&dst)[MAX_PATH], const char* src) { std::snprintf(dst, sizeof dst, "%s", src ? src : ""); }

// Returns the smallest power of two not below v; zero, negative values and powers of two come back
// unchanged. Example: for 100, high climbs to 64 (the next step, 128, would exceed 50), and 128 is
// returned.
int RoundUpPow2(int v) {
  // v & (v - 1) clears the lowest set bit, so it is zero exactly for powers of two.
  if (v <= 0 || (v & (v - 1)) == 0) return v;
  // Comparing against v / 2 instead of doubling first keeps high from overflowing for large v.
  int high = 1;
  while (high <= v / 2) high <<= 1;
  return high * 2;
}

// A texture that cannot be made even in system memory ends the run as a failure: the line names
// the picture's file (lpszFile), or the size of an empty texture; the box is the message the
// program set for it (none when it set none).
void TextureErrorExit(const char* lpszFile, int nWidth, int nHeight) {
  char line[MAX_PATH + 96];
  if (lpszFile) {
    std::snprintf(line, sizeof line, "the picture %s cannot be made into a texture, not even in system memory", lpszFile);
  } else {
    std::snprintf(line, sizeof line, "a texture of %d x %d cannot be made, not even in system memory", nWidth, nHeight);
  }
  if (lpDTCon && !lpDTCon->strTextureErrMsg.empty()) {
    ReportFatal(line, "%s", lpDTCon->strTextureErrMsg.c_str());
  } else {
    ReportFatalLine(line);
  }
}

// The record joins the restore list by its heap-held part, with what a reset needs to make
// the texture again.
void JoinRestoreList(DDSURFACEDATA* lpSD) {
  DTDATA* dt = lpSD->lpDT;
  CopyName(dt->szFileName, lpSD->szFileName);
  dt->nWidth = lpSD->nWidth;
  dt->nHeight = lpSD->nHeight;
  dt->nMemory = lpSD->nMemory;
  dt->nMirrorWidth = lpSD->nMirrorWidth;
  dt->nMirrorHeight = lpSD->nMirrorHeight;
  // Both creation paths call this only when bRecreate is zero, so a re-creation does not add the
  // record to the list a second time.
  g_RestoreList.push_back(dt);
}

// The first creation step of both Direct3D creations: label, file name, memory type, index
// and the quad's vertex buffer.
bool StartD3DRecord(DDSURFACEDATA* lpSD, const char* label, const char* file, int bTransmit, DWORD dwMemoryType,
                    int bNoTexture, HRESULT* lpResult) {
  DTDATA* dt = lpSD->lpDT;
  CopyName(lpSD->szName, label);
  CopyName(lpSD->szFileName, file);
  dt->dwMemoryType = dwMemoryType;
  dt->lpSurface = nullptr;
  dt->lpSystemSurface = nullptr;
  dt->lpExtra = nullptr;
  dt->lpTexture = nullptr;
  // Only the value 1 turns transparency on; any other nonzero value is stored as 0.
  dt->bTransmit = bTransmit == 1 ? 1 : 0;
  // A record without a texture gets no index and no vertex buffer, and *lpResult is left as it
  // was.
  if (bNoTexture) return true;
  // Indexes come from a running count in the context, post-incremented, so the first textured
  // record gets 0.
  dt->nIndex = lpDTCon->nTextureCount++;
  *lpResult = lpDevice->CreateVertexBuffer(DD_QUAD_BYTES, D3DUSAGE_WRITEONLY, DD_VERTEX_FVF, D3DPOOL_MANAGED, &dt->lpVB,
                                           nullptr);
  return SUCCEEDED(*lpResult);
}

// Level 0 of the texture and its description. A record re-created after a reset may still
// hold its level surface.
bool TakeLevel(DTDATA* dt, HRESULT* lpResult) {
  // Drops the reference to an earlier level surface before taking the new one, so that reference
  // is not held twice.
  if (dt->lpSurface) {
    dt->lpSurface->Release();
    dt->lpSurface = nullptr;
  }
  *lpResult = dt->lpTexture->GetSurfaceLevel(0, &dt->lpSurface);
  if (FAILED(*lpResult)) return false;
  // The level description holds the texture's actual size and format, which the callers store as
  // nTexWidth and nTexHeight and use for the system-memory copy.
  dt->lpTexture->GetLevelDesc(0, &dt->d3dDesc);
  return true;
}

// Makes an empty texture of at least nWidth x nHeight. It first tries a video-memory render target
// and moves to a system-memory dynamic texture only when video memory runs out. It then takes
// level 0, clears the texture and, on a first creation, joins the restore list. With bRecreate
// set, the record's names, flags and index are kept, and the existing system-memory copy is
// reused.
bool CreateSurfaceD3D(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int bTransmit, int nMemory, DWORD dwMemoryType,
                      int bNoTexture, int bRecreate) {
  DDAllocSurfaceObject(lpSD);
  DTDATA* dt = lpSD->lpDT;
  // dt exists only when DDAllocSurfaceObject ran with g_bUseD3D set, so a mismatch between
  // g_bUseD3D and lpDTCon makes creation fail here.
  if (!dt || !lpDevice) return false;
  HRESULT hr = D3D_OK;
  if (!bRecreate && !StartD3DRecord(lpSD, "OffScreen", kEmptyFile, bTransmit, dwMemoryType, bNoTexture, &hr)) {
    ReportErrorLog("CreateVertexBuffer Err");
    return false;
  }
  // A surface without a texture only records its size, with the texture size equal to the
  // requested size.
  if (bNoTexture) {
    lpSD->nWidth = lpSD->nTexWidth = nWidth;
    lpSD->nHeight = lpSD->nTexHeight = nHeight;
    lpSD->nMemory = nMemory;
    return true;
  }
  int tw = nWidth, th = nHeight;
  // Example: 100 x 60 with bPow2 becomes 128 x 64, and with bSquareOnly as well, 128 x 128.
  DDRoundTextureSize(&tw, &th);
  // The check only logs; creation goes on at the rounded size.
  if (!DDCheckTextureSize(tw, th)) ReportErrorLog("上記の理由でテクスチャの描画が失敗する可能性があります。(空)");
  // An empty surface is always made as a render target, so this type is turned into the
  // render-target type without a log line.
  if (dt->dwMemoryType == DTMEMORYTYPE_VIDEO_NORT) dt->dwMemoryType = DTMEMORYTYPE_VIDEO_RT;
  // Saved after the mapping, so a failed re-creation restores the render-target type, not the one
  // first asked for.
  const DWORD askedType = dt->dwMemoryType;
  if (dt->dwMemoryType == DTMEMORYTYPE_VIDEO_RT) {
    dt->bRenderTarget = 1;
    hr = D3DXCreateTexture(lpDevice, static_cast<UINT>(tw), static_cast<UINT>(th), 1, D3DUSAGE_RENDERTARGET,
                           lpDTCon->fmtTexture, D3DPOOL_DEFAULT, &dt->lpTexture);
    // Only running out of video memory falls back to system memory; any other failure returns at
    // once.
    if (hr == D3DERR_OUTOFVIDEOMEMORY) {
      ReportErrorLog("VRAM不足のためシステムメモリにテクスチャを作成します。(空)");
      dt->dwMemoryType = DTMEMORYTYPE_SYSTEM;
    } else if (FAILED(hr)) {
      return false;
    }
  }
  // A re-creation does not build a system-memory texture again; it goes on with whatever texture
  // the record still holds.
  if (dt->dwMemoryType == DTMEMORYTYPE_SYSTEM && !bRecreate) {
    dt->bRenderTarget = 0;
    hr = D3DXCreateTexture(lpDevice, static_cast<UINT>(tw), static_cast<UINT>(th), 1, D3DUSAGE_DYNAMIC,
                           lpDTCon->fmtTexture, D3DPOOL_SYSTEMMEM, &dt->lpTexture);
    if (FAILED(hr)) {
      ReportErrorLog("D3DXCreateTexture Err hr = %x", static_cast<unsigned>(hr));
      TextureErrorExit(nullptr, nWidth, nHeight);
      return false;
    }
  }
  // This also catches a first creation whose only attempt failed without a texture.
  if (!dt->lpTexture) {
    // A re-creation that ran out of video memory has no texture to take the level from. The
    // surface keeps the memory type it was made with, so that a later reset tries again.
    dt->dwMemoryType = askedType;
    dt->bRenderTarget = 0;
    ReportErrorLog("D3DXCreateTexture Err hr = %x", static_cast<unsigned>(hr));
    return false;
  }
  if (!TakeLevel(dt, &hr)) {
    ReportErrorLog("GetSurfaceLevel Err hr = %x", static_cast<unsigned>(hr));
    return false;
  }
  // A render target gets a system-memory plain surface of the same size and format. cSurfaceLock
  // copies the target into it for reading and pushes it back after writing. It is made only once
  // and kept across re-creations.
  if (dt->dwMemoryType == DTMEMORYTYPE_VIDEO_RT && !bRecreate) {
    hr = lpDevice->CreateOffscreenPlainSurface(dt->d3dDesc.Width, dt->d3dDesc.Height, dt->d3dDesc.Format,
                                               D3DPOOL_SYSTEMMEM, &dt->lpSystemSurface, nullptr);
    if (FAILED(hr)) {
      ReportErrorLog("CreateOffscreenPlainSurface Err hr = %x", static_cast<unsigned>(hr));
      TextureErrorExit(nullptr, nWidth, nHeight);
      return false;
    }
  }
  lpSD->nWidth = nWidth;
  lpSD->nHeight = nHeight;
  lpSD->nTexWidth = static_cast<int>(dt->d3dDesc.Width);
  lpSD->nTexHeight = static_cast<int>(dt->d3dDesc.Height);
  // A new render target starts in the opaque transparent colour.
  if (DDSetRenderTarget(0, lpSD)) {
    lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, lpDTCon->dwTransmitARGB, 1.0f, 0);
    // Puts the default target back. When DDSetRenderTarget refuses the surface, the texture stays
    // uncleared.
    DDSetRenderTarget(0, lpDTCon->lpDefaultTargetSD);
  }
  // Only a first creation sets nMemory and joins the restore list; a re-creation keeps the values
  // stored before.
  if (!bRecreate) {
    lpSD->nMemory = nMemory;
    JoinRestoreList(lpSD);
  }
  return true;
}

// Makes a DirectDraw off-screen plain surface. nMemory 1 asks for system memory at once, and 0
// tries video memory and then system memory. Any nonzero value gets no fallback. The surface is
// then keyed when asked and filled with 0.
bool CreateSurfaceDD(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int bTransmit, int nMemory) {
  DDAllocSurfaceObject(lpSD);
  DDSURFOBJ* obj = lpSD->lpDDObj;
  if (!obj || !lpDD) return false;
  DDSURFACEDESC2 desc{};
  desc.dwSize = 124;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = static_cast<DWORD>(nWidth);
  desc.dwHeight = static_cast<DWORD>(nHeight);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (nMemory == 1 ? DDSCAPS_SYSTEMMEMORY : 0);
  if (FAILED(lpDD->CreateSurface(&desc, &obj->lpSurface, nullptr))) {
    // A request that already wanted system memory, or any other nonzero nMemory, fails without a
    // second try.
    if (nMemory != 0) {
      ReportErrorLog("CreateSurface System Err");
      return false;
    }
    desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    if (FAILED(lpDD->CreateSurface(&desc, &obj->lpSurface, nullptr))) {
      ReportErrorLog("CreateSurface Video -> System Err");
      return false;
    }
    // Records the fallback, so the surface's nMemory tells where it really lives.
    nMemory = 1;
  }
  if (bTransmit == 1) {
    // The key's low and high values are the same, so exactly one colour is transparent.
    DDCOLORKEY key{DDColorKey, DDColorKey};
    // A failed key is only logged; the surface is still returned as made.
    if (FAILED(obj->lpSurface->SetColorKey(DDCKEY_SRCBLT, &key))) ReportErrorLog("SetColorKey Err");
  }
  // An empty surface has no file: a restore must not reload a file of the record's past.
  lpSD->szFileName[0] = '\0';
  // The size is known before the fill, which is cut to it.
  lpSD->nWidth = lpSD->nTexWidth = nWidth;
  lpSD->nHeight = lpSD->nTexHeight = nHeight;
  lpSD->nMemory = nMemory;
  DDFillRect(lpSD, 0, 0, nWidth, nHeight, 0);
  return true;
}

// Makes a texture from a bitmap file and returns a DDCREATE_ code, or the failing HRESULT when
// texture creation or the level fails. A managed texture is tried first, with a move to a
// system-memory dynamic texture when video memory runs out. A mirrored sheet is then filled from a
// second, unmirrored load of the same file. As with empty surfaces, bRecreate keeps the record's
// names and index and skips the restore list.
int CreateSurfaceFromFileD3D(DDSURFACEDATA* lpSD, const char* szFile, int bTransmit, int nBpp, int nMemory,
                             DWORD dwMemoryType, int bNoTexture, int bPalIndexMap, int nMirrorWidth, int nMirrorHeight,
                             int bRecreate) {
  DDAllocSurfaceObject(lpSD);
  DTDATA* dt = lpSD->lpDT;
  if (!dt || !lpDevice) return DDCREATE_SURFACE_ERR;
  HRESULT hr = D3D_OK;
  if (!bRecreate && !StartD3DRecord(lpSD, "OffScreenFromFile", szFile, bTransmit, dwMemoryType, bNoTexture, &hr)) {
    ReportErrorLog("CreateVertexBuffer Err %x", static_cast<unsigned>(hr));
    return DDCREATE_SURFACE_ERR;
  }
  // The picture is read once, for its size and for the texture. A name that does not fit in
  // MAX_PATH bytes is not loaded.
  std::shared_ptr<const gfx::Dib> picture;
  if (szFile && std::strlen(szFile) < MAX_PATH) picture = gfx::LoadBmpFileShared(szFile);
  if (!picture) {
    // A null or empty name fails silently; any other name is logged.
    if (szFile && *szFile) ReportErrorLog("LoadImage Err %s", szFile);
    return DDCREATE_LOADIMAGE_ERR;
  }
  const int bw = picture->width, bh = picture->height;
  // Without a texture only the picture's size is kept; mirror sizes and memory are set further
  // down for every path.
  if (bNoTexture) {
    lpSD->nWidth = lpSD->nTexWidth = bw;
    lpSD->nHeight = lpSD->nTexHeight = bh;
  } else {
    int tw = bw, th = bh;
    DDRoundTextureSize(&tw, &th);
    if (!DDCheckTextureSize(tw, th)) ReportErrorLog("上記の理由でテクスチャの描画が失敗する可能性があります。(%s)", szFile);
    // The key is applied whatever bTransmit says: every file pixel of the transparent colour
    // becomes transparent black.
    const RGBTRIPLE& k = nBpp == 16 ? lpDTCon->rgbTransmitBmp : lpDTCon->rgbTransmit;
    // Packs the key as opaque ARGB: for red 255, green 0 and blue 255 the key is 0xFFFF00FF.
    const D3DCOLOR key =
        0xFF000000u | static_cast<DWORD>(k.rgbtRed) << 16 | static_cast<DWORD>(k.rgbtGreen) << 8 | k.rgbtBlue;
    // A file texture cannot be this type, so it is logged and made as the video render-target
    // type.
    if (dt->dwMemoryType == DTMEMORYTYPE_VIDEO_NORT) {
      ErrorLog("DDCreateSurfaceFromFile Err DTMEMORYTYPE_VIDEO_NORTの指定は未対応です。DTMEMORYTYPE_VIDEO_RTでテクスチャを作成します。");
      dt->dwMemoryType = DTMEMORYTYPE_VIDEO_RT;
    }
    // Despite the type's name, the file texture is not a render target: it goes into the managed
    // pool with no usage flags.
    if (dt->dwMemoryType == DTMEMORYTYPE_VIDEO_RT) {
      dt->bRenderTarget = 0;
      hr = D3DXCreateTextureFromDib(lpDevice, *picture, static_cast<UINT>(tw), static_cast<UINT>(th), 0,
                                    lpDTCon->fmtTexture, D3DPOOL_MANAGED, key, &dt->lpTexture);
      if (hr == D3DERR_OUTOFVIDEOMEMORY) {
        ReportErrorLog("VRAM不足のためシステムメモリにテクスチャを作成します。(%s)", szFile);
        dt->dwMemoryType = DTMEMORYTYPE_SYSTEM;
      } else if (FAILED(hr)) {
        ReportErrorLog("テクスチャの作成に失敗。(%s)", szFile);
        // Returns the HRESULT itself, which matches no DDCREATE_ code, so DDCheckCreateResult
        // treats it as a failure.
        return hr;
      }
    }
    if (dt->dwMemoryType == DTMEMORYTYPE_SYSTEM && !bRecreate) {
      hr = D3DXCreateTextureFromDib(lpDevice, *picture, static_cast<UINT>(tw), static_cast<UINT>(th),
                                    D3DUSAGE_DYNAMIC, lpDTCon->fmtTexture, D3DPOOL_SYSTEMMEM, key, &dt->lpTexture);
      if (FAILED(hr)) {
        ReportErrorLog("D3DXCreateTextureFromFileEx Err %x %s", static_cast<unsigned>(hr), szFile);
        TextureErrorExit(szFile, bw, bh);
        return hr;
      }
    }
    if (!dt->lpTexture) {
      // A re-creation that ran out of video memory has no texture to take the level from.
      ReportErrorLog("テクスチャの作成に失敗。(%s)", szFile);
      // E_FAIL stands in for a re-creation whose earlier steps all succeeded yet left no texture.
      return FAILED(hr) ? hr : E_FAIL;
    }
    if (!TakeLevel(dt, &hr)) {
      ReportErrorLog("GetSurfaceLevel Err hr = %x", static_cast<unsigned>(hr));
      return hr;
    }
    lpSD->nWidth = bw;
    lpSD->nHeight = bh;
    lpSD->nTexWidth = static_cast<int>(dt->d3dDesc.Width);
    lpSD->nTexHeight = static_cast<int>(dt->d3dDesc.Height);
    if (nMirrorWidth || nMirrorHeight) {
      // The cells are drawn flipped from an unmirrored copy of the sheet.
      DDSURFACEDATA sheet;
      // The temporary sheet is a plain load of the same file: no texture-less mode, no palette
      // map, no mirroring and no re-creation.
      const int loaded =
          DDCreateSurfaceFromFile(&sheet, szFile, bTransmit, nBpp, nMemory, dwMemoryType, 0, 0, 0, 0, 0);
      const bool mirrored = loaded == DDCREATE_OK && CreateMirror(lpSD, &sheet, nMirrorWidth, nMirrorHeight);
      // The sheet is released whether or not the mirror copy succeeded.
      DDReleaseSurface(&sheet);
      if (!mirrored) {
        ReportErrorLog("CreateMirror Err");
        return DDCREATE_MIRROR_ERR;
      }
    }
    if (!bRecreate) {
      lpSD->nMirrorWidth = nMirrorWidth;
      lpSD->nMirrorHeight = nMirrorHeight;
      lpSD->nMemory = nMemory;
      JoinRestoreList(lpSD);
    }
  }
  // Set on every path, including texture-less surfaces and re-creations, so the record always
  // matches the latest call.
  lpSD->nMirrorHeight = nMirrorHeight;
  lpSD->nMirrorWidth = nMirrorWidth;
  lpSD->nMemory = nMemory;
  // A palette index map is built only for textured surfaces at a depth other than 8. Otherwise any
  // earlier map is freed, and delete[] on a null pointer does nothing.
  if (bPalIndexMap && nBpp != 8 && !bNoTexture) {
    DDBuildPalIndexMap(&dt->lpPalIndexMap, lpSD);
  } else {
    delete[] dt->lpPalIndexMap;
    dt->lpPalIndexMap = nullptr;
  }
  return DDCREATE_OK;
}

// The DirectDraw file path reads the bitmap once for its size and frees it at the end of the
// block. It makes an empty surface of that size and lets CopyBitmap read the file again for the
// pixels.
int CreateSurfaceFromFileDD(DDSURFACEDATA* lpSD, const char* szFile, int bTransmit, int nBpp, int nMemory,
                            int bPalIndexMap, int nMirrorWidth, int nMirrorHeight) {
  int bw = 0, bh = 0;
  {
    cLoadedBitmap bmp(szFile);
    if (!bmp.Loaded()) {
      ErrorLog("LoadImage Err %s", szFile ? szFile : "");
      return DDCREATE_LOADIMAGE_ERR;
    }
    bw = bmp.Info().bmWidth;
    bh = bmp.Info().bmHeight;
  }
  // With lpDTCon null this reaches the DirectDraw creation, which ignores the memory type,
  // no-texture and re-creation arguments.
  if (!DDCreateSurface(lpSD, bw, bh, bTransmit, nMemory, 0, 0, 0)) return DDCREATE_SURFACE_ERR;
  if (!CopyBitmap(lpSD, szFile, nBpp, bPalIndexMap, nMirrorWidth, nMirrorHeight)) return DDCREATE_LOADIMAGE_ERR;
  lpSD->nMirrorWidth = nMirrorWidth;
  lpSD->nMirrorHeight = nMirrorHeight;
  lpSD->nWidth = lpSD->nTexWidth = bw;
  lpSD->nHeight = lpSD->nTexHeight = bh;
  // The name is set only now because the empty creation cleared szFileName.
  CopyName(lpSD->szFileName, szFile);
  lpSD->nMemory = nMemory;
  return DDCREATE_OK;
}

// The creation entry of a surface made empty by the list operations.
BitmapEntry EmptyEntry(int bTransmit, int nMemory, DWORD dwMemoryType, int bNoTexture) {
  BitmapEntry e;
  e.nTransmit = bTransmit;
  e.nDDMemory = nMemory;
  e.nD3DMemory = static_cast<int32_t>(dwMemoryType);
  e.bNoTexture = bNoTexture;
  return e;
}

}  // namespace

// Allocates the record's backend object by g_bUseD3D and leaves an existing one in place, so
// calling it again on a created record allocates nothing.
void DDAllocSurfaceObject(DDSURFACEDATA* lpSD) {
  if (!lpSD) return;
  if (g_bUseD3D) {
    if (!lpSD->lpDT) lpSD->lpDT = new DTDATA;
  } else if (!lpSD->lpDDObj) {
    lpSD->lpDDObj = new DDSURFOBJ;
  }
}

// Without a context, sizes stay unchanged. Squaring takes the larger side after any power-of-two
// rounding: 300 x 100 becomes 512 x 128, then 512 x 512.
void DDRoundTextureSize(int* lpWidth, int* lpHeight) {
  if (!lpDTCon) return;
  if (lpDTCon->bPow2) {
    *lpWidth = RoundUpPow2(*lpWidth);
    *lpHeight = RoundUpPow2(*lpHeight);
  }
  if (lpDTCon->bSquareOnly) {
    if (*lpWidth < *lpHeight) {
      *lpWidth = *lpHeight;
    } else {
      *lpHeight = *lpWidth;
    }
  }
}

// Logs each side that exceeds the device limit, checking both, and returns 0 if either does;
// without a context every size passes.
int DDCheckTextureSize(int nWidth, int nHeight) {
  if (!lpDTCon) return 1;
  const D3DCAPS9& caps = lpDTCon->d3dCaps;
  int ok = 1;
  if (nWidth > static_cast<int>(caps.MaxTextureWidth)) {
    ReportErrorLog("このビデオカードでは横幅%dを超える画像はサポートされていません！", static_cast<int>(caps.MaxTextureWidth));
    ok = 0;
  }
  if (nHeight > static_cast<int>(caps.MaxTextureHeight)) {
    ReportErrorLog("このビデオカードでは縦幅%dを超える画像はサポートされていません！", static_cast<int>(caps.MaxTextureHeight));
    ok = 0;
  }
  return ok;
}

// The backend is chosen by lpDTCon; the DirectDraw path ignores dwMemoryType, bNoTexture and
// bRecreate.
bool DDCreateSurface(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int bTransmit, int nMemory, DWORD dwMemoryType,
                     int bNoTexture, int bRecreate) {
  if (!lpSD) return false;
  if (lpDTCon) return CreateSurfaceD3D(lpSD, nWidth, nHeight, bTransmit, nMemory, dwMemoryType, bNoTexture, bRecreate);
  return CreateSurfaceDD(lpSD, nWidth, nHeight, bTransmit, nMemory);
}

// Chooses the backend as DDCreateSurface does, and the DirectDraw path likewise ignores
// dwMemoryType, bNoTexture and bRecreate.
int DDCreateSurfaceFromFile(DDSURFACEDATA* lpSD, const char* szFile, int bTransmit, int nBpp, int nMemory,
                            DWORD dwMemoryType, int bNoTexture, int bPalIndexMap, int nMirrorWidth, int nMirrorHeight,
                            int bRecreate) {
  if (!lpSD) return DDCREATE_SURFACE_ERR;
  if (lpDTCon) {
    return CreateSurfaceFromFileD3D(lpSD, szFile, bTransmit, nBpp, nMemory, dwMemoryType, bNoTexture, bPalIndexMap,
                                    nMirrorWidth, nMirrorHeight, bRecreate);
  }
  return CreateSurfaceFromFileDD(lpSD, szFile, bTransmit, nBpp, nMemory, bPalIndexMap, nMirrorWidth, nMirrorHeight);
}

// Logs a name for the three known error codes; other failing values, such as HRESULTs and mirror
// errors, are not logged here.
bool DDCheckCreateResult(int nResult) {
  switch (nResult) {
    case DDCREATE_SURFACE_ERR:
      ErrorLog("CREATESURFACE_ERR");
      break;
    case DDCREATE_LOADIMAGE_ERR:
      ErrorLog("LOADIMAGE_ERR");
      break;
    case DDCREATE_COLORKEY_ERR:
      ErrorLog("SETCOLORKEY_ERR");
      break;
    default:
      break;
  }
  // A failed texture creation and a failed mirror copy are failures too.
  return nResult == DDCREATE_OK;
}

// Only the DirectDraw backend checks: with a context it returns 1 and leaves *lpTooLarge
// untouched. An unreadable file returns 0 with the flag cleared.
int DDCheckBitmapSize(int* lpTooLarge, const char* szFile, int nMaxWidth, int nMaxHeight) {
  if (lpDTCon) return 1;
  cLoadedBitmap bmp(szFile);
  if (!bmp.Loaded()) {
    if (lpTooLarge) *lpTooLarge = 0;
    return 0;
  }
  if (lpTooLarge) *lpTooLarge = bmp.Info().bmWidth > nMaxWidth || bmp.Info().bmHeight > nMaxHeight ? 1 : 0;
  return 1;
}

// Tells a file that cannot be opened, described from errno, from one that opens but did not load.
std::string PictureFileProblem(const char* lpszFile) {
  FILE* fp = FileOpen(lpszFile, "rb");
  if (!fp) return FileErrorText(errno);
  std::fclose(fp);
  return "damaged, cut short or not a picture";
}

std::string PictureLoadProblem(const char* lpszFile, int nResult) {
  // Only an image-load failure is looked into on disk; every other failing result is put down to
  // the display.
  return nResult == DDCREATE_LOADIMAGE_ERR ? PictureFileProblem(lpszFile) : "the display cannot hold it";
}

// Rebuilds, for each index in lpIndexList, the surface at that index of lpSDArray from
// g_SystemImageTable, so the array must cover every listed index. An index out of the table stops
// the run of loads with false and leaves earlier slots loaded. A non-optional failure ends the
// program, and optional ones are skipped. nCount of zero or less loads nothing and returns true.
bool DDLoadSystemBitmaps(DDSURFACEDATA* lpSDArray, const int* lpIndexList, int nCount) {
  if (!lpSDArray || !lpIndexList) return false;
  for (int k = 0; k < nCount; ++k) {
    const int i = lpIndexList[k];
    if (!g_SystemImageTable || i < 0 || i >= g_nSystemImageCount) {
      ReportErrorLog("DDLoadSystemBitmaps: no system image %d", i);
      return false;
    }
    DDSURFACEDATA* sd = &lpSDArray[i];
    const BitmapEntry& e = g_SystemImageTable[i];
    // The slot is released before it is made again, so every table entry always starts from an
    // empty record.
    DDReleaseSurface(sd);
    if (std::strcmp(e.szFileName, kEmptyFile) == 0) {
      if (!DDCreateSurface(sd, e.nWidth, e.nHeight, e.nTransmit, e.nDDMemory, static_cast<DWORD>(e.nD3DMemory),
                           e.bNoTexture, 0) &&
          !e.bOptional) {
        OutOfMemoryExit();
        return false;
      }
      continue;
    }
    // Every system image is loaded at the global depth DDBpp.
    const int result = DDCreateSurfaceFromFile(sd, e.szFileName, e.nTransmit, DDBpp, e.nDDMemory,
                                               static_cast<DWORD>(e.nD3DMemory), e.bNoTexture, e.bPaletteMap,
                                               e.nMirrorCellW, e.nMirrorCellH, 0);
    if (!DDCheckCreateResult(result) && !e.bOptional) {
      // No screen goes on without its pictures: the failure ends the run, its line naming the file.
      char line[MAX_PATH + 160];
      std::snprintf(line, sizeof line, "the picture %s cannot be loaded: %s", e.szFileName,
                    PictureLoadProblem(e.szFileName, result).c_str());
      ReportFatal(line, "%s の読み込みに失敗！", e.szFileName);
      return false;
    }
  }
  return true;
}

bool DDAddSurface(cSafeVector<DDSURFACEDATA>& surfaces, cSafeVector<BitmapEntry>& entries, int nWidth, int nHeight,
                  int bTransmit, int nMemory, DWORD dwMemoryType, int bNoTexture) {
  // Surfaces and entries are kept in parallel; the entry is added even when creation then fails.
  surfaces.push_back(DDSURFACEDATA{});
  entries.push_back(EmptyEntry(bTransmit, nMemory, dwMemoryType, bNoTexture));
  return DDCreateSurface(&surfaces.back(), nWidth, nHeight, bTransmit, nMemory, dwMemoryType, bNoTexture, 0);
}

bool DDPushSurface(cSafeList<DDSURFACEDATA>& surfaces, cSafeList<BitmapEntry>& entries, int nWidth, int nHeight,
                   int bTransmit, int nMemory, DWORD dwMemoryType, int bNoTexture) {
  surfaces.push_back(DDSURFACEDATA{});
  entries.push_back(EmptyEntry(bTransmit, nMemory, dwMemoryType, bNoTexture));
  return DDCreateSurface(&surfaces.back(), nWidth, nHeight, bTransmit, nMemory, dwMemoryType, bNoTexture, 0);
}

bool DDInsertSurface(cSafeList<DDSURFACEDATA>& surfaces, cSafeList<BitmapEntry>& entries, int nPos, int nWidth,
                     int nHeight, int bTransmit, int nMemory, DWORD dwMemoryType, int bNoTexture) {
  // A position at or past the end appends.
  if (nPos >= static_cast<int>(surfaces.size())) {
    return DDPushSurface(surfaces, entries, nWidth, nHeight, bTransmit, nMemory, dwMemoryType, bNoTexture);
  }
  // A negative position is clamped to the front.
  if (nPos < 0) nPos = 0;
  auto s = surfaces.begin();
  std::advance(s, nPos);
  surfaces.insert(s, DDSURFACEDATA{});
  auto e = entries.begin();
  // The entry position is clamped to the entry count, so a shorter entry list still takes the
  // entry.
  std::advance(e, std::min(nPos, static_cast<int>(entries.size())));
  entries.insert(e, EmptyEntry(bTransmit, nMemory, dwMemoryType, bNoTexture));
  return DDCreateSurface(&surfaces.CheckedListAt(nPos), nWidth, nHeight, bTransmit, nMemory, dwMemoryType, bNoTexture,
                         0);
}

// Finds the surface by address, returning 0 when it is not in the list; otherwise it releases the
// surface, erases it and erases the entry at the same position when one exists.
int DDRemoveSurface(cSafeList<DDSURFACEDATA>& surfaces, cSafeList<BitmapEntry>& entries, DDSURFACEDATA* lpSD) {
  int pos = 0;
  auto it = surfaces.begin();
  for (; it != surfaces.end(); ++it, ++pos) {
    if (&*it == lpSD) break;
  }
  if (it == surfaces.end()) return 0;
  DDReleaseSurface(&*it);
  surfaces.erase(it);
  if (pos < static_cast<int>(entries.size())) {
    auto e = entries.begin();
    std::advance(e, pos);
    entries.erase(e);
  }
  return 1;
}

// ---- cSurfaceLock ----

bool cSurfaceLock::Lock(DDSURFACEDATA* lpSD) {
  // Any earlier lock is dropped first, so one object holds at most one lock.
  Unlock();
  if (!lpSD) return false;
  void* bits = nullptr;
  int pitchBytes = 0;
  if (lpDTCon) {
    DTDATA* dt = lpSD->lpDT;
    if (!dt || !dt->lpSurface || !lpDevice) return false;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT lr{};
    // The back buffer and non-render-target textures are locked in place. A render target is first
    // copied into its system-memory surface, and that copy is locked.
    if (lpSD == &BackBuffer || !dt->bRenderTarget) {
      if (FAILED(dt->lpSurface->LockRect(&lr, nullptr, 0))) {
        DebugErrorBoxF("FAILED( lpSD->lpDT->lpSurface->LockRect(&(lock), NULL, 0) )");
        return false;
      }
      dt->lpSurface->GetDesc(&desc);
      m_kind = Kind::kSurface;
    } else {
      if (!dt->lpSystemSurface || FAILED(lpDevice->GetRenderTargetData(dt->lpSurface, dt->lpSystemSurface))) {
        ErrorLog("FAILED( lpDevice->GetRenderTargetData(lpSD->lpDT->lpSurface,lpSD->lpDT->lpSystemSurface) )");
        return false;
      }
      if (FAILED(dt->lpSystemSurface->LockRect(&lr, nullptr, 0))) {
        ErrorLog("FAILED( lpSD->lpDT->lpSystemSurface->LockRect(&lock, NULL, 0) )");
        return false;
      }
      dt->lpSystemSurface->GetDesc(&desc);
      m_kind = Kind::kRenderTarget;
    }
    bits = lr.pBits;
    pitchBytes = lr.Pitch;
    m_nBytesPerPixel = gfx::BytesPerPixel(gfx::FormatOf(desc.Format));
    m_nWidth = static_cast<int>(desc.Width);
    m_nHeight = static_cast<int>(desc.Height);
  } else {
    DDSURFACEDESC2 desc{};
    if (!DDLock(lpSD, &desc, &bits, 32)) return false;
    m_kind = Kind::kDirectDraw;
    pitchBytes = desc.lPitch;
    m_nBytesPerPixel = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    m_nWidth = static_cast<int>(desc.dwWidth);
    m_nHeight = static_cast<int>(desc.dwHeight);
  }
  m_lpSD = lpSD;
  m_bReadOnly = false;
  m_lpBits = static_cast<BYTE*>(bits);
  m_nBitsPerPixel = m_nBytesPerPixel * 8;
  // The pitch is kept in pixels, not bytes: 1024 bytes at 4 bytes per pixel gives 256. A format of
  // zero bytes per pixel gives 0.
  m_nPitch = m_nBytesPerPixel ? pitchBytes / m_nBytesPerPixel : 0;
  return true;
}

bool cSurfaceLock::LockForReading(DDSURFACEDATA* lpSD) {
  // The same lock as Lock; the read-only flag only makes Unlock skip writing a render target back.
  if (!Lock(lpSD)) return false;
  m_bReadOnly = true;
  return true;
}

void cSurfaceLock::Unlock() {
  // With no lock held, only the kind is reset, so calling Unlock twice is harmless.
  if (m_kind == Kind::kNone || !m_lpSD) {
    m_kind = Kind::kNone;
    return;
  }
  DDSURFACEDATA* sd = m_lpSD;
  switch (m_kind) {
    case Kind::kSurface:
      if (FAILED(sd->lpDT->lpSurface->UnlockRect())) {
        ErrorLog(sd == &BackBuffer ? "Back :: D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();"
                                   : "D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();");
      }
      break;
    case Kind::kRenderTarget:
      if (FAILED(sd->lpDT->lpSystemSurface->UnlockRect())) {
        ErrorLog("D3D_OK != m_lpSD->lpDT->lpSystemSurface->UnlockRect();");
      }
      // A writable render-target lock pushes the edited system copy back into the texture.
      if (!m_bReadOnly &&
          FAILED(lpDevice->UpdateSurface(sd->lpDT->lpSystemSurface, nullptr, sd->lpDT->lpSurface, nullptr))) {
        DebugErrorBoxF(
            "FAILED( lpDevice->UpdateSurface(m_lpSD->lpDT->lpSystemSurface, NULL, m_lpSD->lpDT->lpSurface, NULL)");
      }
      break;
    case Kind::kDirectDraw:
      sd->lpDDObj->lpSurface->Unlock(nullptr);
      break;
    case Kind::kNone:
      break;
  }
  m_kind = Kind::kNone;
  m_lpSD = nullptr;
  m_lpBits = nullptr;
}

DWORD cSurfaceLock::Get(int x, int y) const {
  // The offset is (y * pitch + x) * bytes per pixel with the pitch in pixels: x 3, y 2, pitch 256
  // and 4 bytes give 2060. Coordinates are not checked, so they must stay inside the locked size.
  const BYTE* p = m_lpBits + (static_cast<size_t>(y) * static_cast<size_t>(m_nPitch) + static_cast<size_t>(x)) *
                                 static_cast<size_t>(m_nBytesPerPixel);
  switch (m_nBytesPerPixel) {
    case 1:
      return p[0];
    case 2: {
      WORD v;
      // memcpy reads the pixel without depending on its alignment.
      std::memcpy(&v, p, 2);
      return v;
    }
    case 4: {
      DWORD v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default:
      // Formats other than 1, 2 or 4 bytes per pixel read as 0.
      return 0;
  }
}

void cSurfaceLock::Set(int x, int y, DWORD value) {
  BYTE* p = m_lpBits + (static_cast<size_t>(y) * static_cast<size_t>(m_nPitch) + static_cast<size_t>(x)) *
                           static_cast<size_t>(m_nBytesPerPixel);
  switch (m_nBytesPerPixel) {
    case 1:
      p[0] = static_cast<BYTE>(value);
      break;
    case 2: {
      // A 2-byte pixel keeps only the low 16 bits of value.
      const WORD v = static_cast<WORD>(value);
      std::memcpy(p, &v, 2);
      break;
    }
    case 4:
      std::memcpy(p, &value, 4);
      break;
    // Formats other than 1, 2 or 4 bytes per pixel are left unwritten.
    default:
      break;
  }
}

// Both results are zeroed first, so a null interface or a failed query reports 0.
void GetVideoMemoryMB(IDirectDraw7* lpDD, int* total, int* free) {
  *total = 0;
  *free = 0;
  if (!lpDD) return;
  DDSCAPS2 caps{};
  caps.dwCaps = DDSCAPS_VIDEOMEMORY;
  DWORD t = 0, f = 0;
  // Any result other than zero (DD_OK) leaves the zeros.
  if (lpDD->GetAvailableVidMem(&caps, &t, &f) != 0) return;
  *total = static_cast<int>(t >> 20);
  *free = static_cast<int>(f >> 20);
}
