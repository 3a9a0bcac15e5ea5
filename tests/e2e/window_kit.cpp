/*
 * Test helpers that run the player in a real X window, start the virtual display, capture the
 * window's pixels and look for known pictures in them. Player spawns the program with its log as
 * output and reaps it through waitpid; WaitExit and Running set pid_ to -1 once it is reaped, so
 * the destructor kills and waits only for a process still owned. Captures pass through Keep, which
 * can also save them as PNG files. The pixel checks read 0x00RRGGBB values at fixed places of a
 * 640 x 480 shot, and ReadBmp8 decodes reference bitmaps of the sample game.
 */
#include "window_kit.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "draw/png_file.h"
#include "platform/text_engine.h"
#include "support/bytes.h"
#include "support/soundfont.h"
#include "support/spawn.h"
#include "support/wait.h"

const std::vector<std::string> kSoftwareRenderer = {"SDL_RENDER_DRIVER=software", "SDL_FRAMEBUFFER_ACCELERATION=0"};
// Bare names, with no "=value", take these variables out of the player's environment. Because
// SDL_RENDER_DRIVER is named, the constructor does not append kSoftwareRenderer either.
const std::vector<std::string> kDesktopRenderer = {"SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"};

bool ReadBmp8(const std::string& path, Picture* out) {
  const std::string b = ReadFileBytes(path);
  // Builds the value from the byte at at+3 down to at, so the file's first byte becomes the lowest
  // byte.
  const auto Le32 = [](const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
  };
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t offset = Le32(b, 10), header = Le32(b, 14);
  const int w = static_cast<int>(Le32(b, 18)), h = static_cast<int>(Le32(b, 22));
  // Offset 28 holds the bits per pixel in its low 16 bits, and offset 30 the compression, which
  // must be 0. A height of zero or less, as top-down bitmaps store it, is refused.
  if ((Le32(b, 28) & 0xFFFF) != 8 || Le32(b, 30) != 0 || w <= 0 || h <= 0) return false;
  uint32_t colours = Le32(b, 46);
  if (colours == 0) colours = 256;
  // Rows are padded to 4 bytes: a width of 10 gives a stride of 12.
  const size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
  // The file must hold every row, and the palette, which follows the header at 14 + header, must
  // end before the pixel data.
  if (b.size() < offset + stride * h || 14 + header + 4 * colours > offset) return false;
  out->w = w;
  out->h = h;
  out->rgb.assign(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stored bottom-up, so the top row y = 0 is read from the last stored row.
      const uint8_t index = static_cast<uint8_t>(b[offset + stride * (h - 1 - y) + x]);
      // A palette entry is stored as blue, green, red, 0, so reading it as little-endian and
      // masking gives 0x00RRGGBB. An index past the palette gives black.
      out->rgb[static_cast<size_t>(y) * w + x] = index < colours ? Le32(b, 14 + header + 4 * index) & 0xFFFFFF : 0;
    }
  return true;
}

Player::Player(const std::string& display, const std::string& project, const std::string& log,
               const std::string& stage, const std::vector<std::string>& env)
    : log_(log) {
  SpawnSpec spec;
  spec.args = {"tessellwhirl", "--project", project};
  if (!stage.empty()) spec.args.push_back(stage);
  spec.env = WithSmallSoundfont(env);
  // The software renderer is added only when the caller has not chosen a driver.
  if (!NamesVariable(env, "SDL_RENDER_DRIVER")) spec.env.insert(spec.env.end(), kSoftwareRenderer.begin(), kSoftwareRenderer.end());
  spec.env.insert(spec.env.end(), {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER",
                                   "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=1:max_uar_stack_size_log=16",
                                   "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"});
  // Standard output and standard error go to the same log, which Output reads back.
  spec.out = spec.err = log;
  pid_ = SpawnProgram(TW_PLAYER_EXE, spec);
}

// The pause is counted from the release. Work the test does before the next press uses up part of
// it.
void KeyPause::Released() { readyAt_ = NowMs() + LoadStretchedMs(ms_); }

void KeyPause::BeforePress() const {
  const long long left = readyAt_ - NowMs();
  if (left > 0) SleepMs(static_cast<int>(left));
}

int TitleCursorRow(const Shot& shot) {
  if (shot.w != 640 || shot.h != 480) return -1;
  for (int row = 0; row < 7; ++row) {
    // The cursor is sampled at x 192, y 256 + 32 * row, 16 pixels inside each cell: row 3 reads y
    // 352. It matches when red is above 200, green above 160 and blue below 120.
    const uint32_t c = shot.At(192, 256 + 32 * row);
    if (((c >> 16) & 255) > 200 && ((c >> 8) & 255) > 160 && (c & 255) < 120) return row;
  }
  return -1;
}

bool LoadedOpenGl(pid_t pid) {
  // /proc/<pid>/maps lists every file mapped into the process, shared libraries included.
  return ReadFileBytes("/proc/" + std::to_string(pid) + "/maps").find("/libGLX") != std::string::npos;
}

Player::~Player() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // The wait reaps the killed child, so it does not stay a zombie.
    waitpid(pid_, nullptr, 0);
  }
}

int Player::WaitExit(int ms) {
  int status = 0;
  // Polls every 20 ms. waitpid with WNOHANG returns the pid only once the child has ended.
  const bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms, 20);
  if (!ended) {
    const std::string stacks = log_ + ".stacks";
    // The threads' stacks are saved before the kill, while the process can still be inspected.
    if (WriteThreadStacks(pid_, stacks)) {
      std::printf("the program did not end; its threads:\n%s\n", ReadFileBytes(stacks).c_str());
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  // The process has been reaped at this point, so the destructor must not signal this pid again.
  pid_ = -1;
  if (!ended) return -1;
  // An end by a signal returns 1000 plus the signal number: SIGABRT (6) gives 1006.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

bool Player::Running() {
  int status = 0;
  if (pid_ <= 0) return false;
  // waitpid returns 0 while the child runs. Any value other than the pid is reported as still
  // running.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  pid_ = -1;
  return false;
}

std::string Player::Output() const { return ReadFileBytes(log_); }

void StartTestDisplay(XDisplay& display) {
  if (!ProgramInstalled("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  ASSERT_TRUE(ProgramInstalled("xdotool")) << "xdotool is not installed (tools/setup_debian.sh)";
  std::string error;
  ASSERT_TRUE(display.Start(&error, LoadStretchedMs(10000))) << error;
}

void CopySampleGame(const std::string& project) {
  std::error_code ec;
  // The error_code overload reports failure instead of throwing.
  std::filesystem::copy(TW_SAMPLE_GAME_DIR, project, std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << "cannot copy the sample game to " << project << ": " << ec.message();
}

namespace {

// Writes the shot to the folder of TW_E2E_SHOTS, when set.
void Keep(const Shot& shot) {
  if (const char* folder = std::getenv("TW_E2E_SHOTS")) {
    // The count is shared by every test of the run, so file names never repeat even when a test
    // name does.
    static int count = 0;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? test->name() : "shot";
    // A parameterised test's name holds a slash.
    for (char& c : name) c = c == '/' ? '-' : c;
    char file[512];
    std::snprintf(file, sizeof file, "%s/%s-%03d.png", folder, name.c_str(), count++);
    WritePngFile(file, shot.w, shot.h, shot.px.data());
  }
}

}  // namespace

Shot CaptureKept(const XDisplay& display, unsigned long window) {
  Shot shot;
  EXPECT_TRUE(display.Capture(window, &shot));
  Keep(shot);
  return shot;
}

Shot CaptureOnScreenKept(const XDisplay& display, unsigned long window) {
  Shot shot;
  EXPECT_TRUE(display.CaptureOnScreen(window, &shot));
  Keep(shot);
  return shot;
}

namespace {

// A line "tessellwhirl: the <what> was closed from outside: window 0x... destroyed by another
// program" in the output.
bool NamesTheLoss(const std::string& output, const std::string& what) {
  const std::string line = "tessellwhirl: the " + what + " was closed from outside: window 0x";
  for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) {
    // Takes the text up to the line feed. Without a line feed, find returns npos, the length wraps
    // to a huge value, and substr stops at the end of the output.
    const std::string rest = output.substr(at + line.size(), output.find('\n', at) - at - line.size());
    if (rest.find(" destroyed by another program") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool NamesTheLostWindow(const std::string& output) { return NamesTheLoss(output, "window"); }

bool NamesTheLostDialog(const std::string& output) { return NamesTheLoss(output, "dialog"); }

std::vector<std::string> RegularFilesIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file()) files.push_back(e.path().filename().string());
  return files;
}

std::vector<std::pair<int, int>> FindDialogText(const Shot& shot, const std::string& sjis, uint32_t background) {
  std::vector<std::pair<int, int>> found;
  std::shared_ptr<gfx::TextFace> face = gfx::TextFace::Open("ＭＳ Ｐゴシック", -12, 0, false);
  if (!face) return found;
  const int w = face->TextWidth(sjis.c_str(), static_cast<int>(sjis.size()));
  const int h = face->CellHeight();
  std::vector<uint8_t> ink(static_cast<size_t>(w) * h, 0);
  face->Render(sjis.c_str(), static_cast<int>(sjis.size()), 0, 0, [&](int x, int y, int a) {
    // Any nonzero alpha counts as ink, which matches text drawn without anti-aliasing.
    if (x >= 0 && x < w && y >= 0 && y < h && a) ink[static_cast<size_t>(y) * w + x] = 1;
  });
  // The colour of each pixel of the cell; its first black pixel is tried at each place first, since
  // few places of a shot have black there (the window tests look for texts many times a second).
  std::vector<uint32_t> want(ink.size());
  size_t first = ink.size();
  for (size_t i = 0; i < ink.size(); ++i) {
    want[i] = ink[i] ? 0x000000u : background;
    if (ink[i] && first == ink.size()) first = i;
  }
  // A cell without ink (an empty text, or one of spaces) has its first pixel tried first.
  if (first == ink.size()) first = 0;
  const bool tryFirst = first < ink.size();
  const int firstX = tryFirst ? static_cast<int>(first % w) : 0, firstY = tryFirst ? static_cast<int>(first / w) : 0;
  const uint32_t* px = shot.px.data();
  // Every origin where the whole cell fits inside the shot is tried.
  for (int oy = 0; oy + h <= shot.h; ++oy)
    for (int ox = 0; ox + w <= shot.w; ++ox) {
      if (tryFirst && (px[static_cast<size_t>(oy + firstY) * shot.w + ox + firstX] & 0xFFFFFF) != want[first]) continue;
      bool same = true;
      for (int y = 0; y < h && same; ++y) {
        const uint32_t* row = px + static_cast<size_t>(oy + y) * shot.w + ox;
        const uint32_t* cell = want.data() + static_cast<size_t>(y) * w;
        // Only the low 24 bits are compared, because captured pixels carry an alpha byte of 0xFF.
        for (int x = 0; x < w && same; ++x) same = (row[x] & 0xFFFFFF) == cell[x];
      }
      if (same) found.emplace_back(ox, oy);
    }
  return found;
}

bool SampleHeroAtStart(const Shot& shot) {
  if (shot.w != 640 || shot.h != 480) return false;
  int n = 0;
  for (int y = 360; y < 416; ++y)
    for (int x = 20; x < 80; ++x) n += (shot.At(x, y) & 0xFFFFFF) == 0xDC2828;
  return n >= 10;
}
