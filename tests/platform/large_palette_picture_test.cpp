// Large 256-colour pictures made into textures: whatever the picture's width, every texel is the
// colour of its pixel's palette entry (the key colour transparent black), the rows of a large
// texture as well as those of a small one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bmp_builder.h"
#include "device_fixture.h"
#include "platform/d3dx9.h"
#include "support/temp_dir.h"

namespace {

using LargePalettePicture = DeviceTest;

uint32_t LppColour(int i) { return (0x405060u + static_cast<uint32_t>(i) * 0x010307u) & 0xFFFFFFu; }
int LppIndex(int x, int y) { return (x * 7 + y * 13 + x / 5) & 255; }

std::string LppPicture(int w, int h) {
  BmpSpec s;
  s.width = w;
  s.height = h;
  s.bitCount = 8;
  for (int i = 0; i < 256; ++i) s.palette.push_back(LppColour(i));
  std::vector<uint32_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back(static_cast<uint32_t>(LppIndex(x, y)));
  s.data = PackRows(8, w, h, px);
  return BuildBmp(s);
}

TEST_F(LargePalettePicture, EveryTexelIsItsPixelsPaletteColourAtAnyWidth) {
  TempDir dir;
  // Widths of every remainder by 4; the texture of 4 bytes a texel passes 256 KB from 128 × 128
  // on, the file itself from about 512 × 512.
  const struct {
    int w, h;
  } sizes[] = {{13, 5}, {301, 300}, {302, 300}, {303, 301}, {300, 300}, {517, 510}};
  const D3DCOLOR key = 0xFF000000u | LppColour(77);
  for (const auto& size : sizes) {
    const std::string file = WriteBmp(dir.path(), "pic.bmp", LppPicture(size.w, size.h));
    for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
      SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << " format " << format);
      IDirect3DTexture9* t = nullptr;
      D3DXIMAGE_INFO info{};
      ASSERT_EQ(D3DXCreateTextureFromFileExA(dev, file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, format,
                                             D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, key, &info, nullptr,
                                             &t),
                D3D_OK);
      EXPECT_EQ(info.Width, static_cast<UINT>(size.w));
      EXPECT_EQ(info.Height, static_cast<UINT>(size.h));
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
      int wrong = 0;
      std::string first;
      for (int y = 0; y < size.h; ++y) {
        for (int x = 0; x < size.w; ++x) {
          uint32_t v = 0;
          std::memcpy(&v, static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
          const uint32_t c = 0xFF000000u | LppColour(LppIndex(x, y));
          uint32_t want = c;
          if (c == key) want = 0;
          else if (format == D3DFMT_X8R8G8B8) want = c & 0xFFFFFFu;
          if (format == D3DFMT_X8R8G8B8) v &= 0xFFFFFFu;
          if (v != want && wrong++ == 0)
            first = testing::PrintToString(x) + "," + testing::PrintToString(y) + ": " + testing::PrintToString(v) +
                    " for " + testing::PrintToString(want);
        }
      }
      t->UnlockRect(0);
      t->Release();
      EXPECT_EQ(wrong, 0) << "first at " << first;
    }
  }
}

}  // namespace
