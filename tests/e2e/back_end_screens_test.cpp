// The sample game in a real window drawn by each back-end: the same screens reached by the same
// keys under Direct3D and under DirectDraw (System.ini's Direct3D=1 and Direct3D=0, windowed on
// the 24-bit display) show the same pictures and the same texts, and no pixel of the
// transparent colour. The one difference the back-ends keep is the edge of the texts: Direct3D's
// font is smoothed into its background, DirectDraw's is drawn solid (docs/running.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "draw/png_file.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "window_kit.h"
#include "x_display.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 640, kH = 480;

uint32_t Rgb(const Shot& s, int x, int y) { return s.At(x, y) & 0xFFFFFFu; }
int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 255); }
bool Light(uint32_t c) { return Channel(c, 16) >= 160 && Channel(c, 8) >= 160 && Channel(c, 0) >= 160; }
bool Yellow(uint32_t c) { return Channel(c, 16) > 200 && Channel(c, 8) > 160 && Channel(c, 0) < 120; }

// A rectangle [x0, x1) × [y0, y1) of the window.
struct Area {
  int x0 = 0, y0 = 0, x1 = kW, y1 = kH;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The world map's walker, which steps on the spot while it waits: its cell.
constexpr Area kWalker{288, 224, 320, 256};

// Whether a light pixel (the white of the texts) lies within one pixel of (x, y).
bool NearLight(const Shot& s, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < s.w && py < s.h && Light(Rgb(s, px, py))) return true;
    }
  return false;
}

// Pixels of the transparent colour, the palette file's magenta.
int Magenta(const Shot& s) {
  int n = 0;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) n += Rgb(s, x, y) == 0xFF00FFu;
  return n;
}

// How the DirectDraw shot differs from the Direct3D shot inside the area (but for `except`),
// beyond the edges of the texts; empty when it does not. A pixel may differ only next to a
// text's light pixels, and every 16-dot square holds about as much text in both (neither has
// less than half the light pixels of the other), so a text missing from one shot, or a
// different one, is told.
std::string Differences(const Shot& d3d, const Shot& dd, const Area& a, const Area& except = Area{0, 0, 0, 0}) {
  if (d3d.w != kW || d3d.h != kH || dd.w != kW || dd.h != kH) return "a shot is not 640 x 480";
  std::string out;
  int other = 0, ox0 = kW, oy0 = kH, ox1 = -1, oy1 = -1;
  for (int y = a.y0; y < a.y1; ++y)
    for (int x = a.x0; x < a.x1; ++x) {
      if (except.Holds(x, y) || Rgb(d3d, x, y) == Rgb(dd, x, y) || NearLight(d3d, x, y) || NearLight(dd, x, y))
        continue;
      ++other;
      ox0 = std::min(ox0, x), oy0 = std::min(oy0, y), ox1 = std::max(ox1, x), oy1 = std::max(oy1, y);
    }
  if (other)
    out += std::to_string(other) + " pixels away from the texts differ, within x " + std::to_string(ox0) + ".." +
           std::to_string(ox1) + ", y " + std::to_string(oy0) + ".." + std::to_string(oy1) + "; ";
  int squares = 0;
  for (int ty = a.y0; ty < a.y1; ty += 16)
    for (int tx = a.x0; tx < a.x1; tx += 16) {
      int l3 = 0, ld = 0;
      for (int y = ty; y < std::min(ty + 16, a.y1); ++y)
        for (int x = tx; x < std::min(tx + 16, a.x1); ++x) l3 += Light(Rgb(d3d, x, y)), ld += Light(Rgb(dd, x, y));
      if (std::max(l3, ld) < 8 || 2 * std::min(l3, ld) >= std::max(l3, ld)) continue;
      if (squares++ < 3)
        out += "the text at (" + std::to_string(tx) + ", " + std::to_string(ty) + "): " + std::to_string(l3) +
               " light pixels under Direct3D, " + std::to_string(ld) + " under DirectDraw; ";
    }
  if (squares > 3) out += std::to_string(squares) + " such squares in all";
  return out;
}

// The box the system draws its menus and messages in: the bounds of its frame's colour (the
// sample's box frame, 200 210 255) inside the area; empty when there is none.
Area BoxIn(const Shot& s, const Area& within) {
  Area box{kW, kH, -1, -1};
  int n = 0;
  for (int y = within.y0; y < within.y1; ++y)
    for (int x = within.x0; x < within.x1; ++x)
      if (Rgb(s, x, y) == 0xC8D2FFu) {
        ++n;
        box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x + 1), box.y1 = std::max(box.y1, y + 1);
      }
  // A frame: at least its four sides of 24 dots.
  return n >= 96 ? box : Area{0, 0, 0, 0};
}

// The pixels that differ between two shots, but for the world map's walker.
int Changed(const Shot& a, const Shot& b) {
  if (a.w != b.w || a.h != b.h) return kW * kH;
  int n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) n += !kWalker.Holds(x, y) && Rgb(a, x, y) != Rgb(b, x, y);
  return n;
}

// The title menu's star cursor: its row (the cursor column at x 192, rows 32 dots from y 256),
// -1 when it shows on none.
int TitleRow(const Shot& s) {
  if (s.w != kW || s.h != kH) return -1;
  for (int row = 0; row < 7; ++row)
    if (Yellow(Rgb(s, 192, 256 + 32 * row))) return row;
  return -1;
}

// The options screen's entry cursor: its row (x 48.., rows 16 dots from y 96), -1 when none.
int OptionsRow(const Shot& s) {
  if (s.w != kW || s.h != kH) return -1;
  for (int row = 0; row < 6; ++row)
    for (int x = 48; x < 64; ++x)
      if (Yellow(Rgb(s, x, 96 + 16 * row + 8))) return row;
  return -1;
}

// Whether most of the shot is black: a fade's end, between two screens.
bool MostlyBlack(const Shot& s) {
  size_t black = 0;
  for (uint32_t p : s.px) black += (p & 0xFFFFFFu) == 0;
  return 2 * black > s.px.size();
}

// With TW_E2E_SHOTS naming a folder, the shots laid side by side are kept there under their
// screen's and back-end's names, for a person to look at.
void Keep(const Shot& s, const std::string& name) {
  if (const char* folder = std::getenv("TW_E2E_SHOTS"))
    WritePngFile((std::string(folder) + "/back-end-" + name + ".png").c_str(), s.w, s.h, s.px.data());
}

constexpr int kRowOptions = 5;
constexpr int kAnswerMs = 15000;

// One player on a copy of the sample game with the back-end of System.ini's Direct3D key, driven
// by keys on the test's display.
class Game {
 public:
  Game(const XDisplay& display, const fs::path& dir, int direct3D, const std::string& stage = "")
      : display_(display) {
    const fs::path project = dir / (direct3D ? "d3d" : "ddraw");
    std::error_code ec;
    fs::create_directories(dir, ec);
    CopySampleGame(project.string());
    // The sample's own settings, but the back-end.
    std::string ini = "Direct3D=" + std::to_string(direct3D) + "\nWindowMode=1\nVSync=1\nShowFps=0\nEnglish=1\nExit\n";
    FILE* f = std::fopen((project / "System.ini").c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return;
    std::fwrite(ini.data(), 1, ini.size(), f);
    std::fclose(f);
    player_ = std::make_unique<Player>(display.Name(), project.string(), (dir / (direct3D ? "d3d.log" : "dd.log")).string(), stage);
    window_ = display.WaitWindow(player_->Pid(), {}, LoadStretchedMs(30000));
    EXPECT_NE(window_, 0u) << "no window; the program wrote:\n" << player_->Output();
    if (window_) display.Focus(window_);
  }
  ~Game() {
    if (!player_ || !window_) return;
    display_.RequestClose(window_);
    EXPECT_EQ(player_->WaitExit(ExitWaitMs()), 0) << player_->Output();
  }
  bool Ok() const { return window_ != 0; }

  Shot Capture() const { return CaptureKept(display_, window_); }

  bool WaitShot(const std::function<bool(const Shot&)>& cond, int ms, Shot* out = nullptr) const {
    return WaitFor(
        [&] {
          Shot s = Capture();
          if (!cond(s)) return false;
          if (out) *out = std::move(s);
          return true;
        },
        LoadStretchedMs(ms), 20);
  }

  // Waits until the condition holds of shots that stay the same (Changed) over a span that grows
  // with the load: a fade has ended, and what the screen shows stands. The last shot in *out.
  bool WaitSteady(const std::function<bool(const Shot&)>& cond, Shot* out, int ms = kAnswerMs) const {
    const int span = LoadStretchedMs(500);
    Shot last;
    long long since = 0;
    return WaitFor(
        [&] {
          Shot s = Capture();
          if (!cond(s) || last.px.empty() || Changed(s, last) != 0) {
            last = std::move(s);
            since = NowMs();
            return false;
          }
          if (NowMs() - since < span) return false;
          *out = std::move(s);
          return true;
        },
        LoadStretchedMs(ms), 20);
  }

  // A key held down until the screen answers (a frame reads the keys' state: a press held until
  // its answer cannot fall between two frames of a loaded machine), then let go; pressed again
  // only when no answer came in all the wait. Whether it answered.
  bool Press(const char* key, const std::function<bool(const Shot&)>& answered) {
    for (int i = 0; i < 3; ++i) {
      pause_.BeforePress();
      display_.Xdotool({"keydown", key});
      const bool done = WaitShot(answered, kAnswerMs);
      display_.Xdotool({"keyup", key});
      pause_.Released();
      if (done) return true;
      std::printf("%s was not answered: the press was lost\n", key);
    }
    return false;
  }
  // A key held as long as a frame surely sees it, not so long that a direction repeats.
  void Tap(const char* key) {
    pause_.BeforePress();
    display_.Xdotool({"keydown", key, "sleep", "0.15", "keyup", key});
    pause_.Released();
  }
  void KeyDown(const char* key) {
    pause_.BeforePress();
    display_.Xdotool({"keydown", key});
  }
  void KeyUp(const char* key) {
    display_.Xdotool({"keyup", key});
    pause_.Released();
  }

  // Moves the title menu's star to the row, one answered step at a time.
  bool TitleCursorTo(int row) {
    int now = -1;
    if (!WaitShot([&](const Shot& s) { return (now = TitleRow(s)) >= 0; }, kAnswerMs)) return false;
    for (int i = 0; i < 16 && now >= 0 && now != row; ++i) {
      const int before = now;
      bool moved = false;
      for (int k = 0; k < 3 && !moved; ++k) {
        Tap(now > row ? "Up" : "Down");
        moved = WaitShot([&](const Shot& s) { return (now = TitleRow(s)) >= 0 && now != before; }, kAnswerMs);
      }
      if (!moved) return false;
    }
    return now == row;
  }

 private:
  const XDisplay& display_;
  std::unique_ptr<Player> player_;
  unsigned long window_ = 0;
  KeyPause pause_{150};
};

class BackEndScreens : public testing::Test {
 protected:
  void SetUp() override { StartTestDisplay(display_); }

  // The menus' screens of one back-end: the title, the options, the world map and its stage
  // panel ("Play this stage" / "Not now"), each once it stands still.
  void MenuScreens(int direct3D, std::vector<Shot>* shots) {
    Game game(display_, dir_ / "menus", direct3D);
    ASSERT_TRUE(game.Ok());
    Shot title, options, map, panel;
    ASSERT_TRUE(game.WaitSteady([](const Shot& s) { return TitleRow(s) == 0; }, &title, 30000)) << "no title";
    ASSERT_TRUE(game.TitleCursorTo(kRowOptions));
    ASSERT_TRUE(game.Press("z", [](const Shot& s) { return TitleRow(s) == -1; }));
    ASSERT_TRUE(game.WaitSteady([](const Shot& s) { return OptionsRow(s) == 0; }, &options)) << "no options";
    ASSERT_TRUE(game.Press("x", [](const Shot& s) { return OptionsRow(s) == -1; }));
    ASSERT_TRUE(game.TitleCursorTo(0)) << "not back on the title";
    ASSERT_TRUE(game.Press("z", [](const Shot& s) { return TitleRow(s) == -1; }));
    ASSERT_TRUE(game.WaitSteady([](const Shot& s) { return TitleRow(s) == -1 && !MostlyBlack(s); }, &map))
        << "no world map";
    ASSERT_TRUE(game.Press("z", [&](const Shot& s) { return Changed(s, map) > 200; }));
    ASSERT_TRUE(game.WaitSteady([&](const Shot& s) { return Changed(s, map) > 200; }, &panel)) << "no stage panel";
    *shots = {title, options, map, panel};
  }

  // The meadow played at once from the command line: its start with the head-up display, the
  // sign's message as the hero walks past, and the in-game menu.
  struct StageShots {
    Shot start, sign, pause;
    Area message, menu;
  };
  void StageScreens(int direct3D, StageShots* out) {
    Game game(display_, dir_ / "stage", direct3D, "data\\stg4\\c01-1.stg4_000");
    ASSERT_TRUE(game.Ok());
    ASSERT_TRUE(game.WaitShot(SampleHeroAtStart, 30000, &out->start)) << "the stage is not drawn";
    // The sign's window over the sky, in the upper third, while the right key is held.
    const Area sky{0, 24, kW, 160};
    game.KeyDown("Right");
    const bool shown = game.WaitShot([&](const Shot& s) { return !BoxIn(s, sky).Empty(); }, kAnswerMs, &out->sign);
    game.KeyUp("Right");
    ASSERT_TRUE(shown) << "no message";
    out->message = BoxIn(out->sign, sky);
    ASSERT_TRUE(game.Press("space", [&](const Shot& s) { return !BoxIn(s, Area{0, 200, kW, kH}).Empty(); }));
    ASSERT_TRUE(game.WaitSteady([](const Shot& s) { return !BoxIn(s, Area{0, 200, kW, kH}).Empty(); }, &out->pause))
        << "no in-game menu";
    out->menu = BoxIn(out->pause, Area{0, 200, kW, kH});
  }

  TempDir dir_;
  XDisplay display_;
};

// The title, the options, the world map and the world map's stage panel: whole screens that
// stand still (but for the map's walker), the same under both back-ends but for the texts' edges.
TEST_F(BackEndScreens, MenusShowTheSameUnderDirectDrawAsUnderDirect3D) {
  if (IsSkipped() || HasFatalFailure()) return;
  std::vector<Shot> d3d, dd;
  ASSERT_NO_FATAL_FAILURE(MenuScreens(1, &d3d));
  ASSERT_NO_FATAL_FAILURE(MenuScreens(0, &dd));
  const char* const names[] = {"title", "options", "world-map", "stage-panel"};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    Keep(d3d[i], std::string(names[i]) + "-d3d");
    Keep(dd[i], std::string(names[i]) + "-ddraw");
    EXPECT_EQ(Magenta(d3d[i]), 0);
    EXPECT_EQ(Magenta(dd[i]), 0);
    EXPECT_EQ(Differences(d3d[i], dd[i], Area{}, i >= 2 ? kWalker : Area{0, 0, 0, 0}), "");
  }
}

// The meadow: nowhere the transparent colour (the hero, the enemies, the coins, the sign, the
// spring, the icons, the platforms are keyed); the head-up display, the sign's message and the
// in-game menu the same under both back-ends but for the texts' edges. The play under them
// runs on the wall clock, so only what stands still is laid side by side.
TEST_F(BackEndScreens, TheMeadowShowsTheSameUnderDirectDrawAsUnderDirect3D) {
  if (IsSkipped() || HasFatalFailure()) return;
  StageShots d3d, dd;
  ASSERT_NO_FATAL_FAILURE(StageScreens(1, &d3d));
  ASSERT_NO_FATAL_FAILURE(StageScreens(0, &dd));
  const std::pair<const Shot*, const char*> shots[] = {{&d3d.start, "meadow-d3d"}, {&d3d.sign, "sign-d3d"},
                                                       {&d3d.pause, "pause-d3d"},   {&dd.start, "meadow-ddraw"},
                                                       {&dd.sign, "sign-ddraw"},    {&dd.pause, "pause-ddraw"}};
  for (const auto& [shot, name] : shots) {
    Keep(*shot, name);
    EXPECT_EQ(Magenta(*shot), 0) << name;
  }
  EXPECT_EQ(Differences(d3d.start, dd.start, Area{0, 0, kW, 20}), "") << "the head-up display";
  ASSERT_EQ(std::vector<int>({d3d.message.x0, d3d.message.y0, d3d.message.x1, d3d.message.y1}),
            std::vector<int>({dd.message.x0, dd.message.y0, dd.message.x1, dd.message.y1}));
  EXPECT_EQ(Differences(d3d.sign, dd.sign, d3d.message), "") << "the sign's message";
  ASSERT_EQ(std::vector<int>({d3d.menu.x0, d3d.menu.y0, d3d.menu.x1, d3d.menu.y1}),
            std::vector<int>({dd.menu.x0, dd.menu.y0, dd.menu.x1, dd.menu.y1}));
  EXPECT_EQ(Differences(d3d.pause, dd.pause, d3d.menu), "") << "the in-game menu";
}

}  // namespace
