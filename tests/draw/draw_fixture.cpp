/*
 * Fixture for the drawing tests. SetUp builds a test environment, a 640 × 480 popup window and a
 * presenter that captures each shown frame as ARGB; it also swaps in a test clock and fills
 * DDPalette from the sheet colours. TearDown ends the layer, checks for the leak box unless a test
 * expects it, and restores each global that SetUp changed. The helpers write BMP files into the
 * environment's directory, read pixels through read-only locks, and adjust or count the cursor
 * display count and message boxes.
 */
#include "draw_fixture.h"

#include <cstdio>

#include "../platform/bmp_builder.h"
#include "core/frame_timing.h"
#include "platform/time.h"
#include "platform/window.h"

namespace {

LRESULT TestWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcA(h, msg, w, l); }

void RegisterTestClass() {
  // The static initialiser runs once per process, so SetUp can run for every test without
  // registering the class again.
  static const bool registered = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TestWindowProc;
    wc.lpszClassName = "DrawTestWindow";
    return RegisterClassExA(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

// Maps the client point (0, 0) to screen coordinates, which gives the client area's top-left
// corner on the screen.
void TestPresenter::ClientOrigin(HWND hWnd, int* x, int* y) {
  POINT p{0, 0};
  ClientToScreen(hWnd, &p);
  *x = static_cast<int>(p.x);
  *y = static_cast<int>(p.y);
}

void TestPresenter::ShowFrame(HWND, const gfx::PixelBuffer& frame, const uint32_t* palette, bool) {
  width = frame.width;
  height = frame.height;
  // assign sizes and zeroes the buffer before ConvertToArgb writes into it, with a row pitch of
  // width pixels.
  argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  gfx::ConvertToArgb(frame, palette, argb.data(), width);
  ++frames;
}

void DrawTest::SetUp() {
  env = std::make_unique<CoreTestEnv>(true);
  RegisterTestClass();
  hwnd = CreateWindowExA(0, "DrawTestWindow", "draw", WS_POPUP | WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                         nullptr);
  ASSERT_NE(hwnd, nullptr);
  gfx::SetPresenter(&presenter);
  // Saved here because tests replace the table; TearDown puts it back.
  oldImageTable_ = g_SystemImageTable;
  UseTestClock(10000);
  ResetFrameTiming();
  // The sheet's colours, until a test loads a palette of its own.
  for (int i = 0; i < 256; ++i) {
    // Splits the 0xRRGGBB value into bytes, so index 1 (0xFF0000) becomes {255, 0, 0, 0}.
    const uint32_t c = SheetColor(i);
    DDPalette[i] = PALETTEENTRY{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c), 0};
  }
}

void DrawTest::TearDown() {
  // The leak count is taken after DDEnd, so any box raised while ending is counted too.
  DDEnd();
  if (!expectLeakBox) {
    EXPECT_EQ(CountBoxes("解放漏れがあります"), 0u) << "a DirectDraw object was left";
  }
  g_lpfnGetDisplayDdiVersion = nullptr;
  gfx::SetVideoMemoryBudgetForTest(-1);
  if (hwnd) DestroyWindow(hwnd);
  gfx::SetPresenter(nullptr);
  // The layer keeps a pointer to the test's image table, which goes with the test.
  g_SystemImageTable = oldImageTable_;
  UseSystemClock();
  ResetFrameTiming();
  // The environment goes last, after the window and the layer's globals are gone.
  env.reset();
}

bool DrawTest::Init(int bDirect3D, int bpp, int windowMode, int vsync, int backBuffers) {
  return DDInit(bDirect3D, hwnd, 640, 480, bpp, vsync, windowMode, backBuffers, 60, vsync, g_SystemImage, table,
                DD_SYSTEM_IMAGE_COUNT);
}

std::string DrawTest::Bmp8(const std::string& name, int w, int h, const std::vector<uint32_t>& palette,
                           const std::vector<uint32_t>& indices) {
  BmpSpec spec;
  spec.width = w;
  spec.height = h;
  spec.bitCount = 8;
  spec.palette = palette;
  // A full 256-colour palette is stored with a used count of 0, which BMP reads as all 2^bitCount
  // entries.
  spec.clrUsed = palette.size() < 256 ? static_cast<uint32_t>(palette.size()) : 0;
  spec.data = PackRows(8, w, h, indices);
  return WriteBmp(env->dir().path(), name, BuildBmp(spec));
}

std::string DrawTest::Bmp24(const std::string& name, int w, int h, const std::vector<uint32_t>& rgb) {
  BmpSpec spec;
  spec.width = w;
  spec.height = h;
  spec.bitCount = 24;
  spec.data = PackRows(24, w, h, rgb);
  return WriteBmp(env->dir().path(), name, BuildBmp(spec));
}

BitmapEntry Entry(const char* file, int transmit, int ddMemory, int d3dMemory, int noTexture, int paletteMap,
                  int optional, int mirrorW, int mirrorH, int w, int h) {
  BitmapEntry e;
  std::snprintf(e.szFileName, sizeof e.szFileName, "%s", file);
  e.nTransmit = transmit;
  e.nDDMemory = ddMemory;
  e.nD3DMemory = d3dMemory;
  e.bNoTexture = noTexture;
  e.bPaletteMap = paletteMap;
  e.bOptional = optional;
  e.nMirrorCellW = mirrorW;
  e.nMirrorCellH = mirrorH;
  e.nWidth = w;
  e.nHeight = h;
  return e;
}

uint32_t SheetColor(int index) {
  static const uint32_t kFirst[] = {0xFF00FF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x00FFFF};
  // Indices 0 to 5 come from the table and higher ones are greys, so index 10 gives 0x0A0A0A.
  if (index < 6) return kFirst[index];
  const uint32_t n = static_cast<uint32_t>(index);
  return n << 16 | n << 8 | n;
}

std::vector<uint32_t> SheetPalette() {
  std::vector<uint32_t> p;
  for (int i = 0; i < 256; ++i) p.push_back(SheetColor(i));
  return p;
}

std::string DrawTest::SheetBmp() {
  std::vector<uint32_t> px(32 * 24);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Row 0 is index 0 at x = 0 and 1 elsewhere, rows 1 to 7 are index 2, and rows 8 to 23 run
      // through indices 0 to 255 in their left 16 columns; (3, 9) gives 16 + 3 = 19. All other
      // pixels are index 4.
      uint32_t v = 4;
      if (y == 0) {
        v = x == 0 ? 0 : 1;
      } else if (y < 8) {
        v = 2;
      } else if (x < 16) {
        v = static_cast<uint32_t>((y - 8) * 16 + x);
      }
      px[static_cast<size_t>(y * 32 + x)] = v;
    }
  }
  return Bmp8("sheet.bmp", 32, 24, SheetPalette(), px);
}

// Read through a lock for reading: a render target's pixels are not written back at its end.
std::vector<DWORD> DrawTest::Pixels(DDSURFACEDATA* sd) {
  cSurfaceLock lock;
  EXPECT_TRUE(lock.LockForReading(sd));
  std::vector<DWORD> out;
  if (!lock.Locked()) return out;
  // Its room at once: a vector grown pixel by pixel takes a new block (fresh pages, under
  // AddressSanitizer) at each growth, and copies the pixels each time; the tests read whole
  // surfaces many times.
  out.resize(static_cast<size_t>(lock.m_nWidth) * static_cast<size_t>(lock.m_nHeight));
  DWORD* at = out.data();
  for (int y = 0; y < lock.m_nHeight; ++y) {
    for (int x = 0; x < lock.m_nWidth; ++x) *at++ = lock.Get(x, y);
  }
  return out;
}

DWORD DrawTest::Pixel(DDSURFACEDATA* sd, int x, int y) {
  cSurfaceLock lock;
  EXPECT_TRUE(lock.LockForReading(sd));
  // When the lock fails, the failed EXPECT is already recorded and a marker value is returned
  // instead of a pixel.
  return lock.Locked() ? lock.Get(x, y) : 0xDEADBEEFu;
}

DWORD DrawTest::SurfacePixel(IDirectDrawSurface7* s, int x, int y) { return s->pixels.Get(x, y); }

int DrawTest::CursorCount() {
  // ShowCursor returns the new count, so one increment minus 1 reads the count, and the next call
  // undoes the increment.
  const int count = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  return count;
}

void DrawTest::SetCursorCount(int n) {
  int count = CursorCount();
  while (count < n) count = ShowCursor(TRUE);
  while (count > n) count = ShowCursor(FALSE);
}

size_t DrawTest::CountBoxes(const std::string& text) const {
  size_t n = 0;
  for (const CoreTestEnv::Box& b : env->Boxes()) n += b.text == text ? 1 : 0;
  return n;
}
