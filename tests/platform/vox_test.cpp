#include "platform/vox.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mixer.h"
#include "resting_output.h"
#include "platform/report_sink.h"
#include "support/bytes.h"
#include "fixture/ogg_encode.h"
#include "support/render.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

TEST(VoxLibrary, OnlyTheOggLibraryAndItsCreateVoxResolve) {
  HMODULE h = LoadLibraryA("Vox.dll");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LoadLibraryA("VOX.DLL"), h);
  EXPECT_EQ(LoadLibraryA("d3dx9.dll"), nullptr);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_NE(GetProcAddress(h, "CreateVox"), nullptr);
  EXPECT_EQ(GetProcAddress(h, "createvox"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "CreateVox"), nullptr);
  SetCreateVoxForTests(nullptr);
  EXPECT_EQ(GetProcAddress(h, "CreateVox"), nullptr);
  UseBuiltinVox();
  EXPECT_TRUE(FreeLibrary(h));
}

// Ogg files in a temporary working folder, played on the manually rendered output.
class VoxObject : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAudioOutputManual(true);
    mixer_ = AcquireAudioOutput();
    dir_.MakeDir("BGM");
    auto create = reinterpret_cast<LPCREATEVOX>(GetProcAddress(LoadLibraryA("Vox.dll"), "CreateVox"));
    vox_ = create();
    ASSERT_NE(vox_, nullptr);
  }
  void TearDown() override {
    if (vox_) vox_->Destroy();
    ReleaseAudioOutput();
    SetAudioOutputManual(false);
  }
  std::vector<float> Left(int frames) {
    std::vector<float> out;
    while (frames > 0) {
      int n = std::min(frames, 512);
      std::vector<float> part = RenderLeft(mixer_, n);
      out.insert(out.end(), part.begin(), part.end());
      frames -= n;
    }
    return out;
  }

  TempDir dir_;
  ScopedChdir cd_{dir_.path()};
  AudioMixer* mixer_ = nullptr;
  IVox* vox_ = nullptr;
};

// The report lines of the built-in objects while a test keeps them (written by the caller of
// Open, the decoder thread or the output).
class VoxReports {
 public:
  VoxReports() {
    Take();
    SetReportSink(&Keep);
  }
  ~VoxReports() { SetReportSink(nullptr); }
  // The lines since the last call.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<std::string> lines;
    lines.swap(Lines());
    return lines;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(Mutex());
    return Lines().size();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Keep(const char* line) {
    std::lock_guard<std::mutex> lock(Mutex());
    Lines().push_back(line);
  }
};

// The last frame that is not silent, plus one.
size_t SoundLength(const std::vector<float>& v) {
  size_t n = v.size();
  while (n > 0 && std::fabs(v[n - 1]) < 1e-4f) --n;
  return n;
}

float MaxStep(const std::vector<float>& v, size_t from, size_t to) {
  float m = 0;
  for (size_t i = from + 1; i < to; ++i) m = std::max(m, std::fabs(v[i] - v[i - 1]));
  return m;
}

TEST_F(VoxObject, OpensOggFilesOnlyAndPlaysOnceByDefault) {
  WriteFileBytes(dir_ / "BGM/Title.OGG", EncodeOgg(Sine(22050, 441, 44100, 0.5), 1, 44100));
  WriteFileBytes(dir_ / "BGM/fake.ogg", "OggS but not really a Vorbis stream");
  EXPECT_EQ(vox_->Open("bgm\\missing.ogg"), 0);
  EXPECT_EQ(vox_->Open("bgm\\fake.ogg"), 0);
  vox_->Play();  // nothing is open
  EXPECT_EQ(SoundLength(Left(2000)), 0u);

  ASSERT_EQ(vox_->Open("bgm\\title.ogg"), 1);
  EXPECT_EQ(SoundLength(Left(2000)), 0u) << "opened, not yet playing";
  vox_->Play();
  std::vector<float> out = Left(40000);
  // Half a second of the sine, whole, then silence.
  EXPECT_NEAR(static_cast<double>(SoundLength(out)), 22050.0, 10.0);
  std::vector<float> ref = Sine(22050, 441, 44100, 0.5);
  double err = 0;
  for (size_t i = 1000; i < 21000; ++i) err = std::max(err, static_cast<double>(std::fabs(out[i] - ref[i])));
  EXPECT_LT(err, 0.05);
  EXPECT_GT(MaxStep(out, 1000, 21000), 0.02f);
}

// A piece opened rests a resting output on; its Play wakes it.
TEST_F(VoxObject, PlayWakesARestingOutput) {
  WriteFileBytes(dir_ / "BGM/Title.OGG", EncodeOgg(Sine(22050, 441, 44100, 0.5), 1, 44100));
  RestingOutput rest(mixer_);
  ASSERT_EQ(vox_->Open("bgm\\title.ogg"), 1);
  EXPECT_TRUE(rest.Rests()) << "a piece opened, not playing";
  vox_->Play();
  EXPECT_TRUE(rest.Woken()) << "the piece plays, and the output rests on";
}

TEST_F(VoxObject, LoopsFollowEachOtherWithoutAGap) {
  // 882 Hz for half a second: a whole number of periods in the file, so a seamless loop is smooth. It
  // starts at its peak: a gap or a lost piece at a seam makes a step far above its own.
  const int frames = 44100 / 2;
  WriteFileBytes(dir_ / "BGM/loop.ogg", EncodeOgg(Sine(frames, 882, 44100, 0.5, std::acos(0.0)), 1, 44100));
  ASSERT_EQ(vox_->Open("bgm\\loop.ogg"), 1);
  vox_->SetLoop(2);  // three passes
  vox_->Play();
  std::vector<float> out = Left(4 * frames);
  EXPECT_NEAR(static_cast<double>(SoundLength(out)), 3.0 * frames, 10.0);
  const float own = MaxStep(out, 1000, frames - 1000);
  for (size_t seam : {static_cast<size_t>(frames), static_cast<size_t>(2 * frames)}) {
    EXPECT_LE(MaxStep(out, seam - 200, seam + 200), own * 1.2f) << seam;
  }

  // Endless: still sounding after many passes; Stop silences at once.
  ASSERT_EQ(vox_->Open("bgm\\loop.ogg"), 1);
  vox_->SetLoop(VOX_LOOP_ENDLESS);
  vox_->Play();
  out = Left(5 * frames);
  EXPECT_EQ(SoundLength(out), out.size());
  vox_->Stop();
  EXPECT_EQ(SoundLength(Left(1000)), 0u);
  vox_->Close();
  vox_->Play();  // closed: nothing to play
  EXPECT_EQ(SoundLength(Left(1000)), 0u);
}

TEST_F(VoxObject, OtherRatesAndStereoPlayAtTheOutputRate) {
  std::vector<float> mono = Sine(11025, 220.5, 22050, 0.5);
  std::vector<float> stereo;
  for (float s : mono) stereo.push_back(s), stereo.push_back(-s);
  WriteFileBytes(dir_ / "BGM/low.ogg", EncodeOgg(stereo, 2, 22050));
  ASSERT_EQ(vox_->Open("bgm\\low.ogg"), 1);
  vox_->Play();
  std::vector<float> out = RenderStereo(mixer_, 30000);
  std::vector<float> left, right;
  for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]), right.push_back(out[i + 1]);
  EXPECT_NEAR(static_cast<double>(SoundLength(left)), 22050.0, 50.0);
  for (size_t i = 2000; i < 20000; i += 97) EXPECT_NEAR(left[i], -right[i], 0.05) << i;
}

// One channel of an interleaved stereo block.
std::vector<float> Channel(const std::vector<float>& stereo, int channel) {
  std::vector<float> out;
  for (size_t i = static_cast<size_t>(channel); i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

// The frequency of a sine at 44100 frames per second, from its first and last rising zero
// crossing in [from, to), each placed between its two samples.
double SineFrequency(const std::vector<float>& v, size_t from, size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (v[i - 1] < 0 && v[i] >= 0) {
      double at = static_cast<double>(i - 1) + v[i - 1] / (v[i - 1] - v[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return (crossings - 1) * 44100.0 / (last - first);
}

// Every sample of an Ogg file as the decoder gives it, interleaved.
std::vector<float> DecodeOgg(const std::string& path) {
  std::vector<float> out;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) return out;
  const int channels = ov_info(&file, -1)->channels;
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    long n = ov_read_float(&file, &pcm, 4096, &link);
    if (n <= 0) break;
    for (long i = 0; i < n; ++i) {
      for (int c = 0; c < channels; ++c) out.push_back(pcm[c][i]);
    }
  }
  ov_clear(&file);
  return out;
}

// Half a second of a 1 kHz cosine (500 whole periods, so that passes join smoothly), mono or
// stereo with the right channel inverted, played once and in three passes. Whatever the
// file's rate, it plays at its own pitch and length at the output's 44100 frames per second,
// and the passes follow one another without a gap or a lost frame.
TEST_F(VoxObject, EveryRatePlaysAtItsOwnPitchAndLengthAcrossLoops) {
  const double amp = 0.5;
  const double hz = 1000;
  // The sine's own largest step between neighbouring output frames.
  const double ownStep = 2 * amp * std::sin(std::acos(-1.0) * hz / 44100);
  for (int rate : {8000, 22050, 32000, 44100, 48000, 96000}) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << channels << " channel(s)");
      const int frames = rate / 2;
      std::vector<float> mono = Sine(frames, hz, rate, amp, std::acos(0.0));
      std::vector<float> samples;
      for (float s : mono) {
        samples.push_back(s);
        if (channels == 2) samples.push_back(-s);
      }
      // At the best quality the encoder's own error stays far below a step of the sine.
      WriteFileBytes(dir_ / "BGM/tone.ogg", EncodeOgg(samples, channels, rate, 1.0f));
      const size_t expected = static_cast<size_t>(frames) * 44100 / static_cast<size_t>(rate);

      ASSERT_EQ(vox_->Open("bgm\\tone.ogg"), 1);
      vox_->Play();
      const size_t once = SoundLength(Left(static_cast<int>(expected) + 4000));
      EXPECT_NEAR(static_cast<double>(once), static_cast<double>(expected), 2.0);

      ASSERT_EQ(vox_->Open("bgm\\tone.ogg"), 1);
      vox_->SetLoop(2);
      vox_->Play();
      std::vector<float> out = RenderStereo(mixer_, static_cast<int>(3 * expected) + 4000);
      std::vector<float> left = Channel(out, 0);
      std::vector<float> right = Channel(out, 1);
      EXPECT_EQ(SoundLength(left), 3 * once);
      EXPECT_EQ(SoundLength(right), 3 * once);
      // The file's abrupt start and end ring in any resampler: 5 ms of either end are left
      // out; both seams between passes lie inside.
      const size_t from = 220, to = 3 * expected - 220;
      EXPECT_NEAR(SineFrequency(left, from, to), hz, hz * 0.0001);
      EXPECT_LE(MaxStep(left, from, to), ownStep * 1.05);
      for (size_t i = from; i < to; i += 7) {
        ASSERT_NEAR(right[i], channels == 2 ? -left[i] : left[i], 0.05) << i;
      }
    }
  }
}

// A file at the output's own rate is not resampled: every pass gives the decoder's samples
// bit for bit.
TEST_F(VoxObject, AFileAtTheOutputRatePlaysTheDecodedSamplesExactly) {
  std::vector<float> left = Sine(10000, 700, 44100, 0.4);
  std::vector<float> right = Sine(10000, 300, 44100, 0.3);
  for (int channels : {1, 2}) {
    std::vector<float> samples;
    for (size_t i = 0; i < left.size(); ++i) {
      samples.push_back(left[i]);
      if (channels == 2) samples.push_back(right[i]);
    }
    WriteFileBytes(dir_ / "BGM/exact.ogg", EncodeOgg(samples, channels, 44100));
    std::vector<float> decoded = DecodeOgg(dir_ / "BGM/exact.ogg");
    ASSERT_EQ(decoded.size(), samples.size());
    std::vector<float> expected;
    for (int pass = 0; pass < 3; ++pass) {
      for (size_t i = 0; i < decoded.size(); i += static_cast<size_t>(channels)) {
        expected.push_back(decoded[i]);
        expected.push_back(decoded[i + static_cast<size_t>(channels) - 1]);
      }
    }
    expected.resize(expected.size() + 2000, 0.0f);  // then silence
    ASSERT_EQ(vox_->Open("bgm\\exact.ogg"), 1);
    vox_->SetLoop(2);
    vox_->Play();
    EXPECT_TRUE(RenderStereo(mixer_, 30000 + 1000) == expected) << channels;
  }
}

// The Ogg pages of a file, each whole.
std::vector<std::string> OggPages(const std::string& ogg) {
  std::vector<std::string> pages;
  for (size_t at = 0; at + 27 <= ogg.size();) {
    const size_t segments = static_cast<unsigned char>(ogg[at + 26]);
    size_t len = 27 + segments;
    for (size_t i = 0; i < segments; ++i) len += static_cast<unsigned char>(ogg[at + 27 + i]);
    pages.push_back(ogg.substr(at, len));
    at += len;
  }
  return pages;
}

// Music plays at 100 to 200,000 frames a second in 1 to 8 channels. A file outside that (here
// a rate written into the header of a file encoded at 44,100, which decodes as before at the
// rate it claims) does not open, like a file that is not Ogg Vorbis, and one report line names
// it; a missing file is not reported. A file at either end of the range plays whole, at its
// length in output frames.
TEST_F(VoxObject, FilesInFormatsTheOutputCannotPlayDoNotOpenAndAreReported) {
  VoxReports reports;
  // A cosine, so that a file ends loud and its length shows in the output.
  auto tone = [](int frames, int channels) {
    std::vector<float> mono = Sine(frames, 441, 44100, 0.5, std::acos(0.0)), samples;
    for (float v : mono) samples.insert(samples.end(), static_cast<size_t>(channels), v);
    return EncodeOgg(samples, channels, 44100);
  };
  struct Case {
    const char* what;
    std::string bytes;
    double played;       // output frames; 0: the file does not open
    const char* report;  // what the report line says after the name; null: no line
  };
  const Case cases[] = {
      {"a rate of 2147483647", WithVorbisRate(tone(4410, 1), 2147483647u), 0, "a rate of 2147483647 frames a second"},
      {"a rate of 4294967295", WithVorbisRate(tone(4410, 1), 4294967295u), 0, "a rate of 4294967295 frames a second"},
      {"a rate of 200001", WithVorbisRate(tone(4410, 1), 200001), 0, "a rate of 200001 frames a second"},
      {"a rate of 200000", WithVorbisRate(tone(4410, 1), 200000), 4410.0 * 44100 / 200000, nullptr},
      {"a rate of 100", WithVorbisRate(tone(20, 1), 100), 20.0 * 44100 / 100, nullptr},
      {"a rate of 99", WithVorbisRate(tone(20, 1), 99), 0, "a rate of 99 frames a second"},
      {"8 channels", tone(4410, 8), 4410, nullptr},
      {"9 channels", tone(4410, 9), 0, "9 channels"},
      {"not Ogg Vorbis", "OggS but not really a Vorbis stream", 0, "not an Ogg Vorbis file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir_ / "BGM/Music.ogg", c.bytes);
    const BYTE opened = vox_->Open("bgm\\music.ogg");
    std::vector<std::string> lines = reports.Take();
    if (c.played == 0) {
      EXPECT_EQ(opened, 0);
      vox_->Play();
      EXPECT_EQ(SoundLength(Left(2000)), 0u);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].rfind(std::string("Ogg : bgm\\music.ogg is not played: ") + c.report, 0), 0u) << lines[0];
      continue;
    }
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(lines.empty()) << lines[0];
    vox_->Play();
    EXPECT_NEAR(static_cast<double>(SoundLength(Left(static_cast<int>(c.played) + 4000))), c.played, 2.0);
  }

  // Neither a missing file nor a folder in its place opens; only the folder is reported.
  EXPECT_EQ(vox_->Open("bgm\\none.ogg"), 0);
  EXPECT_TRUE(reports.Take().empty());
  dir_.MakeDir("BGM/Folder.ogg");
  EXPECT_EQ(vox_->Open("bgm\\folder.ogg"), 0);
  EXPECT_EQ(reports.Take(), std::vector<std::string>{"Ogg : bgm\\folder.ogg is not played: not a file"});
}

// A file without a sample, played endlessly, ends at once: a pass that gives nothing is not
// started again and again.
TEST_F(VoxObject, AnEndlessLoopOfAFileWithoutSoundEnds) {
  WriteFileBytes(dir_ / "BGM/empty.ogg", EncodeOgg({}, 1, 44100));
  ASSERT_EQ(vox_->Open("bgm\\empty.ogg"), 1);
  vox_->SetLoop(VOX_LOOP_ENDLESS);
  vox_->Play();
  EXPECT_EQ(SoundLength(Left(4096)), 0u);
  // The object goes on to the next file.
  WriteFileBytes(dir_ / "BGM/tone.ogg", EncodeOgg(Sine(4410, 441, 44100, 0.5, std::acos(0.0)), 1, 44100));
  ASSERT_EQ(vox_->Open("bgm\\tone.ogg"), 1);
  vox_->Play();
  EXPECT_NEAR(static_cast<double>(SoundLength(Left(8000))), 4410.0, 2.0);
}

// Megabytes of bytes that are no Ogg page, between two pages in the middle of a file, are read
// past a bounded stretch at a time (no decoded piece reads more than its budget of 1 MB, and one
// that crosses them spends all of it); every sample on either side of them is played: the output
// holds the sound of the file without them, at most a block later from there on.
TEST_F(VoxObject, AStretchOfBytesThatHoldsNoPageIsReadPastAndPlayOnAfterIt) {
  const int frames = 2 * 44100;
  // Noise, so that the file has many pages.
  std::vector<float> noise(static_cast<size_t>(frames));
  uint32_t seed = 1;
  for (float& v : noise) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(seed >> 8) / 16777216.0f * 0.6f - 0.3f;
  }
  const std::string whole = EncodeOgg(noise, 1, 44100);
  const std::vector<std::string> pages = OggPages(whole);
  ASSERT_GT(pages.size(), 6u);
  std::string gap;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i == pages.size() / 2) gap.append(5u << 20, '\x55');
    gap += pages[i];
  }
  auto energy = [](const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += static_cast<double>(x) * x;
    return sum;
  };
  WriteFileBytes(dir_ / "BGM/whole.ogg", whole);
  WriteFileBytes(dir_ / "BGM/gap.ogg", gap);
  TakeVoxLargestPieceRead();
  ASSERT_EQ(vox_->Open("bgm\\whole.ogg"), 1);
  vox_->Play();
  const std::vector<float> reference = Left(frames + 8192);
  ASSERT_NEAR(static_cast<double>(SoundLength(reference)), frames, 2.0);
  const size_t pieceRead = TakeVoxLargestPieceRead();
  EXPECT_GT(pieceRead, 0u);
  EXPECT_LT(pieceRead, size_t{64} << 10) << "pages are small";
  ASSERT_EQ(vox_->Open("bgm\\gap.ogg"), 1);
  vox_->Play();
  const std::vector<float> out = Left(frames + 8192);
  EXPECT_NEAR(energy(out), energy(reference), energy(reference) * 1e-9);
  // The budget is 1 MB (the reads come in pieces that divide it).
  static_assert(kVoxStepReadBytes == size_t{1} << 20);
  EXPECT_EQ(TakeVoxLargestPieceRead(), size_t{1} << 20);
  // Where the decoder thread has not skipped the junk ahead of the output (a loaded machine), a
  // block of the output skips at least 2 MB of it and is silent: the 5 MB cost at most three
  // blocks of 512 frames, whatever the threads' timing.
  EXPECT_LE(SoundLength(out), static_cast<size_t>(frames + 3 * 512 + 2));
}

// A chained file whose later link is in a format that does not play: the links before it play
// whole, the music ends there, and one report line names the file, the link and the reason, as
// for a file of one link. A later link at the edge of what plays plays on, unreported.
TEST_F(VoxObject, AChainedFileEndsAtALinkThatDoesNotPlayWithOneReportLine) {
  VoxReports reports;
  auto tone = [](int frames, int channels, int serial) {
    std::vector<float> mono = Sine(frames, 441, 44100, 0.5, std::acos(0.0)), samples;
    for (float v : mono) samples.insert(samples.end(), static_cast<size_t>(channels), v);
    return EncodeOgg(samples, channels, 44100, 0.6f, serial);
  };
  const std::string first = tone(11025, 1, 1);
  struct Case {
    const char* what;
    std::string second;
    double played;       // output frames of the whole file
    const char* report;  // what the line says after the name; null: no line
  };
  const Case cases[] = {
      {"9 channels", tone(4410, 9, 2), 11025, " is not played from link 2 on: 9 channels (1 to 8 play)"},
      {"8 channels", tone(4410, 8, 2), 11025 + 4410, nullptr},
      {"a rate of 200001", WithVorbisRate(tone(4410, 1, 2), 200001), 11025,
       " is not played from link 2 on: a rate of 200001 frames a second (100 to 200000 play)"},
      {"a rate of 200000", WithVorbisRate(tone(4410, 1, 2), 200000), 11025 + 4410.0 * 44100 / 200000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir_ / "BGM/Chain.ogg", first + c.second);
    ASSERT_EQ(vox_->Open("bgm\\chain.ogg"), 1) << "the first link plays";
    vox_->Play();
    EXPECT_NEAR(static_cast<double>(SoundLength(Left(static_cast<int>(c.played) + 8000))), c.played, 3.0);
    if (!c.report) {
      EXPECT_EQ(reports.Take(), std::vector<std::string>{});
      continue;
    }
    // The decoder thread may meet the link after the output has played what comes before it.
    EXPECT_TRUE(WaitFor([&] { return reports.Count() >= 1; }, LoadStretchedMs(5000)));
    EXPECT_EQ(reports.Take(), std::vector<std::string>{std::string("Ogg : bgm\\chain.ogg") + c.report});
  }
}

// A page lost from the middle of a file: the decoder meets a hole in the data and the music
// plays on after it, to the file's last sample.
TEST_F(VoxObject, AMissingPageIsPlayedPast) {
  const int frames = 2 * 44100;
  std::vector<float> noise(static_cast<size_t>(frames));
  uint32_t seed = 7;
  for (float& v : noise) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(seed >> 8) / 16777216.0f * 0.6f - 0.3f;
  }
  const std::string whole = EncodeOgg(noise, 1, 44100);
  const std::vector<std::string> pages = OggPages(whole);
  ASSERT_GT(pages.size(), 8u);
  std::string holed;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i != pages.size() / 2) holed += pages[i];
  }
  WriteFileBytes(dir_ / "BGM/whole.ogg", whole);
  WriteFileBytes(dir_ / "BGM/holed.ogg", holed);
  ASSERT_EQ(vox_->Open("bgm\\whole.ogg"), 1);
  vox_->Play();
  const std::vector<float> reference = Left(frames + 8192);
  const size_t full = SoundLength(reference);
  ASSERT_NEAR(static_cast<double>(full), frames, 2.0);
  ASSERT_EQ(vox_->Open("bgm\\holed.ogg"), 1);
  vox_->Play();
  const std::vector<float> out = Left(frames + 8192);
  const size_t played = SoundLength(out);
  // A page of this file holds well under a quarter of it: the rest plays.
  EXPECT_LT(played, full);
  EXPECT_GT(played, full * 3 / 4);
  // From the page after the hole on, the decoder gives the same samples as for the whole file:
  // the last half second matches it sample for sample, aligned at the end.
  const size_t tail = 44100 / 2;
  for (size_t i = 0; i < tail; ++i) {
    ASSERT_EQ(out[played - tail + i], reference[full - tail + i]) << i;
  }
}

// A chained file whose second link changes rate and channels (22,050 Hz mono, then 48,000 Hz
// stereo with the right channel inverted) plays as one signal: a 1 kHz sine running on without a
// frame lost or added at the seam (it stays on the ideal sine at the output's rate), no step at
// the seam beyond the sine's own, and each link's channels as the link has them.
TEST_F(VoxObject, AChangeOfFormatBetweenLinksNeitherCutsNorClicks) {
  const double amp = 0.5, hz = 1000;
  // Half a second each: 500 whole periods, so that the second link starts at the phase where the
  // first ends.
  const std::vector<float> first = Sine(22050 / 2, hz, 22050, amp);
  std::vector<float> second;
  for (float v : Sine(48000 / 2, hz, 48000, amp)) second.push_back(v), second.push_back(-v);
  WriteFileBytes(dir_ / "BGM/chain.ogg", EncodeOgg(first, 1, 22050, 1.0f, 1) + EncodeOgg(second, 2, 48000, 1.0f, 2));
  ASSERT_EQ(vox_->Open("bgm\\chain.ogg"), 1);
  vox_->Play();
  const size_t seam = 44100 / 2, end = 44100;
  const std::vector<float> out = RenderStereo(mixer_, static_cast<int>(end) + 4000);
  const std::vector<float> left = Channel(out, 0), right = Channel(out, 1);
  EXPECT_NEAR(static_cast<double>(SoundLength(left)), static_cast<double>(end), 3.0);
  const std::vector<float> ideal = Sine(static_cast<int>(end), hz, 44100, amp);
  const double ownStep = 2 * amp * std::sin(std::acos(-1.0) * hz / 44100);
  // The file's own abrupt start and end ring in the resampler: 5 ms of either end are left out.
  // Each link's resampler starts and ends at the seam, which rings a little too (to 1.16 times
  // the sine's own step); a frame lost or doubled there, where the sine is steepest, makes a
  // step of twice its own.
  EXPECT_LE(MaxStep(left, 220, end - 220), ownStep * 1.4);
  EXPECT_LE(MaxStep(right, seam - 400, seam + 400), ownStep * 1.4);
  for (size_t i = 220; i < end - 220; ++i) {
    ASSERT_NEAR(left[i], ideal[i], 0.02) << i;
    if (i + 2 < seam) {
      ASSERT_EQ(right[i], left[i]) << i;  // mono: the one channel on both sides
    } else if (i > seam + 2) {
      ASSERT_NEAR(right[i], -left[i], 0.02) << i;
    }
  }
}

}  // namespace
