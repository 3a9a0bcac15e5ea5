#include "draw/surface_ops.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "core/log.h"
#include "draw/blit.h"
#include "draw/context.h"
#include "draw/palette.h"

namespace {

template <class T>
void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// A record's Direct3D part let go by its record: its entries of the restore list are still to
// be taken out and the part freed.
struct ReleasedPart {
  DTDATA* lpDT = nullptr;
  // Not an alias: the part held the texture objects, and the restore list's entries of its
  // texture number go with it.
  bool bOwner = false;
};

// Releases the back-end objects of the record (an alias's texture objects belong to its
// substitute) and frees its DirectDraw part; its Direct3D part is handed back.
ReleasedPart ReleaseSurfaceObjects(DDSURFACEDATA& sd) {
  ReleasedPart gone;
  if (DTDATA* dt = sd.lpDT) {
    gone = ReleasedPart{dt, !sd.lpSubstitute};
    if (gone.bOwner) {
      ReleaseAndClear(dt->lpTexture);
      ReleaseAndClear(dt->lpExtra);
      ReleaseAndClear(dt->lpVB);
      ReleaseAndClear(dt->lpSystemSurface);
      ReleaseAndClear(dt->lpSurface);
    }
    sd.lpDT = nullptr;
  }
  if (DDSURFOBJ* obj = sd.lpDDObj) {
    ReleaseAndClear(obj->lpSurface);
    delete[] obj->lpPalIndexMap;
    delete obj;
    sd.lpDDObj = nullptr;
  }
  return gone;
}

void FreeSurfacePart(const ReleasedPart& gone) {
  if (gone.bOwner) delete[] gone.lpDT->lpPalIndexMap;
  delete gone.lpDT;
}

// Releases every record of the container, first to last, as DDReleaseSurfaceData releases one,
// with one walk over the restore list for them all: a walk for each record made the release of
// many surfaces (the message windows of a stage that showed thousands) quadratic. Whether an
// entry goes depends only on the entry and the records released, so the list keeps the same
// entries in the same order. The release comes in the ends of scenes, where nothing may throw:
// without memory for the records' sets, the records are released one by one, which takes none.
template <class Container>
void ReleaseSurfaces(Container& surfaces) {
  std::vector<ReleasedPart> gone;
  std::unordered_set<const DTDATA*> parts;
  std::unordered_set<int> numbers;
  try {
    for (const DDSURFACEDATA& sd : surfaces) {
      if (!sd.lpDT) continue;
      gone.push_back(ReleasedPart{sd.lpDT, !sd.lpSubstitute});
      parts.insert(sd.lpDT);
      if (!sd.lpSubstitute) numbers.insert(sd.lpDT->nIndex);
    }
  } catch (const std::bad_alloc&) {
    for (DDSURFACEDATA& sd : surfaces) DDReleaseSurfaceData(&sd);
    return;
  }
  for (DDSURFACEDATA& sd : surfaces) ReleaseSurfaceObjects(sd);
  if (gone.empty()) return;
  g_RestoreList.remove_if([&](const DTDATA* e) { return parts.count(e) != 0 || numbers.count(e->nIndex) != 0; });
  for (const ReleasedPart& g : gone) FreeSurfacePart(g);
}

}  // namespace

void DDReleaseSurface(DDSURFACEDATA* lpSD) { DDReleaseSurfaceData(lpSD); }

void DDReleaseSurfaceData(DDSURFACEDATA* lpSD) {
  if (!lpSD) return;
  const ReleasedPart gone = ReleaseSurfaceObjects(*lpSD);
  if (!gone.lpDT) return;
  DTDATA* dt = gone.lpDT;
  if (gone.bOwner) {
    const int index = dt->nIndex;
    g_RestoreList.remove_if([dt, index](const DTDATA* e) { return e == dt || e->nIndex == index; });
  } else {
    g_RestoreList.remove(dt);
  }
  FreeSurfacePart(gone);
}

void DDReleaseSurfaceArray(cSafeVector<DDSURFACEDATA>& surfaces) { ReleaseSurfaces(surfaces); }

void DDReleaseSurfaceList(cSafeList<DDSURFACEDATA>& surfaces) { ReleaseSurfaces(surfaces); }

bool CreateMirror(DDSURFACEDATA* lpDstSD, DDSURFACEDATA* lpSrcSD, int nMirrorWidth, int nMirrorHeight) {
  if (!lpDTCon || nMirrorWidth == 0 || nMirrorHeight != 0 || !lpDstSD || !lpSrcSD) return true;
  if (DDSetRenderTarget(0, lpDstSD)) {
    lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, lpDTCon->dwTransmitClear, 1.0f, 0);
    DDSetRenderTarget(0, lpDTCon->lpDefaultTargetSD);
  }
  const int cells = lpSrcSD->nWidth / nMirrorWidth;
  for (int i = 0; i < cells; ++i) {
    DDBlt(lpDstSD, i * nMirrorWidth, 0, nMirrorWidth, lpSrcSD->nHeight, lpSrcSD, (i + 1) * nMirrorWidth, 0,
          -nMirrorWidth, lpSrcSD->nHeight, 0);
  }
  return true;
}

bool DDReloadSurface(DDSURFACEDATA* lpSD, int nBpp) {
  if (lpDTCon) return true;
  if (!lpSD) return false;
  const int rebuildMap = lpSD->lpDDObj && lpSD->lpDDObj->lpPalIndexMap ? 1 : 0;
  return CopyBitmap(lpSD, lpSD->szFileName, nBpp, rebuildMap, lpSD->nMirrorWidth, lpSD->nMirrorHeight);
}

bool DDLock(DDSURFACEDATA* lpSD, DDSURFACEDESC2* lpDesc, void** lplpBits, int nBpp) {
  if (lpDTCon) {
    ErrorLog("D3DではDDLockは未対応");
    return true;
  }
  if (!lpSD || !lpSD->lpDDObj || !lpSD->lpDDObj->lpSurface || !lpDesc) return false;
  lpDesc->dwSize = 124;
  if (FAILED(lpSD->lpDDObj->lpSurface->Lock(nullptr, lpDesc, DDLOCK_WAIT, nullptr))) return false;
  if (lplpBits && (nBpp == 8 || nBpp == 16 || nBpp == 24 || nBpp == 32)) *lplpBits = lpDesc->lpSurface;
  return true;
}
