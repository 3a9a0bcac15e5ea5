#include "platform/vox.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <SDL.h>
#include <soxr.h>
#include <strings.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/mixer.h"
#include "platform/report_sink.h"
#include "platform/thread.h"

namespace {

// How far the decoder keeps ahead of the output, in seconds.
constexpr int kAheadDivisor = 2;  // half a second
// Source frames decoded at a time.
constexpr int kDecodeFrames = 1024;
// Output frames one decoded piece may give at most: a file at a very low rate takes
// smaller pieces, so that the decoder's lead stays bounded in memory.
constexpr long kPieceOutputFrames = 16384;
// Output frames the resampler gives at a time.
constexpr size_t kResampleFrames = 4096;
// The formats music plays in: the rates a sound buffer takes (the encoder's own highest rate
// at the top), and the channel layouts the channel converter folds to stereo. Decoding and
// resampling cost grows with the rate: a file that claims a rate far above these would take
// minutes of work for a second of sound.
constexpr long kMinRate = 100;
constexpr long kMaxRate = 200000;
constexpr int kMaxChannels = 8;

// The most bytes of a file that one decoded piece has read (for the tests).
std::atomic<size_t> g_largestPieceRead{0};

// One report line for a file that does not play, or (link above 1) that does not play on from
// that link of a chained file.
void Report(const std::string& fileName, const std::string& why, int link = 1) {
  std::string line = "Ogg : " + fileName + " is not played";
  if (link > 1) line += " from link " + std::to_string(link) + " on";
  line += ": " + why;
  ReportPlatformLine(line.c_str());
}

void NotePieceRead(size_t bytes) {
  size_t largest = g_largestPieceRead.load();
  while (bytes > largest && !g_largestPieceRead.compare_exchange_weak(largest, bytes)) continue;
}

// The file under a stream, read through a budget: while a piece is decoded, the reads stop
// (as at the end of the data) once kVoxStepReadBytes are spent, so that a long run of bytes that
// are no Ogg page is skipped a bounded stretch at a time. Outside a piece the budget is open.
struct Source {
  FILE* fp = nullptr;
  size_t budget = SIZE_MAX;
  bool starved = false;  // a read was cut short by the budget
  size_t read = 0;       // bytes read so far
};

size_t ReadSource(void* ptr, size_t size, size_t nmemb, void* datasource) {
  auto* source = static_cast<Source*>(datasource);
  if (size == 0) return 0;
  size_t items = std::min(nmemb, source->budget / size);
  if (items == 0 && nmemb > 0) {
    source->starved = true;
    errno = 0;  // not an error: the decoder takes it as the end of what there is for now
    return 0;
  }
  items = std::fread(ptr, size, items, source->fp);
  source->budget -= items * size;
  source->read += items * size;
  return items;
}
int SeekSource(void* datasource, ogg_int64_t offset, int whence) {
  return fseeko(static_cast<Source*>(datasource)->fp, static_cast<off_t>(offset), whence);
}
int CloseSource(void* datasource) {
  auto* source = static_cast<Source*>(datasource);
  const int result = std::fclose(source->fp);
  source->fp = nullptr;
  return result;
}
long TellSource(void* datasource) { return static_cast<long>(ftello(static_cast<Source*>(datasource)->fp)); }

// What one decoded piece came to.
enum class Piece {
  kMore,     // decoded (possibly to nothing yet); more follows
  kStarved,  // the read budget ran out before a page was found; more may follow
  kEnd,      // the last pass is decoded and flushed
};

// One open file and its way to the output: the Vorbis decoder, then a streaming resampler
// from the link's rate to the output's (when they differ), then the channel converter to
// stereo. Decode is called with m_Mutex held, one piece at a time.
class VorbisStream {
 public:
  // The file opened and ready to decode from its start, or null; then `why` tells what the
  // report says of it (empty for a file that does not exist, which is not reported).
  static std::shared_ptr<VorbisStream> Open(const char* fileName, int outRate, std::string* why) {
    FILE* fp = FileOpen(fileName, "rb");
    if (!fp) {
      if (errno != ENOENT && errno != ENOTDIR) *why = FileErrorText(errno);
      return nullptr;
    }
    std::shared_ptr<VorbisStream> stream(new (std::nothrow) VorbisStream(outRate));
    if (!stream) {
      std::fclose(fp);
      *why = "out of memory";
      return nullptr;
    }
    stream->m_Source.fp = fp;
    stream->m_sName = fileName;
    const ov_callbacks callbacks = {&ReadSource, &SeekSource, &CloseSource, &TellSource};
    if (ov_open_callbacks(&stream->m_Source, &stream->m_File, nullptr, 0, callbacks) != 0) {
      std::fclose(fp);  // not closed by a failed open
      *why = "not an Ogg Vorbis file";
      return nullptr;
    }
    stream->m_bOpen = true;
    // Opening a chained file leaves the decoder past its first link when all of that link's
    // sound lies in one page: it is put back at the first sample.
    if (ov_seekable(&stream->m_File) && ov_streams(&stream->m_File) > 1 && ov_pcm_seek(&stream->m_File, 0) != 0) {
      *why = "not an Ogg Vorbis file";
      return nullptr;
    }
    if (!stream->StartLink(-1, why)) return nullptr;
    return stream;
  }

  ~VorbisStream() {
    FreeConverters();
    if (m_bOpen) ov_clear(&m_File);
  }

  // Held while a piece is decoded.
  std::mutex m_Mutex;

  // How often the file plays again after its end (VOX_LOOP_ENDLESS: endlessly). Any thread.
  void SetLoops(int nCount) { m_nLoops.store(std::max(nCount, 0)); }

  // Decodes one piece, of at most kDecodeFrames source frames and kVoxStepReadBytes of the file,
  // into Output(): the stereo frames it gives at the output's rate. At the end the converters'
  // last frames come too.
  Piece Decode() {
    m_vOut.clear();
    if (m_bEnded) return Piece::kEnd;
    m_Source.budget = kVoxStepReadBytes;
    m_Source.starved = false;
    const size_t readBefore = m_Source.read;
    float** pcm = nullptr;
    int link = 0;
    long piece = kDecodeFrames;
    if (m_pResampler) piece = std::clamp(kPieceOutputFrames * m_nRate / m_nOutRate, 1L, piece);
    const long n = ov_read_float(&m_File, &pcm, static_cast<int>(piece), &link);
    m_Source.budget = SIZE_MAX;
    NotePieceRead(m_Source.read - readBefore);
    if (n == OV_HOLE) return Piece::kMore;  // a gap in the data: go on after it
    if (n > 0) {
      m_nPassFrames += n;
      vorbis_info* info = ov_info(&m_File, link);
      if (info && (info->channels != m_nChannels || info->rate != m_nRate)) {
        // A chained link in another format: what is converted so far goes first. A link in a
        // format that does not play ends the music there.
        FlushConverters();
        std::string why;
        if (!StartLink(link, &why)) {
          m_Refusal = {link + 1, why};
          return Finish();
        }
      }
      m_vInterleave.resize(static_cast<size_t>(n) * static_cast<size_t>(m_nChannels));
      for (long i = 0; i < n; ++i) {
        for (int c = 0; c < m_nChannels; ++c) m_vInterleave[static_cast<size_t>(i * m_nChannels + c)] = pcm[c][i];
      }
      Convert(m_vInterleave.data(), static_cast<size_t>(n));
      Drain();
      return Piece::kMore;
    }
    if (m_Source.starved) return Piece::kStarved;
    // The end of the file (or an error): play again from the first sample, or finish. A new
    // pass goes on feeding the same converters, so the seam is as smooth as the file's own
    // samples. A pass that gave no sound at all ends the music: looping it would spin.
    const int loops = m_nLoops.load();
    if (n == 0 && loops > 0 && m_nPassFrames > 0) {
      if (loops != VOX_LOOP_ENDLESS) m_nLoops.store(loops - 1);
      m_nPassFrames = 0;
      if (ov_pcm_seek(&m_File, 0) == 0) return Piece::kMore;
    }
    return Finish();
  }

  // The frames of the last piece: interleaved stereo.
  const std::vector<float>& Output() const { return m_vOut; }

  // A link of a chained file in a format that does not play, which ended the music there.
  struct Refusal {
    int link = 0;     // counted from 1; 0: none
    std::string why;  // what the report says of it
  };
  // The refusal met by the last piece, once.
  Refusal TakeRefusal() { return std::exchange(m_Refusal, Refusal{}); }
  const std::string& Name() const { return m_sName; }

 private:
  explicit VorbisStream(int outRate) : m_nOutRate(outRate) {}

  // Converts the current link (-1: the first) from its rate and channels to the output's. A
  // link at another rate goes through a streaming resampler first, fed without a break from
  // piece to piece and pass to pass; the channel converter then runs at the output's rate.
  // A link at the output's rate is only channel-converted, sample for sample.
  bool StartLink(int link, std::string* why) {
    vorbis_info* info = ov_info(&m_File, link);
    if (!info) {
      *why = "not an Ogg Vorbis file";
      return false;
    }
    char text[160];
    if (info->rate < kMinRate || info->rate > kMaxRate) {
      std::snprintf(text, sizeof text, "a rate of %ld frames a second (%ld to %ld play)", info->rate, kMinRate, kMaxRate);
      *why = text;
      return false;
    }
    if (info->channels < 1 || info->channels > kMaxChannels) {
      std::snprintf(text, sizeof text, "%d channels (1 to %d play)", info->channels, kMaxChannels);
      *why = text;
      return false;
    }
    FreeConverters();
    m_nChannels = info->channels;
    m_nRate = info->rate;
    m_pStream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(m_nChannels), m_nOutRate, AUDIO_F32SYS, 2,
                                   m_nOutRate);
    bool made = m_pStream != nullptr;
    if (made && m_nRate != m_nOutRate) {
      soxr_error_t error = nullptr;
      const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
      const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
      const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
      m_pResampler = soxr_create(static_cast<double>(m_nRate), static_cast<double>(m_nOutRate),
                                 static_cast<unsigned>(m_nChannels), &error, &io, &quality, &runtime);
      made = !error && m_pResampler;
    }
    if (!made) {
      FreeConverters();
      *why = "its format cannot be converted";
    }
    return made;
  }

  void FreeConverters() {
    if (m_pStream) SDL_FreeAudioStream(m_pStream);
    m_pStream = nullptr;
    if (m_pResampler) soxr_delete(m_pResampler);
    m_pResampler = nullptr;
  }

  // Passes `frames` interleaved frames of the link's channels on to the channel converter,
  // through the resampler when there is one. Null input (frames 0) flushes the resampler: the
  // signal has truly ended.
  void Convert(const float* in, size_t frames) {
    if (!m_pResampler) {
      if (frames) SDL_AudioStreamPut(m_pStream, in, static_cast<int>(frames * m_nChannels * sizeof(float)));
      return;
    }
    const size_t channels = static_cast<size_t>(m_nChannels);
    m_vResampled.resize(kResampleFrames * channels);
    for (;;) {
      size_t used = 0, made = 0;
      if (soxr_process(m_pResampler, in, frames, &used, m_vResampled.data(), kResampleFrames, &made) != nullptr) {
        return;
      }
      if (made) SDL_AudioStreamPut(m_pStream, m_vResampled.data(), static_cast<int>(made * channels * sizeof(float)));
      if (in) {
        if (!used && !made) return;  // the resampler takes no more: never spin
        in += used * channels;
        frames -= used;
        if (frames == 0) return;
      } else if (made < kResampleFrames) {
        return;  // flushed to the last frame
      }
    }
  }

  // The end of what the current converters will be given: everything they hold goes out.
  void FlushConverters() {
    if (!m_pStream) return;
    if (m_pResampler) Convert(nullptr, 0);
    SDL_AudioStreamFlush(m_pStream);
    Drain();
  }

  // Moves what the channel converter holds to the piece's output.
  void Drain() {
    int bytes = SDL_AudioStreamAvailable(m_pStream);
    if (bytes <= 0) return;
    size_t old = m_vOut.size();
    m_vOut.resize(old + static_cast<size_t>(bytes) / sizeof(float));
    int got = SDL_AudioStreamGet(m_pStream, m_vOut.data() + old, bytes);
    m_vOut.resize(old + static_cast<size_t>(std::max(got, 0)) / sizeof(float) / 2 * 2);
  }

  Piece Finish() {
    FlushConverters();
    m_bEnded = true;
    return Piece::kEnd;
  }

  const int m_nOutRate;
  Source m_Source;
  OggVorbis_File m_File{};
  bool m_bOpen = false;
  SDL_AudioStream* m_pStream = nullptr;  // channels to stereo, at the output's rate
  soxr_t m_pResampler = nullptr;          // the link's rate to the output's, or null
  int m_nChannels = 0;
  long m_nRate = 0;
  std::atomic<int> m_nLoops{0};
  long m_nPassFrames = 0;  // source frames decoded since the last pass began
  bool m_bEnded = false;   // the last pass is decoded
  Refusal m_Refusal;       // see TakeRefusal
  std::string m_sName;     // the stored name the file was opened by
  std::vector<float> m_vOut;
  std::vector<float> m_vInterleave;
  std::vector<float> m_vResampled;
};

// A playback object. The decoder thread decodes the open stream a piece at a time with the
// stream's own lock held, and hands each piece over under the object's lock, which guards the
// play state and the ring of decoded frames and is only held for short hand-overs and copies.
// The operations take the object's lock alone, so they never wait for a piece to be decoded:
// opening or closing puts another stream in place, and a piece of the one before that is
// still being decoded is dropped when it is handed over. Lock order: the mixer's lock, a
// stream's lock, the object's lock. The operations call the mixer with no lock held.
class VorbisVox final : public IVox, public AudioSource {
 public:
  // A new idle object registered with the output, or null when its thread cannot start.
  static VorbisVox* Create() {
    auto* vox = new (std::nothrow) VorbisVox;
    if (!vox) return nullptr;
    try {
      vox->m_Decoder = std::thread(&VorbisVox::DecoderLoop, vox);
    } catch (const std::system_error&) {
      delete vox;
      return nullptr;
    }
    vox->m_pMixer->AddSource(vox);
    return vox;
  }

  BYTE Open(const char* lpszFileName) override {
    Close();
    if (!lpszFileName) return 0;
    // Opened with no lock held: reading the headers (and, for a chained file, finding its
    // links) holds up neither the output nor the decoder.
    std::string why;
    std::shared_ptr<VorbisStream> stream = VorbisStream::Open(lpszFileName, m_pMixer->Rate(), &why);
    if (!stream) {
      if (!why.empty()) Report(lpszFileName, why);
      return 0;
    }
    Replace(&stream);
    return 1;
  }

  void Play() override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_pStream) return;
    m_bPlaying = true;
    m_Wake.notify_all();
    m_pMixer->Stir();
  }

  void Stop() override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_bPlaying = false;
  }

  void Close() override {
    std::shared_ptr<VorbisStream> none;
    Replace(&none);
  }

  void SetLoop(int nCount) override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_pStream) m_pStream->SetLoops(nCount);
  }

  void Destroy() override {
    m_pMixer->RemoveSource(this);
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_bQuit = true;
    }
    m_Wake.notify_all();
    m_Decoder.join();
    Close();
    delete this;
  }

  bool Sounding() override {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_bPlaying;
  }

  void Mix(float* out, int frames, uint64_t) override {
    const size_t want = static_cast<size_t>(frames);
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_bPlaying) return;
    if (WantsMore(want)) {
      // The decoder thread has fallen behind: the rest of this block is decoded here, so the
      // output has no gap. This waits for at most the one piece the decoder thread is on, and
      // gives up on a stretch of the file that holds no page.
      lock.unlock();
      int starved = 0;
      for (;;) {
        {
          std::lock_guard<std::mutex> check(m_Mutex);
          if (!WantsMore(want)) break;
        }
        const Piece piece = Step();
        if (piece == Piece::kEnd || (piece == Piece::kStarved && ++starved >= 2)) break;
      }
      lock.lock();
      if (!m_bPlaying) return;
    }
    const size_t n = std::min(Buffered(), want);
    const float* src = m_vRing.data() + 2 * m_nRead;
    for (size_t i = 0; i < 2 * n; ++i) out[i] += src[i];
    m_nRead += n;
    if (Buffered() == 0 && m_bEnded) m_bPlaying = false;  // the last pass has sounded
    m_Wake.notify_all();
  }

 private:
  VorbisVox() : m_pMixer(AcquireAudioOutput()) { m_nAhead = static_cast<size_t>(m_pMixer->Rate() / kAheadDivisor); }
  ~VorbisVox() override { ReleaseAudioOutput(); }

  // With m_Mutex held.
  size_t Buffered() const { return m_vRing.size() / 2 - m_nRead; }
  bool WantsMore(size_t frames) const { return m_bPlaying && !m_bEnded && Buffered() < frames; }

  // Puts *stream (null: none) in place of the open stream, stopped, with nothing decoded;
  // *stream gets the one before, freed by the caller with no lock held.
  void Replace(std::shared_ptr<VorbisStream>* stream) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pStream.swap(*stream);
    ++m_nGeneration;
    m_bPlaying = false;
    m_bEnded = false;
    m_vRing.clear();
    m_nRead = 0;
  }

  // Decodes one piece of the open stream and hands it over, unless another stream has taken
  // its place meanwhile (then kEnd: nothing more of it). Called with no lock held.
  Piece Step() {
    std::shared_ptr<VorbisStream> stream;  // freed after the locks, when it was the last hold
    uint64_t generation = 0;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      if (!m_pStream || m_bEnded) return Piece::kEnd;
      stream = m_pStream;
      generation = m_nGeneration;
    }
    Piece piece = Piece::kEnd;
    VorbisStream::Refusal refusal;
    {
      std::lock_guard<std::mutex> decoding(stream->m_Mutex);
      piece = stream->Decode();
      refusal = stream->TakeRefusal();
      std::lock_guard<std::mutex> lock(m_Mutex);
      if (generation != m_nGeneration) {
        piece = Piece::kEnd;
      } else {
        // What has been played goes once it is at least as long as what waits, so that each
        // frame moves a bounded number of times.
        if (m_nRead > 0 && m_nRead >= Buffered()) {
          m_vRing.erase(m_vRing.begin(), m_vRing.begin() + static_cast<std::ptrdiff_t>(2 * m_nRead));
          m_nRead = 0;
        }
        const std::vector<float>& frames = stream->Output();
        m_vRing.insert(m_vRing.end(), frames.begin(), frames.end());
        if (piece == Piece::kEnd) m_bEnded = true;
      }
    }
    // Reported with neither lock held; the stream's name stays with the stream, whatever
    // took its place meanwhile.
    if (refusal.link > 0) Report(stream->Name(), refusal.why, refusal.link);
    return piece;
  }

  // The decoder thread. A failure (memory that ran out in the decoding) ends the thread and goes
  // to the thread exception handler: the program ends on it.
  void DecoderLoop() {
    RunThreadBody([this] {
      std::unique_lock<std::mutex> lock(m_Mutex);
      for (;;) {
        m_Wake.wait(lock, [this] { return m_bQuit || WantsMore(m_nAhead); });
        if (m_bQuit) return;
        lock.unlock();
        Step();
        lock.lock();
      }
    });
  }

  AudioMixer* m_pMixer = nullptr;
  std::thread m_Decoder;
  size_t m_nAhead = 0;

  std::mutex m_Mutex;
  std::condition_variable m_Wake;
  bool m_bQuit = false;
  std::shared_ptr<VorbisStream> m_pStream;  // the open file, or null
  uint64_t m_nGeneration = 0;               // counts the streams put in place
  bool m_bPlaying = false;
  bool m_bEnded = false;       // the open stream's last pass is decoded and in the ring
  std::vector<float> m_vRing;  // stereo frames at the output rate; m_nRead of them played
  size_t m_nRead = 0;
};

IVox* CreateBuiltinVox() { return VorbisVox::Create(); }

std::atomic<LPCREATEVOX> g_createVox{&CreateBuiltinVox};

// The one module handle of the built-in library.
char g_voxModule;

}  // namespace

HMODULE LoadLibraryA(const char* lpLibFileName) {
  if (!lpLibFileName || strcasecmp(lpLibFileName, "Vox.dll") != 0) return nullptr;
  return reinterpret_cast<HMODULE>(&g_voxModule);
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
  if (hModule != reinterpret_cast<HMODULE>(&g_voxModule) || !lpProcName) return nullptr;
  if (std::string_view(lpProcName) != "CreateVox") return nullptr;
  return reinterpret_cast<FARPROC>(g_createVox.load());
}

BOOL FreeLibrary(HMODULE hLibModule) { return hLibModule == reinterpret_cast<HMODULE>(&g_voxModule) ? TRUE : FALSE; }

void SetCreateVoxForTests(LPCREATEVOX lpfnCreate) { g_createVox.store(lpfnCreate); }

void UseBuiltinVox() { g_createVox.store(&CreateBuiltinVox); }

size_t TakeVoxLargestPieceRead() { return g_largestPieceRead.exchange(0); }
