#include "platform/d3dx9.h"

#include <gtest/gtest.h>

#include "bmp_builder.h"
#include "device_fixture.h"
#include "platform/bmp.h"
#include "support/temp_dir.h"

namespace {

using D3DXTest = DeviceTest;

// A 3 × 2 8-bit picture whose top-left pixel has the key colour magenta.
std::string KeyedPicture() {
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  s.bitCount = 8;
  s.palette = {0xFF00FF, 0x102030, 0xFFFFFF};
  s.clrUsed = 3;
  s.data = PackRows(8, 3, 2, {0, 1, 2, 2, 1, 0});
  return BuildBmp(s);
}

TEST_F(D3DXTest, TextureFromFileKeysAndPadsWithTransparentBlack) {
  TempDir dir;
  const std::string file = WriteBmp(dir.path(), "pic.bmp", KeyedPicture());
  struct Row {
    D3DFORMAT format;
    D3DPOOL pool;
    DWORD usage;
    std::vector<uint32_t> expect;  // 4 × 4 texels
  };
  const Row rows[] = {
      {D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 0,
       {0, 0xFF102030, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFF102030, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {D3DFMT_A1R5G5B5, D3DPOOL_SYSTEMMEM, D3DUSAGE_DYNAMIC,
       {0, 0x8886, 0xFFFF, 0, 0xFFFF, 0x8886, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  const std::shared_ptr<const gfx::Dib> picture = gfx::LoadBmpFileShared(file.c_str());
  ASSERT_TRUE(picture);
  for (const Row& r : rows) {
    for (const bool fromFile : {true, false}) {
      SCOPED_TRACE(r.format);
      SCOPED_TRACE(fromFile ? "from the file" : "from the picture already loaded");
      IDirect3DTexture9* t = nullptr;
      if (fromFile) {
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXCreateTextureFromFileExA(dev, file.c_str(), 4, 4, 1, r.usage, r.format, r.pool,
                                               D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFFFF00FF, &info, nullptr, &t),
                  D3D_OK);
        EXPECT_EQ(info.Width, 3u);
        EXPECT_EQ(info.Height, 2u);
      } else {
        ASSERT_EQ(D3DXCreateTextureFromDib(dev, *picture, 4, 4, r.usage, r.format, r.pool, 0xFFFF00FF, &t), D3D_OK);
      }
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
      std::vector<uint32_t> got;
      const int bpp = r.format == D3DFMT_A8R8G8B8 ? 4 : 2;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          uint32_t v = 0;
          std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * bpp, static_cast<size_t>(bpp));
          got.push_back(v);
        }
      }
      t->UnlockRect(0);
      t->Release();
      EXPECT_EQ(got, r.expect) << PixelList(got);
    }
  }
}

TEST_F(D3DXTest, TextureFromFileSizesAndFailures) {
  TempDir dir;
  const std::string file = WriteBmp(dir.path(), "pic.bmp", KeyedPicture());
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev, file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8,
                                         D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
            D3D_OK);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 3u);
  EXPECT_EQ(d.Height, 2u);
  t->Release();

  const std::string missing = dir.path() + "/none.bmp";
  EXPECT_EQ(D3DXCreateTextureFromFileExA(dev, missing.c_str(), 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
            D3DXERR_INVALIDDATA);
  gfx::SetVideoMemoryBudgetForTest(0);
  EXPECT_EQ(D3DXCreateTextureFromFileExA(dev, file.c_str(), 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                         D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &t),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(t, nullptr);
  const std::shared_ptr<const gfx::Dib> picture = gfx::LoadBmpFileShared(file.c_str());
  ASSERT_TRUE(picture);
  t = reinterpret_cast<IDirect3DTexture9*>(&t);
  EXPECT_EQ(D3DXCreateTextureFromDib(dev, *picture, 4, 4, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     0, &t),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(t, nullptr);
}

TEST_F(D3DXTest, EmptyTexture) {
  IDirect3DTexture9* t = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 100, 40, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
  D3DSURFACE_DESC d{};
  t->GetLevelDesc(0, &d);
  EXPECT_EQ(d.Width, 100u);  // no power-of-two rounding on this device
  EXPECT_EQ(d.Height, 40u);
  EXPECT_EQ(d.Usage, D3DUSAGE_RENDERTARGET);
  t->Release();
}

TEST_F(D3DXTest, SpriteModulatesBlendsAndGroupsByTexture) {
  auto target = Target(D3DFMT_A8R8G8B8, 4, 1, 0xFF000000);
  dev->SetRenderTarget(0, Level(target.get()));
  auto red = Texture(D3DFMT_A8R8G8B8, 2, 1, {0xFFFF0000, 0x00FF0000});
  auto blue = Texture(D3DFMT_A8R8G8B8, 1, 1, {0xFF0000FF});
  ID3DXSprite* sprite = nullptr;
  ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
  const D3DXVECTOR3 at0{0, 0, 0}, at2{2, 0, 0}, at3{3, 0, 0};
  EXPECT_EQ(sprite->Draw(red.get(), nullptr, nullptr, &at0, 0xFFFFFFFF), D3DERR_INVALIDCALL);  // not begun
  ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE), D3D_OK);
  EXPECT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3DERR_INVALIDCALL);
  // Queued red, blue, red: the groups are red (both), then blue, so blue lands last on pixel 3.
  ASSERT_EQ(sprite->Draw(red.get(), nullptr, nullptr, &at0, 0xFFFFFFFF), D3D_OK);
  ASSERT_EQ(sprite->Draw(blue.get(), nullptr, nullptr, &at3, 0x80FFFFFF), D3D_OK);
  const RECT first{0, 0, 1, 1};
  ASSERT_EQ(sprite->Draw(red.get(), &first, nullptr, &at3, 0xFF808080), D3D_OK);
  ASSERT_EQ(sprite->Draw(red.get(), &first, nullptr, &at2, 0xFFFFFFFF), D3D_OK);
  ASSERT_EQ(sprite->End(), D3D_OK);
  const std::vector<uint32_t> got = Read(target.get());
  EXPECT_EQ(got[0], 0xFFFF0000u);
  EXPECT_EQ(got[1], 0xFF000000u);  // the transparent texel
  EXPECT_EQ(got[2], 0xFFFF0000u);
  // Pixel 3: red at half brightness (round(255 × 128 / 255) = 0x80), then blue at half alpha
  // over it: A round((128 × 128 + 255 × 127) / 255) = 0xBF, R round(128 × 127 / 255) = 0x40
  // (63.75, cut 0x3F), B 0x80.
  EXPECT_EQ(got[3], 0xBF400080u) << PixelList(got);
  sprite->Release();
}

// A batch whose sprites a drawing would split into several runs (more sprites than 16-bit
// indices number, a change of texture, then the first texture again; in queue order and grouped
// by texture) draws each sprite once, where it was queued: half-transparent white and green
// texels on opaque black, one pixel each, are white or green at half strength (round(255 × 128
// / 255) = 0x80) under the alpha round((128 × 128 + 255 × 127) / 255) = 0xBF. A sprite drawn a
// second time in a later run would be brighter, or of the later run's colour.
TEST_F(D3DXTest, EveryRunOfASpriteBatchDrawsItsOwnSpritesOnce) {
  const int width = 640, height = 110;
  auto target = Target(D3DFMT_A8R8G8B8, width, height, 0xFF000000);
  dev->SetRenderTarget(0, Level(target.get()));
  auto white = Texture(D3DFMT_A8R8G8B8, 1, 1, {0xFFFFFFFF});
  auto green = Texture(D3DFMT_A8R8G8B8, 1, 1, {0xFF00FF00});
  struct At {
    int x, y;
    bool green;
  };
  std::vector<At> sprites;
  const int longRun = 65536 + 100;
  for (int i = 0; i < longRun; ++i) sprites.push_back({i % width, i / width, false});
  for (int i = 0; i < 50; ++i) sprites.push_back({i, height - 2, true});
  for (int i = 0; i < 50; ++i) sprites.push_back({i, height - 1, false});
  ID3DXSprite* sprite = nullptr;
  ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
  for (DWORD sort : {DWORD{0}, DWORD{D3DXSPRITE_SORT_TEXTURE}}) {
    SCOPED_TRACE(sort ? "grouped by texture" : "in queue order");
    dev->SetRenderTarget(0, Level(target.get()));
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND | sort), D3D_OK);
    for (const At& a : sprites) {
      const D3DXVECTOR3 at{static_cast<float>(a.x), static_cast<float>(a.y), 0};
      ASSERT_EQ(sprite->Draw(a.green ? green.get() : white.get(), nullptr, nullptr, &at, 0x80FFFFFF), D3D_OK);
    }
    ASSERT_EQ(sprite->End(), D3D_OK);
    const std::vector<uint32_t> got = Read(target.get());
    int wrong = 0;
    for (const At& a : sprites) {
      const uint32_t want = a.green ? 0xBF008000u : 0xBF808080u;
      const uint32_t p = got[static_cast<size_t>(a.y * width + a.x)];
      if (p != want && ++wrong <= 5) ADD_FAILURE() << "at " << a.x << "," << a.y << ": " << std::hex << p;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(got[static_cast<size_t>((height - 2) * width + 50)], 0xFF000000u) << "nothing beside the sprites";
  }
  sprite->Release();
}

TEST_F(D3DXTest, SpriteDrawsOnlyInsideAScene) {
  auto tex = Texture(D3DFMT_A8R8G8B8, 1, 1, {0xFFFFFFFF});
  ID3DXSprite* sprite = nullptr;
  ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
  dev->EndScene();
  ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
  ASSERT_EQ(sprite->Draw(tex.get(), nullptr, nullptr, nullptr, 0xFFFFFFFF), D3D_OK);
  EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
  sprite->Release();
  dev->BeginScene();
}

ID3DXFont* g_made = nullptr;
HRESULT FakeFactory(IDirect3DDevice9*, const D3DXFONT_DESCA* desc, ID3DXFont** out) {
  EXPECT_STREQ(desc->FaceName, "face");
  EXPECT_EQ(desc->Height, 16);
  *out = g_made;
  return D3D_OK;
}

TEST_F(D3DXTest, FontComesFromTheTextEngine) {
  D3DXFONT_DESCA desc{};
  desc.Height = 16;
  desc.Weight = 400;
  desc.CharSet = 128;
  std::strcpy(desc.FaceName, "face");
  ID3DXFont* font = nullptr;
  ASSERT_EQ(D3DXCreateFontIndirectA(dev, &desc, &font), D3D_OK);  // no engine: a font that draws nothing
  RECT r{5, 6, 100, 100};
  EXPECT_EQ(font->DrawTextA(nullptr, "abc", -1, &r, DT_CALCRECT, 0xFFFFFFFF), 0);
  EXPECT_EQ(r.right, 5);
  EXPECT_EQ(r.bottom, 6);
  ID3DXFont* nullFont = font;
  SetD3DXFontFactory(&FakeFactory);
  g_made = nullFont;
  font = nullptr;
  ASSERT_EQ(D3DXCreateFontIndirectA(dev, &desc, &font), D3D_OK);
  EXPECT_EQ(font, nullFont);
  SetD3DXFontFactory(nullptr);
  font->Release();
}

}  // namespace

namespace {

// The texture of a picture, a row at a time, against the rule applied pixel by pixel: every kind
// of picture, into every texture format, without a key and with the colour of a pixel of the
// picture as the key, into a texture larger than the picture whose memory held other bytes.
TEST(D3DXFill, EveryKindOfPictureGivesThePixelByPixelTexels) {
  const gfx::PixelFormat formats[] = {gfx::PixelFormat::kX8R8G8B8, gfx::PixelFormat::kA8R8G8B8,
                                      gfx::PixelFormat::kR5G6B5, gfx::PixelFormat::kA1R5G5B5};
  for (const BmpKind& kind : EveryBmpKind()) {
    SCOPED_TRACE(kind.name);
    gfx::Dib dib;
    ASSERT_TRUE(gfx::DecodeBmp(reinterpret_cast<const uint8_t*>(kind.file.data()), kind.file.size(), &dib));
    for (const gfx::PixelFormat format : formats) {
      SCOPED_TRACE(static_cast<int>(format));
      for (const D3DCOLOR key : {D3DCOLOR{0}, D3DCOLOR{0xFF000000u | dib.ColorAt(2, 1)}}) {
        gfx::PixelBuffer px;
        // A width of odd 16-bit texels leaves padding at each row's end.
        ASSERT_TRUE(px.Allocate(format, dib.width + 3, dib.height + 2));
        std::fill(px.bits.begin(), px.bits.end(), 0xAB);
        D3DXFillTextureFromDib(px, dib, key);
        gfx::PixelBuffer expect;
        ASSERT_TRUE(expect.Allocate(format, px.width, px.height));
        for (int y = 0; y < dib.height; ++y) {
          for (int x = 0; x < dib.width; ++x) {
            uint32_t c = 0xFF000000u | dib.ColorAt(x, y);
            if (key != 0 && c == key) c = 0;
            expect.Set(x, y, gfx::NarrowFromArgb(format, c));
          }
        }
        ASSERT_EQ(std::vector<uint8_t>(px.bits.begin(), px.bits.end()),
                  std::vector<uint8_t>(expect.bits.begin(), expect.bits.end()))
            << "key " << key;
      }
    }
  }
}

}  // namespace
