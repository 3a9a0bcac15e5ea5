// Set-up and shutdown of the drawing layer in each back-end, depth and window mode; the
// fall-back from Direct3D to DirectDraw; vertical sync in a window; the DirectDraw set-up
// details and the leak check.
#include <gtest/gtest.h>

#include <string>

#include "draw_fixture.h"
#include "platform/window.h"

namespace {

// One combination to set up: d3d and window are 0/1 flags passed straight to Init, and bpp is the
// requested colour depth.
struct SetupMode {
  const char* name;
  int d3d;
  int bpp;
  int window;
};

// Eight combinations: Direct3D at 32 and 16 bits, each windowed and full screen, then DirectDraw
// at 8, 16 and 32 bits full screen and at 32 bits in a window.
const SetupMode kSetupModes[] = {
    {"Direct3D 32 window", 1, 32, 1}, {"Direct3D 32 full screen", 1, 32, 0}, {"Direct3D 16 window", 1, 16, 1},
    {"Direct3D 16 full screen", 1, 16, 0}, {"DirectDraw 8", 0, 8, 0},        {"DirectDraw 16", 0, 16, 0},
    {"DirectDraw 32", 0, 32, 0},           {"DirectDraw 32 window", 0, 32, 1},
};

// The frame tick's part of presenting a DirectDraw frame: the flip, or the copy into the client
// area of the window.
void PresentDirectDraw() {
  // Full screen (DDWindowMode 0) flips the primary's chain; in a window the whole back buffer is
  // blitted into DDClientRect on the primary. An ASSERT in this void helper only returns from the
  // helper, so the calling test carries on after a failure.
  IDirectDrawSurface7* primary = PrimarySD.lpDDObj->lpSurface;
  if (DDWindowMode == 0) {
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  } else {
    ASSERT_EQ(primary->Blt(&DDClientRect, BackBuffer.lpDDObj->lpSurface, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  }
}

// Checks that DDEnd reset every global the layer owns: both contexts and all interfaces null, the
// restore list empty, the init flag cleared, the three hooks null, and each named surface without
// objects or a name. Each loop pass calls it so the next Init starts from a blank state.
void ExpectLayerClosed() {
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_EQ(lpDDCon, nullptr);
  EXPECT_EQ(lpD3D, nullptr);
  EXPECT_EQ(lpDevice, nullptr);
  EXPECT_EQ(lpDD, nullptr);
  EXPECT_EQ(lpDDPal, nullptr);
  EXPECT_EQ(lpDDClipper, nullptr);
  EXPECT_TRUE(g_RestoreList.empty());
  EXPECT_EQ(DDInitDone, 0);
  EXPECT_EQ(g_lpfnDDSetDialogMode, nullptr);
  EXPECT_EQ(g_lpfnDDUsingDirect3D, nullptr);
  EXPECT_EQ(g_lpfnDDDebugTextOnBackBuffer, nullptr);
  // Covers both back-ends: PrimarySD and WorkSD2 are the surfaces checked by the DirectDraw
  // expectations, the other three by the Direct3D ones.
  for (DDSURFACEDATA* sd : {&PrimarySD, &BackBuffer, &WorkSD2, &VirBackBuffer, &WorkSD}) {
    EXPECT_EQ(sd->lpDT, nullptr);
    EXPECT_EQ(sd->lpDDObj, nullptr);
    EXPECT_STREQ(sd->szName, "");
  }
}

void ExpectDirect3DContext(const SetupMode& m) {
  ASSERT_NE(lpDTCon, nullptr);
  const DTCONTEXT& c = *lpDTCon;
  // Back buffer format: 32 bits gives X8R8G8B8; 16 bits gives A1R5G5B5 in a window but R5G6B5 full
  // screen. Textures always carry alpha, so only the 16-bit full-screen back buffer differs in
  // layout from its textures.
  const D3DFORMAT back = m.bpp == 32 ? D3DFMT_X8R8G8B8 : (m.window ? D3DFMT_A1R5G5B5 : D3DFMT_R5G6B5);
  EXPECT_EQ(c.fmtBackBuffer, back);
  EXPECT_EQ(c.fmtPresent, back);
  EXPECT_EQ(c.fmtTexture, m.bpp == 32 ? D3DFMT_A8R8G8B8 : D3DFMT_A1R5G5B5);
  EXPECT_EQ(c.d3dpp.Windowed, m.window);
  EXPECT_EQ(c.d3dpp.BackBufferWidth, 640u);
  EXPECT_EQ(c.d3dpp.BackBufferHeight, 480u);
  // Zero in a window leaves the rate to the desktop; full screen asks for 60 Hz.
  EXPECT_EQ(c.d3dpp.FullScreen_RefreshRateInHz, m.window ? 0u : 60u);
  EXPECT_EQ(c.d3dpp.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
  // Immediate presentation is the default; the vertical-sync test shows when DEFAULT is chosen
  // instead.
  EXPECT_EQ(c.d3dpp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(c.d3dpp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(c.dwDiffuse, 0xFFFFFFFFu);
  EXPECT_EQ(c.nColorOp, D3DTOP_MODULATE);
  EXPECT_EQ(c.nAlphaOp, D3DTOP_SELECTARG1);
  EXPECT_EQ(c.nTextureCount, 3);  // BackBuffer 0, VirBackBuffer 1, WorkSD 2
  EXPECT_EQ(c.nFontCount, 0);
  EXPECT_EQ(c.bVirtualBackBuffer, 0);
  // Drawing goes by default to VirBackBuffer, not to the real back buffer.
  EXPECT_EQ(c.lpDefaultTargetSD, &VirBackBuffer);
  if (m.bpp == 32) {
    EXPECT_EQ(g_PixelLayout.nShiftR, 16);
    EXPECT_EQ(g_PixelLayout.nShiftA, 24);
    EXPECT_EQ(g_PixelLayout.dwMaxA, 255u);
  } else {
    // 16-bit textures are 1-5-5-5 (red at bit 10, alpha max 1). The back buffer is 5-5-5 in a
    // window but 5-6-5 full screen (red at 11, green max 63), so writes there must convert, e.g.
    // green 2 of 31 becomes 4 of 63.
    EXPECT_EQ(g_PixelLayout.nShiftR, 10);
    EXPECT_EQ(g_PixelLayout.dwMaxA, 1u);
    EXPECT_EQ(g_BackBufferLayout.nShiftR, m.window ? 10 : 11);
    EXPECT_EQ(g_BackBufferLayout.dwMaxG, m.window ? 31u : 63u);
  }
  EXPECT_STREQ(BackBuffer.szName, "BackBuffer");
  EXPECT_EQ(BackBuffer.lpDT->nIndex, 0);
  EXPECT_TRUE(BackBuffer.lpDT->bRenderTarget);
  EXPECT_NE(BackBuffer.lpDT->lpVB, nullptr);
  EXPECT_STREQ(VirBackBuffer.szName, "VirBackBuffer");
  EXPECT_EQ(VirBackBuffer.lpDT->nIndex, 1);
  EXPECT_STREQ(WorkSD.szName, "WorkSD");
  EXPECT_EQ(WorkSD.lpDT->nIndex, 2);
  // Both off-screen targets keep a system-memory surface and the full 640 width; the BackBuffer
  // has neither check.
  for (DDSURFACEDATA* sd : {&VirBackBuffer, &WorkSD}) {
    EXPECT_TRUE(sd->lpDT->bRenderTarget);
    EXPECT_NE(sd->lpDT->lpSystemSurface, nullptr);
    EXPECT_EQ(sd->nWidth, 640);
    EXPECT_STREQ(sd->szFileName, "E");
  }
  // Exactly these two, in this order; BackBuffer is not on the restore list.
  EXPECT_EQ(g_RestoreList, (std::list<DTDATA*>{VirBackBuffer.lpDT, WorkSD.lpDT}));
  EXPECT_EQ(g_lpfnDDUsingDirect3D(), 1);
}

void ExpectDirectDrawContext(const SetupMode& m) {
  ASSERT_NE(lpDDCon, nullptr);
  EXPECT_EQ(lpDTCon, nullptr);
  ASSERT_NE(PrimarySD.lpDDObj, nullptr);
  ASSERT_NE(BackBuffer.lpDDObj, nullptr);
  ASSERT_NE(WorkSD2.lpDDObj, nullptr);
  // WorkSD2 is marked as memory type 1 and its surface is not in video memory.
  EXPECT_EQ(WorkSD2.nMemory, 1);
  EXPECT_FALSE(WorkSD2.lpDDObj->lpSurface->video);
  EXPECT_EQ(BackBuffer.nWidth, 640);
  EXPECT_EQ(PrimarySD.lpDDObj->lpSurface->pixels.format,
            m.bpp == 8 ? gfx::PixelFormat::kIndex8
                       : (m.bpp == 16 ? gfx::PixelFormat::kR5G6B5 : gfx::PixelFormat::kX8R8G8B8));
  // A clipper exists if and only if the layer runs in a window.
  EXPECT_EQ(lpDDClipper != nullptr, m.window == 1);
  EXPECT_EQ(g_lpfnDDUsingDirect3D(), 0);
}

}  // namespace

// Each back-end and depth: set up, the named surfaces, a generated bitmap as texture or surface
// with the palette and the transparent colour taken from it, a frame drawn and presented, and a
// shutdown that leaves nothing behind.
TEST_F(DrawTest, EachBackEndAndDepthDrawsAFrameAndShutsDown) {
  // The generated sheet supplies the palette, the transparent colour and the 32 × 24 sprite for
  // every mode.
  const std::string sheet = SheetBmp();
  for (const SetupMode& m : kSetupModes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(Init(m.d3d, m.bpp, m.window));
    EXPECT_EQ(DDInitDone, 1);
    EXPECT_EQ(DDWindowMode, m.window);
    EXPECT_EQ(g_lpfnDDSetDialogMode, &DDSetDialogMode);
    if (m.d3d) {
      ExpectDirect3DContext(m);
    } else {
      ExpectDirectDrawContext(m);
    }
    ASSERT_TRUE(DDLoadPaletteFromFile(DDPalette, sheet.c_str(), 0));
    ASSERT_EQ(DDSetTransmitFromFile(sheet.c_str()), 1);
    DDSURFACEDATA sprite;
    // The depth passed is the mode's own, so the same bitmap becomes a texture or a DirectDraw
    // surface; 0 means success.
    ASSERT_EQ(DDCreateSurfaceFromFile(&sprite, sheet.c_str(), 1, m.bpp, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(sprite.nWidth, 32);
    EXPECT_EQ(sprite.nHeight, 24);
    EXPECT_STREQ(sprite.szFileName, sheet.c_str());

    DDFillRect(&BackBuffer, 0, 0, 640, 480, 3);
    // The last argument 1 leaves the transparent colour out, as the probe at (100, 50) shows.
    DDBltFast(&BackBuffer, 100, 50, 32, 24, &sprite, 0, 0, 1);
    // Direct3D presents through DDPresent, which returns 1; DirectDraw needs the explicit flip or
    // blit.
    if (m.d3d) {
      EXPECT_EQ(DDPresent(60, 0, nullptr), 1);
    } else {
      PresentDirectDraw();
    }
    // The sprite spans x 100..131 and y 50..73, so (131, 57) and (131, 70) lie in its last column
    // and (132, 57) is background colour 3 again.
    ASSERT_EQ(presenter.width, 640);
    EXPECT_EQ(Rgb(presenter.At(0, 0)), SheetColor(3)) << "background";
    EXPECT_EQ(Rgb(presenter.At(100, 50)), SheetColor(3)) << "the transparent pixel is left out";
    EXPECT_EQ(Rgb(presenter.At(101, 50)), SheetColor(1));
    EXPECT_EQ(Rgb(presenter.At(131, 57)), SheetColor(2));
    EXPECT_EQ(Rgb(presenter.At(131, 70)), SheetColor(4));
    EXPECT_EQ(Rgb(presenter.At(132, 57)), SheetColor(3));

    DDReleaseSurface(&sprite);
    DDEnd();
    ExpectLayerClosed();
  }
}

// A Direct3D set-up that fails after its context exists is ended and DirectDraw starts clean.
TEST_F(DrawTest, FallBackFromDirect3DLeavesNothingBehind) {
  // 24 bits is refused only after the Direct3D context exists: Init fails and DDInitDone stays 0,
  // but lpDTCon is still set, so DDEnd must run before the DirectDraw Init.
  ASSERT_FALSE(Init(1, 24, 1));
  EXPECT_NE(lpDTCon, nullptr) << "the depth is refused after the context exists";
  EXPECT_EQ(DDInitDone, 0);
  DDEnd();
  ExpectLayerClosed();
  ASSERT_TRUE(Init(0, 32, 0));
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_TRUE(g_RestoreList.empty());
  DDSURFACEDATA sd;
  // After the fall-back a new surface gets only a DirectDraw object and is never put on the
  // restore list.
  ASSERT_TRUE(DDCreateSurface(&sd, 16, 16, 1, 0, 0, 0, 0));
  EXPECT_EQ(sd.lpDT, nullptr);
  EXPECT_NE(sd.lpDDObj, nullptr);
  EXPECT_TRUE(g_RestoreList.empty());
  DDReleaseSurface(&sd);
}

TEST_F(DrawTest, OldDisplayDriversRefuseDirect3DBeforeAnyContext) {
  // A driver interface version of 8 is refused before any Direct3D object is made; the report
  // message ends with that version number. Returning 9 afterwards lets the same Init succeed.
  g_lpfnGetDisplayDdiVersion = [] { return 8; };
  EXPECT_FALSE(Init(1, 32, 1));
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_EQ(lpD3D, nullptr);
  EXPECT_NE(Report().find("ビデオカードのドライバがDirectX9をサポートしていません！ 8"), std::string::npos);
  DDEnd();
  g_lpfnGetDisplayDdiVersion = [] { return 9; };
  EXPECT_TRUE(Init(1, 32, 1));
}

// Both cases call Init with the same arguments; only the desktop's refresh rate differs. At 60 Hz
// vertical sync stays on with the DEFAULT interval; at 75 Hz it is turned off, the interval stays
// IMMEDIATE and the report says so.
TEST_F(DrawTest, WindowedVerticalSyncNeedsASixtyHertzDesktop) {
  struct Case {
    int refresh;
    int vsync;
    UINT interval;
    bool refused;
  } cases[] = {{60, 1, D3DPRESENT_INTERVAL_DEFAULT, false}, {75, 0, D3DPRESENT_INTERVAL_IMMEDIATE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refresh);
    presenter.refreshRate = c.refresh;
    ASSERT_TRUE(Init(1, 32, 1, 1));
    EXPECT_EQ(g_bVSync, c.vsync);
    EXPECT_EQ(lpDTCon->d3dpp.PresentationInterval, c.interval);
    const std::string report = Report();
    EXPECT_NE(report.find("RefreshRate : " + std::to_string(c.refresh)), std::string::npos);
    EXPECT_EQ(report.find("垂直同期が無効になります") != std::string::npos, c.refused);
    DDEnd();
  }
}

// Codes 1–7 and 10–12 append their name and a newline to the error log and return false; 0, 8, 9,
// 13 and -1 append nothing and return true. Only the text added by this call is compared, so
// earlier log content does not matter.
TEST_F(DrawTest, InitErrorCodesAreNamedInTheErrorLog) {
  struct Case {
    int code;
    bool result;
    const char* name;
  } cases[] = {
      {0, true, nullptr},
      {1, false, "CREATEEX_ERR"},
      {2, false, "SETCOOPLEVEL_ERR"},
      {3, false, "SETDISPLAYMODE_ERR"},
      {4, false, "CREATESURFACE_ERR"},
      {5, false, "GETATTACHEDSURFACE_ERR"},
      {6, false, "CREATEPALETTE_ERR"},
      {7, false, "SETPALETTE_ERR"},
      {8, true, nullptr},
      {9, true, nullptr},
      {10, false, "CLIPPER_ERR"},
      {11, false, "SETHWND_ERR"},
      {12, false, "SETCLIPPER_ERR"},
      {13, true, nullptr},
      {-1, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string before = Errors();
    EXPECT_EQ(DDReportInitError(c.code), c.result);
    const std::string added = Errors().substr(before.size());
    EXPECT_EQ(added, c.name ? std::string(c.name) + "\n" : "");
  }
}

// The fifth Init argument picks the count: 1 gives one back buffer, while 0 and 2 both give two.
TEST_F(DrawTest, DirectDrawFullScreenMakesOneOrTwoBackBuffers) {
  for (int n : {1, 0, 2}) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(Init(0, 32, 0, 0, n));
    EXPECT_EQ(PrimarySD.lpDDObj->lpSurface->backBuffers.size(), n == 1 ? 1u : 2u);
    DDEnd();
  }
}

TEST_F(DrawTest, DirectDrawPalettesLayoutsWindowAndCursor) {
  // Full screen at 8 bits: the fixed palette on the primary; no pixel layout.
  SetCursorCount(2);
  // ShowCursor keeps a display count and hides the cursor below zero; full-screen set-up takes it
  // from 2 down to -1.
  ASSERT_TRUE(Init(0, 8, 0));
  IDirectDrawPalette* pal = PrimarySD.lpDDObj->lpSurface->palette;
  ASSERT_EQ(pal, lpDDPal);
  EXPECT_EQ(pal->entries[0].peBlue, 255);
  EXPECT_EQ(pal->entries[0].peRed, 0);
  EXPECT_EQ(pal->entries[7].peRed, 7);
  EXPECT_EQ(pal->entries[7].peGreen, 7);
  // A maximum of 0 for red means no pixel layout is filled in at 8 bits.
  EXPECT_EQ(g_PixelLayout.dwMaxR, 0u);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & WS_POPUP, WS_POPUP);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)), WS_EX_TOPMOST);
  EXPECT_EQ(CursorCount(), -1) << "full screen hides the cursor";
  DDEnd();

  // Full screen at 16 bits: the display's layout.
  ASSERT_TRUE(Init(0, 16, 0));
  EXPECT_EQ(PrimarySD.lpDDObj->lpSurface->palette, nullptr);
  EXPECT_EQ(g_PixelLayout.nShiftR, 11);
  EXPECT_EQ(g_PixelLayout.nShiftG, 5);
  EXPECT_EQ(g_PixelLayout.nShiftB, 0);
  EXPECT_EQ(g_PixelLayout.dwMaxR, 31u);
  EXPECT_EQ(g_PixelLayout.dwMaxG, 63u);
  EXPECT_EQ(g_PixelLayout.dwMaxB, 31u);
  DDEnd();

  // A window: the static colours at both ends, a clipper on the window, the cursor shown.
  SetCursorCount(-3);
  ASSERT_TRUE(Init(0, 32, 1));
  // In a window the palette keeps explicit entries at the low end and reserved entries in the
  // middle, where entry 100 holds green 100.
  EXPECT_EQ(lpDDPal->entries[5].peFlags, PC_EXPLICIT);
  EXPECT_EQ(lpDDPal->entries[5].peGreen, 0);
  EXPECT_EQ(lpDDPal->entries[100].peFlags, PC_RESERVED);
  EXPECT_EQ(lpDDPal->entries[100].peGreen, 100);
  EXPECT_EQ(lpDDClipper->hWnd, hwnd);
  EXPECT_EQ(g_PixelLayout.nShiftR, 16);
  EXPECT_EQ(nDesktopBpp, 32);
  EXPECT_EQ(DDClientRect.right - DDClientRect.left, 640);
  // From -3 the count is raised to 0, the first value at which the cursor shows.
  EXPECT_EQ(CursorCount(), 0) << "a window shows the cursor";
}

// Direct3D full screen sets the presenter's full-screen flag and hides the cursor (1 down to -1);
// DDEnd clears the flag again.
TEST_F(DrawTest, Direct3DFullScreenTakesTheScreenAndHidesTheCursor) {
  SetCursorCount(1);
  ASSERT_TRUE(Init(1, 32, 0));
  EXPECT_TRUE(presenter.fullscreen);
  EXPECT_EQ(CursorCount(), -1);
  DDEnd();
  EXPECT_FALSE(presenter.fullscreen);
}

TEST_F(DrawTest, ADirectDrawSurfaceLeftAtShutdownShowsTheLeakBox) {
  // Tells the fixture that a message box is expected at shutdown.
  expectLeakBox = true;
  ASSERT_TRUE(Init(0, 32, 0));
  DDSURFACEDATA forgotten;
  ASSERT_TRUE(DDCreateSurface(&forgotten, 8, 8, 0, 0, 0, 0, 0));
  DDEnd();
  // Exactly one leak box, captioned DirectDraw with the error icon; the forgotten surface is
  // released only after DDEnd.
  ASSERT_EQ(CountBoxes("解放漏れがあります"), 1u);
  EXPECT_EQ(env->Boxes().back().caption, "DirectDraw");
  EXPECT_EQ(env->Boxes().back().type, MB_ICONERROR);
  DDReleaseSurface(&forgotten);
}
