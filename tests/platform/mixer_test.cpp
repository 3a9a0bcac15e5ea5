#include "platform/mixer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/report_sink.h"
#include "platform/thread.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

// Adds a constant to every frame and records the clocks it was called with.
struct Constant : AudioSource {
  Constant(float left, float right) : l(left), r(right) {}
  void Mix(float* out, int frames, uint64_t clock) override {
    clocks.push_back(clock);
    for (int i = 0; i < frames; ++i) {
      out[2 * i] += l;
      out[2 * i + 1] += r;
    }
  }
  float l, r;
  std::vector<uint64_t> clocks;
};

TEST(AudioMixer, SumsItsSourcesClipsAndCountsFrames) {
  AudioMixer mixer(48000);
  EXPECT_EQ(mixer.Rate(), 48000);
  Constant a(0.25f, -0.5f), b(0.5f, -0.75f);
  mixer.AddSource(&a);
  mixer.AddSource(&b);
  mixer.AddSource(&a);  // registered once only
  std::vector<float> out(8, 9.0f);
  mixer.Render(out.data(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(out[2 * i], 0.75f);
    EXPECT_FLOAT_EQ(out[2 * i + 1], -1.0f);  // -1.25 saturates
  }
  mixer.Render(out.data(), 3);
  EXPECT_EQ(mixer.SampleClock(), 7u);
  EXPECT_EQ(a.clocks, (std::vector<uint64_t>{0, 4}));

  mixer.RemoveSource(&a);
  mixer.Render(out.data(), 2);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_EQ(a.clocks.size(), 2u);
  EXPECT_EQ(b.clocks.back(), 7u);
}

class ReportLines {
 public:
  ReportLines() {
    lines().clear();
    SetReportSink(&Add);
  }
  ~ReportLines() { SetReportSink(nullptr); }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> v;
    return v;
  }

 private:
  static void Add(const char* line) { lines().push_back(line); }
};

// Sets an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_) setenv(name_.c_str(), old_.c_str(), 1);
    else unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

bool ClockAdvances(AudioMixer* mixer) {
  uint64_t start = mixer->SampleClock();
  for (int i = 0; i < 2000; ++i) {
    if (mixer->SampleClock() > start) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(AudioOutput, OneSharedMixerUntilTheLastRelease) {
  SetAudioOutputManual(true);
  AudioMixer* a = AcquireAudioOutput();
  AudioMixer* b = AcquireAudioOutput();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Rate(), 44100);
  std::vector<float> out(2 * 16);
  a->Render(out.data(), 16);
  ReleaseAudioOutput();
  EXPECT_EQ(AcquireAudioOutput()->SampleClock(), 16u);  // still the same
  ReleaseAudioOutput();
  ReleaseAudioOutput();
  ReleaseAudioOutput();  // one too many: ignored
  EXPECT_EQ(AcquireAudioOutput()->SampleClock(), 0u);  // a new one
  ReleaseAudioOutput();
  SetAudioOutputManual(false);
}

std::vector<std::string> g_silenceTold;
void TellSilence(const char* reason) { g_silenceTold.push_back(reason); }

TEST(AudioOutput, TheDeviceDrivesTheMixerWithoutAReportLine) {
  ReportLines report;
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  // A device that opens, whatever the driver, is sound: nobody is told of silence.
  g_silenceTold.clear();
  SetAudioSilenceTeller(&TellSilence);
  AudioMixer* mixer = AcquireAudioOutput();
  ASSERT_NE(mixer, nullptr);
  Constant source(0.1f, 0.1f);
  mixer->AddSource(&source);
  EXPECT_TRUE(ClockAdvances(mixer));
  mixer->RemoveSource(&source);
  ReleaseAudioOutput();
  SetAudioSilenceTeller(nullptr);
  EXPECT_TRUE(ReportLines::lines().empty());
  EXPECT_TRUE(g_silenceTold.empty());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// What the device is handed, read back from SDL's disk driver, which writes each block the
// callback fills to a file as it stands: a source's frames clipped to ±1.0, and silence before
// the source is added and after it is removed. Nothing else: no block is lost or silenced.
TEST(AudioOutput, TheDeviceIsHandedTheRenderedFrames) {
  TempDir dir;
  const std::string file = dir / "device.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv output("SDL_DISKAUDIOFILE", file.c_str());
  ReportLines report;
  AudioMixer* mixer = AcquireAudioOutput();
  ASSERT_NE(mixer, nullptr);
  // 0.75 passes; -1.25 saturates to -1.0.
  Constant source(0.75f, -1.25f);
  mixer->AddSource(&source);
  // Two whole blocks of the source (512 frames each) are at the device once the clock has gone
  // three blocks past the one it was added in.
  const uint64_t added = mixer->SampleClock();
  EXPECT_TRUE(WaitFor([&] { return mixer->SampleClock() >= added + 4 * 512; }, LoadStretchedMs(10000)));
  mixer->RemoveSource(&source);
  const uint64_t removed = mixer->SampleClock();
  EXPECT_TRUE(WaitFor([&] { return mixer->SampleClock() >= removed + 2 * 512; }, LoadStretchedMs(10000)));
  ReleaseAudioOutput();
  EXPECT_TRUE(ReportLines::lines().empty());

  std::ifstream in(file, std::ios::binary);
  std::vector<float> frames;
  float pair[2];
  while (in.read(reinterpret_cast<char*>(pair), sizeof pair)) frames.insert(frames.end(), pair, pair + 2);
  ASSERT_GE(frames.size(), 2u * 6 * 512);
  // Silence, the source, silence: each frame one or the other, in that order.
  size_t sounding = 0, firstSounding = frames.size(), lastSounding = 0;
  for (size_t i = 0; i < frames.size(); i += 2) {
    const bool silent = frames[i] == 0.0f && frames[i + 1] == 0.0f;
    const bool source = frames[i] == 0.75f && frames[i + 1] == -1.0f;
    ASSERT_TRUE(silent || source) << "frame " << i / 2 << ": " << frames[i] << ", " << frames[i + 1];
    if (source) {
      ++sounding;
      firstSounding = std::min(firstSounding, i);
      lastSounding = i;
    }
  }
  EXPECT_GE(sounding, 2u * 512);
  EXPECT_EQ(sounding, (lastSounding - firstSounding) / 2 + 1) << "a silent frame amid the source's";
  EXPECT_LT(lastSounding / 2 + 1, frames.size() / 2) << "no silence after the source was removed";
}

TEST(AudioOutput, WithoutADeviceItRunsSilentlyAndSaysSoOnce) {
  ReportLines report;
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  AudioMixer* mixer = AcquireAudioOutput();
  ASSERT_NE(mixer, nullptr);
  AcquireAudioOutput();
  Constant source(0.1f, 0.1f);
  mixer->AddSource(&source);
  // The clock runs at the pace of a device, so timed sources still move on.
  EXPECT_TRUE(ClockAdvances(mixer));
  mixer->RemoveSource(&source);
  ReleaseAudioOutput();
  ReleaseAudioOutput();
  ASSERT_EQ(ReportLines::lines().size(), 1u);
  EXPECT_EQ(ReportLines::lines()[0].rfind("Audio : no output device (", 0), 0u) << ReportLines::lines()[0];
}

// A source switched on and off: while on it sounds (the ramp of its clock, a value of each frame's
// own), off it adds nothing and says so; with `tail` it says so but still adds a little, as a
// synthesizer's echo does after its last note.
struct Switched : AudioSource {
  // Exact in a float, and the frame (modulo kPeriod) read back from it by ClockOf.
  static constexpr uint64_t kPeriod = 65536;
  static float At(uint64_t frame) { return 0.25f + static_cast<float>(frame % kPeriod) / 262144.0f; }
  static uint64_t ClockOf(float v) { return static_cast<uint64_t>(std::lround((v - 0.25f) * 262144.0f)) % kPeriod; }
  void Mix(float* out, int frames, uint64_t clock) override {
    if (!on && !tail) return;
    for (int i = 0; i < frames; ++i) {
      const float v = on ? At(clock + static_cast<uint64_t>(i)) : 0.001f;
      out[2 * i] += v;
      out[2 * i + 1] += v;
    }
  }
  bool Sounding() override { return on; }
  std::atomic<bool> on{false};
  std::atomic<bool> tail{false};
};

// Whether the sample clock stands still over a span (stretched by the load): the output rests.
bool ClockStands(AudioMixer* mixer) {
  return WaitFor([&] {
    const uint64_t before = mixer->SampleClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(LoadStretchedMs(150)));
    return mixer->SampleClock() == before;
  }, LoadStretchedMs(5000), 1);
}

// While the program stands still (rest allowed) and nothing sounds, the output's thread sleeps
// (the device's or, without a device, the pacing thread): the clock stands still. A source
// switched on and stirring the mixer wakes it; rest no longer allowed wakes it; a block that was
// not silence keeps it awake; the output closes while it rests.
TEST(AudioOutput, AtRestTheOutputSleepsUntilASourceMaySoundOrTheRestEnds) {
  for (const char* driver : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    ReportLines report;
    ScopedEnv env("SDL_AUDIODRIVER", driver);
    SetAudioOutputRest(true);
    AudioMixer* mixer = AcquireAudioOutput();
    ASSERT_NE(mixer, nullptr);
    Switched source;
    mixer->AddSource(&source);
    EXPECT_TRUE(ClockStands(mixer)) << "nothing sounds, and the output does not rest";

    source.on = true;
    mixer->Stir();
    EXPECT_TRUE(ClockAdvances(mixer)) << "a source on does not wake the output";
    const uint64_t on = mixer->SampleClock();
    EXPECT_TRUE(WaitFor([&] { return mixer->SampleClock() >= on + 4 * 512; }, LoadStretchedMs(5000)))
        << "the output rests while a source sounds";

    // Off, but its last block still sounds a little: no rest.
    source.on = false;
    source.tail = true;
    const uint64_t tail = mixer->SampleClock();
    EXPECT_TRUE(WaitFor([&] { return mixer->SampleClock() >= tail + 4 * 512; }, LoadStretchedMs(5000)))
        << "the output rests while its blocks still sound";
    source.tail = false;
    EXPECT_TRUE(ClockStands(mixer)) << "silent again, and the output does not rest";

    SetAudioOutputRest(false);
    EXPECT_TRUE(ClockAdvances(mixer)) << "the rest no longer allowed, and the output rests on";
    SetAudioOutputRest(true);
    EXPECT_TRUE(ClockStands(mixer));
    // Closed while it rests (the last release): the output's thread wakes and ends.
    mixer->RemoveSource(&source);
    ReleaseAudioOutput();
    SetAudioOutputRest(false);
  }
}

// What the device is handed around a rest (SDL's disk driver, as above): every frame is silence or
// the source's own frame for its clock, before the rest and after it: the sound goes on as it
// would have without the rest.
TEST(AudioOutput, AfterARestTheSoundGoesOnFromWhereItStood) {
  TempDir dir;
  const std::string file = dir / "device.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv output("SDL_DISKAUDIOFILE", file.c_str());
  ReportLines report;
  SetAudioOutputRest(true);
  AudioMixer* mixer = AcquireAudioOutput();
  ASSERT_NE(mixer, nullptr);
  Switched source;
  mixer->AddSource(&source);
  source.on = true;
  mixer->Stir();
  uint64_t at = mixer->SampleClock();
  EXPECT_TRUE(WaitFor([&] { return mixer->SampleClock() >= at + 4 * 512; }, LoadStretchedMs(10000)));
  source.on = false;
  EXPECT_TRUE(ClockStands(mixer));
  const uint64_t rested = mixer->SampleClock();
  source.on = true;
  mixer->Stir();
  at = mixer->SampleClock();
  EXPECT_TRUE(WaitFor([&] { return mixer->SampleClock() >= at + 4 * 512; }, LoadStretchedMs(10000)));
  mixer->RemoveSource(&source);
  ReleaseAudioOutput();
  SetAudioOutputRest(false);

  std::ifstream in(file, std::ios::binary);
  std::vector<float> frames;
  float pair[2];
  while (in.read(reinterpret_cast<char*>(pair), sizeof pair)) frames.insert(frames.end(), pair, pair + 2);
  ASSERT_GT(frames.size() / 2, rested + 2 * 512);
  // The device may write silence of its own (while it starts, for one), so the frames of the file
  // are told by the clock each carries: every frame is silence or the source's own for its clock;
  // the source's frames follow one another, and after the rest they go on at the clock where it
  // stood.
  size_t before = 0, after = 0;
  bool any = false, gap = false, resumed = false;
  uint64_t last = 0;
  for (size_t i = 0; i < frames.size() / 2; ++i) {
    const float l = frames[2 * i], r = frames[2 * i + 1];
    if (l == 0.0f && r == 0.0f) {
      gap = any;
      continue;
    }
    const uint64_t clock = Switched::ClockOf(l);
    ASSERT_TRUE(l == Switched::At(clock) && r == l) << "frame " << i << ": " << l << ", " << r;
    const bool next = clock == (last + 1) % Switched::kPeriod;
    if (gap && !resumed && clock == rested % Switched::kPeriod) {
      resumed = true;
    } else if (any) {
      ASSERT_TRUE(next) << "frame " << i << ": the sound went on at clock " << clock << ", not " << last + 1;
    }
    any = true;
    gap = false;
    last = clock;
    ++(resumed ? after : before);
  }
  EXPECT_GE(before, 2u * 512);
  EXPECT_GE(after, 2u * 512);
}

// Signals that the output has called it. Made before the output's own state, it is destroyed
// after it at exit, and then lingers so that an output thread still running would call into
// the freed state meanwhile.
struct Lingering : AudioSource {
  void Mix(float*, int, uint64_t) override { entered = true; }
  ~Lingering() override {
    if (entered) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::atomic<bool> entered{false};
};
Lingering g_Lingering;

// The process ends by exit() while the output runs and was never released, as when a lost
// display makes the X library end the program: the output thread must not touch a freed mixer
// (a sanitizer report or std::terminate fails the child).
void ExitWhileOutputRuns(const char* driver) {
  setenv("SDL_AUDIODRIVER", driver, 1);
  AudioMixer* mixer = AcquireAudioOutput();
  if (!mixer) std::_Exit(3);
  mixer->AddSource(&g_Lingering);
  for (int i = 0; i < 2000 && !g_Lingering.entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!g_Lingering.entered) std::_Exit(4);
  std::exit(0);
}

TEST(AudioOutputDeathTest, ExitWithoutReleaseStopsTheOutputFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWhileOutputRuns("dummy"), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(ExitWhileOutputRuns("no-such-driver"), testing::ExitedWithCode(0), "");
}

// What differs from the expectation, written to standard error (which the parent expects to
// hold nothing else).
void Mismatch(const std::string& what) {
  const std::string line = what + "\n";
  (void)!write(2, line.data(), line.size());
}

// An ALSA configuration whose default device names a card that no machine has: opening it fails
// with a message of the library on every machine, with a sound card or without.
void UseFailingAlsaDevice(const TempDir& dir) {
  const std::string config = dir / "asound.conf";
  std::ofstream(config) << "pcm.!default { type hw card \"tw_no_such_card\" }\n";
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
}

// Opens the output twice through the ALSA driver on a device that fails. With a report sink:
// the library's message goes there before the line that no device opened, the silence is told
// once with SDL's reason, and nothing goes to standard error. Without one, the library's
// messages go to standard error as the library writes them, and the output's own lines nowhere.
void OpenAFailingAlsaDevice(bool withSink) {
  {
    TempDir dir;
    UseFailingAlsaDevice(dir);
    ReportLines report;
    if (!withSink) SetReportSink(nullptr);
    SetAudioSilenceTeller(&TellSilence);
    for (int i = 0; i < 2; ++i) {
      if (!AcquireAudioOutput()) Mismatch("no mixer");
      ReleaseAudioOutput();
    }
    const std::vector<std::string>& lines = ReportLines::lines();
    std::vector<size_t> noDevice;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("Audio : no output device (", 0) == 0) noDevice.push_back(i);
    }
    if (withSink && noDevice.size() != 2) Mismatch("\"no output device\" lines: " + std::to_string(noDevice.size()));
    if (withSink) {
      if (noDevice.empty() || noDevice[0] == 0 || lines[0].rfind("Audio : ALSA lib ", 0) != 0 ||
          lines[0].find("tw_no_such_card") == std::string::npos) {
        Mismatch("no message of the library first: " + (lines.empty() ? std::string("(none)") : lines[0]));
      }
    } else if (!lines.empty()) {
      Mismatch("a line went to a sink taken away: " + lines[0]);
    }
    if (g_silenceTold.size() != 1) Mismatch("silence told " + std::to_string(g_silenceTold.size()) + " times");
    if (!g_silenceTold.empty() && !noDevice.empty() &&
        lines[noDevice[0]] != "Audio : no output device (" + g_silenceTold[0] + "), sound is silent") {
      Mismatch("told \"" + g_silenceTold[0] + "\" beside: " + lines[noDevice[0]]);
    }
  }
  std::_Exit(0);
}

TEST(AudioOutputDeathTest, TheSoundLibrarysMessagesGoToTheReportAndTheSilenceIsToldOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(OpenAFailingAlsaDevice(true), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(OpenAFailingAlsaDevice(false), testing::ExitedWithCode(0),
              "^ALSA lib [^\n]*tw_no_such_card[^\n]*\n(ALSA lib [^\n]*\n)*$");
}

// A source that fails on every call (memory that ran out in its decoding).
struct Failing : AudioSource {
  void Mix(float*, int, uint64_t) override {
    ++calls;
    throw std::bad_alloc();
  }
  std::atomic<int> calls{0};
};
// The handler's note, written on the output's thread: the first report's text, published by
// g_bNoted once it is whole (the count alone rises before the text is written).
std::atomic<int> g_nEscaped{0};
std::atomic<bool> g_bNoted{false};
char g_szEscaped[256];
void NoteEscaped(const char* text) {
  if (g_nEscaped++ != 0) return;
  std::snprintf(g_szEscaped, sizeof g_szEscaped, "%s", text);
  g_bNoted.store(true, std::memory_order_release);
}

// The output renders a failing source, on the device's thread (driver "dummy") or on the silent
// output's own (a driver that is not there): the error goes to the thread exception handler
// once, as an exception that escaped a thread, and never ends the process; the device's
// callbacks go on (in silence) without another report.
void FailInTheOutput(const char* driver) {
  setenv("SDL_AUDIODRIVER", driver, 1);
  SetThreadExceptionHandler(&NoteEscaped);
  AudioMixer* mixer = AcquireAudioOutput();
  if (!mixer) std::_Exit(3);
  Failing source;
  mixer->AddSource(&source);
  if (!WaitFor([] { return g_bNoted.load(std::memory_order_acquire); }, LoadStretchedMs(10000))) std::_Exit(4);
  const bool device = std::string(driver) == "dummy";
  const int seen = source.calls.load();
  if (device && !WaitFor([&] { return source.calls.load() >= seen + 3; }, LoadStretchedMs(10000))) std::_Exit(5);
  mixer->RemoveSource(&source);
  ReleaseAudioOutput();
  const std::string text = g_szEscaped;
  if (g_nEscaped.load() != 1) Mismatch("reported " + std::to_string(g_nEscaped.load()) + " times");
  const std::string tail = ": exception not caught: out of memory";
  if (text.rfind("Thread ", 0) != 0 || text.size() < tail.size() || text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
    Mismatch("reported: " + text);
  std::_Exit(0);
}

// A source that notes the id of the thread that renders it.
struct RenderingThread : AudioSource {
  void Mix(float*, int, uint64_t) override { id.store(GetCurrentThreadId()); }
  std::atomic<DWORD> id{0};
};

// The output's thread (the device's, driver "dummy", or the silent output's own) has its thread
// record from its first render on, before any source asks for it (the music's notifications do,
// possibly much later, when memory may be short: taking a record takes memory). Records are
// numbered as they are taken: the output's comes before one taken after the output rendered.
void TakeTheRecordAtTheFirstRender(const char* driver) {
  setenv("SDL_AUDIODRIVER", driver, 1);
  AudioMixer* mixer = AcquireAudioOutput();
  if (!mixer) std::_Exit(3);
  if (!WaitFor([mixer] { return mixer->SampleClock() > 0; }, LoadStretchedMs(10000))) std::_Exit(4);
  DWORD later = 0;
  std::thread([&later] { later = GetCurrentThreadId(); }).join();
  RenderingThread source;
  mixer->AddSource(&source);
  if (!WaitFor([&] { return source.id.load() != 0; }, LoadStretchedMs(10000))) std::_Exit(5);
  mixer->RemoveSource(&source);
  ReleaseAudioOutput();
  if (source.id.load() > later) {
    Mismatch("the output's thread took record " + std::to_string(source.id.load()) + " after " + std::to_string(later));
  }
  std::_Exit(0);
}

TEST(AudioOutputDeathTest, TheOutputsThreadTakesItsRecordAtItsFirstRender) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(TakeTheRecordAtTheFirstRender("dummy"), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(TakeTheRecordAtTheFirstRender("no-such-driver"), testing::ExitedWithCode(0), "^$");
}

TEST(AudioOutputDeathTest, AFailingSourceIsReportedOnceAndNeverEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FailInTheOutput("dummy"), testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(FailInTheOutput("no-such-driver"), testing::ExitedWithCode(0), "^$");
}

}  // namespace
