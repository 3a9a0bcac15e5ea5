/*
 * Emulates DirectSound over the shared audio output. DirectSoundCreate makes an Engine, registered
 * as one source of the mixer, and a DirectSound object that shares it. CreateSoundBuffer makes
 * either a primary buffer, which only stores a format, or a secondary buffer whose PCM bytes sit
 * in a SampleStore and which joins the engine's list. Lock hands out pointers straight into those
 * bytes. When the mixer pulls, Engine::Mix resamples each playing buffer and adds it into stereo
 * floats. Play flags, positions, volumes and the engine's list are all guarded by the mixer's one
 * mutex.
 */
#include "platform/dsound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/mixer.h"

namespace {

class SoundBuffer;

// The samples of a secondary buffer, shared with its duplicates.
struct SampleStore {
  // Sized once at creation and zero-filled. Duplicates share it, so bytes written through one
  // buffer's Lock are heard from all of them.
  std::vector<unsigned char> bytes;
  // The creation format with cbSize cleared. It sets the frame size and source rate that MixInto
  // reads.
  WAVEFORMATEX wfx;
};

// The mixing side of a DirectSound object: one source of the shared output that plays every
// secondary buffer made through it. Buffers keep it alive, so they may outlive the object.
class Engine : public AudioSource {
 public:
  Engine() : m_pMixer(AcquireAudioOutput()) {}
  ~Engine() override { ReleaseAudioOutput(); }

  // Called once the engine is owned by a shared pointer (registration makes it pullable).
  void Start() { m_pMixer->AddSource(this); }
  void Stop() { m_pMixer->RemoveSource(this); }

  std::mutex& Mutex() const { return m_pMixer->Mutex(); }

  // Both with the mixer's lock held.
  void Attach(SoundBuffer* buffer) { m_vBuffer.push_back(buffer); }
  // Removes every entry equal to buffer, so the list never keeps a pointer to a released buffer.
  void Detach(SoundBuffer* buffer) { m_vBuffer.erase(std::remove(m_vBuffer.begin(), m_vBuffer.end(), buffer), m_vBuffer.end()); }

  void Mix(float* out, int frames, uint64_t clock) override;
  bool Sounding() override;
  // A buffer begins to play: a resting output wakes.
  void Stir() { m_pMixer->Stir(); }

 private:
  AudioMixer* m_pMixer = nullptr;
  std::vector<SoundBuffer*> m_vBuffer;  // every secondary buffer, in creation order
};

// The engine's life: registered with the mixer while shared, unregistered before it dies.
std::shared_ptr<Engine> MakeEngine() {
  // The deleter unregisters the engine before freeing it, so the mixer cannot pull from an engine
  // being destroyed.
  std::shared_ptr<Engine> engine(new (std::nothrow) Engine, [](Engine* e) {
    e->Stop();
    delete e;
  });
  if (engine) engine->Start();
  return engine;
}

bool ValidPcmFormat(const WAVEFORMATEX* f) {
  // Accepts only mono or stereo PCM at 8 or 16 bits, with nBlockAlign matching. For example,
  // 16-bit stereo needs nBlockAlign 4. nAvgBytesPerSec is not checked.
  return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
         (f->wBitsPerSample == 8 || f->wBitsPerSample == 16) && f->nSamplesPerSec >= DSBFREQUENCY_MIN &&
         f->nSamplesPerSec <= DSBFREQUENCY_MAX && f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

// 10^(volume / 2000); exact silence at the minimum.
float GainOf(LONG volume) {
  if (volume <= DSBVOLUME_MIN) return 0.0f;
  // Examples: 0 gives 1.0, and -2000 gives 10^-1 = 0.1.
  return static_cast<float>(std::pow(10.0, static_cast<double>(volume) / 2000.0));
}

// One type serves both kinds of buffer: a null m_pStore marks the primary. Every call that reads
// the samples returns DSERR_INVALIDCALL on the primary.
class SoundBuffer final : public IDirectSoundBuffer {
 public:
  // The primary buffer.
  SoundBuffer() = default;
  // A secondary buffer.
  SoundBuffer(std::shared_ptr<Engine> engine, std::shared_ptr<SampleStore> store)
      : m_pEngine(std::move(engine)), m_pStore(std::move(store)) {}

  HRESULT SetFormat(const WAVEFORMATEX* pcfxFormat) override {
    // Only the primary takes a format. MixInto converts to the mixer's Rate(), not to this format.
    if (m_pStore) return DSERR_INVALIDCALL;
    if (!ValidPcmFormat(pcfxFormat)) return DSERR_BADFORMAT;
    m_PrimaryFormat = *pcfxFormat;
    return DS_OK;
  }

  HRESULT Lock(DWORD dwOffset, DWORD dwBytes, void** ppvAudioPtr1, DWORD* pdwAudioBytes1, void** ppvAudioPtr2,
               DWORD* pdwAudioBytes2, DWORD dwFlags) override {
    if (!m_pStore) return DSERR_INVALIDCALL;
    if (!ppvAudioPtr1 || !pdwAudioBytes1) return DSERR_INVALIDPARAM;
    DWORD size = static_cast<DWORD>(m_pStore->bytes.size());
    if (dwFlags & DSBLOCK_ENTIREBUFFER) {
      dwOffset = 0;
      dwBytes = size;
    }
    // Since dwBytes may not exceed the buffer size, a locked region wraps past the end at most
    // once.
    if (dwOffset >= size || dwBytes == 0 || dwBytes > size) return DSERR_INVALIDPARAM;
    // Example: size 1000, offset 900, 300 bytes. The first part is 100 bytes at 900, and the
    // second is 200 bytes from the start.
    DWORD first = std::min(dwBytes, size - dwOffset);
    *ppvAudioPtr1 = m_pStore->bytes.data() + dwOffset;
    *pdwAudioBytes1 = first;
    if (ppvAudioPtr2) *ppvAudioPtr2 = first < dwBytes ? m_pStore->bytes.data() : nullptr;
    if (pdwAudioBytes2) *pdwAudioBytes2 = dwBytes - first;
    // Returned after the outputs are already filled in, when a region wraps but the caller gave no
    // second pointer.
    if (first < dwBytes && !ppvAudioPtr2) return DSERR_INVALIDPARAM;
    return DS_OK;
  }

  // The mixer reads the bytes directly, so there is nothing to hand back.
  HRESULT Unlock(void*, DWORD, void*, DWORD) override { return m_pStore ? DS_OK : DSERR_INVALIDCALL; }

  HRESULT Play(DWORD, DWORD, DWORD dwFlags) override {
    if (!m_pStore) return DSERR_INVALIDCALL;
    {
      // The position is left as it is, so Play resumes where Stop left off. A buffer that ran to
      // its end was already reset to 0 by MixInto.
      std::lock_guard<std::mutex> lock(m_pEngine->Mutex());
      m_bPlaying = true;
      m_bLooping = (dwFlags & DSBPLAY_LOOPING) != 0;
    }
    // Called outside the lock, after the flags are visible to the mixer.
    m_pEngine->Stir();
    return DS_OK;
  }

  HRESULT Stop() override {
    if (!m_pStore) return DSERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(m_pEngine->Mutex());
    m_bPlaying = false;
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD dwNewPosition) override {
    if (!m_pStore) return DSERR_INVALIDCALL;
    if (dwNewPosition >= m_pStore->bytes.size()) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_pEngine->Mutex());
    // Rounds down to a whole frame and clears the fraction. For example, with nBlockAlign 4, byte
    // 10 becomes frame 2.
    m_nPos = static_cast<uint64_t>(dwNewPosition / m_pStore->wfx.nBlockAlign) << 32;
    return DS_OK;
  }

  HRESULT SetVolume(LONG lVolume) override {
    if (!m_pStore) return DSERR_INVALIDCALL;
    if (lVolume < DSBVOLUME_MIN || lVolume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_pEngine->Mutex());
    // The requested volume is kept for GetVolume, and the gain is computed here so the mixer does
    // no pow per frame.
    m_nVolume = lVolume;
    m_fGain = GainOf(lVolume);
    return DS_OK;
  }

  HRESULT GetVolume(LONG* plVolume) override {
    if (!m_pStore) return DSERR_INVALIDCALL;
    if (!plVolume) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(m_pEngine->Mutex());
    *plVolume = m_nVolume;
    return DS_OK;
  }

  ULONG Release() override {
    if (--m_nRef > 0) return m_nRef;
    if (m_pEngine) {
      std::lock_guard<std::mutex> lock(m_pEngine->Mutex());
      // Detached under the lock before deletion, so a concurrent Mix never reaches freed memory.
      // The primary has no engine and skips this step.
      m_pEngine->Detach(this);
    }
    delete this;
    return 0;
  }

  // A duplicate: same samples and volume, stopped at position 0.
  SoundBuffer* Duplicate() const {
    // Allocated before the lock is taken. Volume and gain are copied under the lock because they
    // are guarded fields.
    auto* copy = new (std::nothrow) SoundBuffer(m_pEngine, m_pStore);
    if (!copy) return nullptr;
    std::lock_guard<std::mutex> lock(m_pEngine->Mutex());
    copy->m_nVolume = m_nVolume;
    copy->m_fGain = m_fGain;
    m_pEngine->Attach(copy);
    return copy;
  }

  bool IsSecondary() const { return m_pStore != nullptr; }
  // With the mixer's lock held.
  bool Playing() const { return m_bPlaying; }

  // With the mixer's lock held.
  void MixInto(float* out, int frames, int outRate);

 private:
  ~SoundBuffer() override = default;

  float SampleAt(uint64_t frame, int channel) const {
    const WAVEFORMATEX& f = m_pStore->wfx;
    size_t at = static_cast<size_t>(frame) * f.nBlockAlign;
    if (f.nChannels == 2) at += static_cast<size_t>(channel) * (f.wBitsPerSample / 8);
    const unsigned char* p = m_pStore->bytes.data() + at;
    // 8-bit samples are unsigned and centred on 128: 0 maps to -1.0 and 255 to about 0.992. 16-bit
    // samples are signed little-endian, divided by 32768. For mono, channel is ignored.
    if (f.wBitsPerSample == 8) return (static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))) * (1.0f / 32768.0f);
  }

  ULONG m_nRef = 1;
  std::shared_ptr<Engine> m_pEngine;
  std::shared_ptr<SampleStore> m_pStore;  // null for the primary buffer
  WAVEFORMATEX m_PrimaryFormat;
  // Guarded by the mixer's lock.
  bool m_bPlaying = false;
  bool m_bLooping = false;
  uint64_t m_nPos = 0;  // play position in frames of the buffer's own rate, 32.32 fixed point
  LONG m_nVolume = 0;
  float m_fGain = 1.0f;
};

// Linear interpolation between the buffer's frames at the ratio of the two rates.
void SoundBuffer::MixInto(float* out, int frames, int outRate) {
  const WAVEFORMATEX& f = m_pStore->wfx;
  const uint64_t count = m_pStore->bytes.size() / f.nBlockAlign;
  // Source frames advanced per output frame, in 32.32 fixed point. Example: 22050 into 44100 gives
  // 1 << 31, which is half a frame.
  const uint64_t step = (static_cast<uint64_t>(f.nSamplesPerSec) << 32) / static_cast<uint64_t>(outRate);
  const bool stereo = f.nChannels == 2;
  for (int i = 0; i < frames; ++i) {
    uint64_t frame = m_nPos >> 32;
    if (frame >= count) {
      // A non-looping buffer stops, rewinds to 0, and leaves the rest of out untouched.
      if (!m_bLooping || count == 0) {
        m_bPlaying = false;
        m_nPos = 0;
        return;
      }
      // Removes whole multiples of count and keeps the fraction. Example: count 100 and frame 205
      // become frame 5.
      m_nPos -= (frame / count * count) << 32;
      frame = m_nPos >> 32;
    }
    // The neighbour used for interpolation. Past the last frame it is frame 0 when looping;
    // otherwise the last frame is repeated.
    uint64_t next = frame + 1 < count ? frame + 1 : (m_bLooping ? 0 : frame);
    float t = static_cast<float>(m_nPos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    float l0 = SampleAt(frame, 0);
    float l1 = SampleAt(next, 0);
    float left = l0 + (l1 - l0) * t;
    float right = left;
    if (stereo) {
      float r0 = SampleAt(frame, 1);
      float r1 = SampleAt(next, 1);
      right = r0 + (r1 - r0) * t;
    }
    // Adds into out rather than overwriting it, so every playing buffer sums there. No clamping is
    // done here.
    out[2 * i] += left * m_fGain;
    out[2 * i + 1] += right * m_fGain;
    m_nPos += step;
  }
}

void Engine::Mix(float* out, int frames, uint64_t) {
  for (SoundBuffer* buffer : m_vBuffer) {
    // The clock argument is unused. Like Playing and MixInto, this reads state guarded by the
    // mixer's lock.
    if (buffer->Playing()) buffer->MixInto(out, frames, m_pMixer->Rate());
  }
}

bool Engine::Sounding() {
  // False when no buffer exists or none is playing.
  return std::any_of(m_vBuffer.begin(), m_vBuffer.end(), [](SoundBuffer* buffer) { return buffer->Playing(); });
}

class DirectSound final : public IDirectSound {
 public:
  explicit DirectSound(std::shared_ptr<Engine> engine) : m_pEngine(std::move(engine)) {}

  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, LPDIRECTSOUNDBUFFER* ppDSBuffer, void* pUnkOuter) override {
    // Aggregation is refused, and dwSize must equal this DSBUFFERDESC exactly.
    if (!desc || !ppDSBuffer || pUnkOuter || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    *ppDSBuffer = nullptr;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      // A primary takes neither a size nor a format. It is never attached, so the mixer never sees
      // it.
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      auto* primary = new (std::nothrow) SoundBuffer;
      if (!primary) return DSERR_OUTOFMEMORY;
      *ppDSBuffer = primary;
      return DS_OK;
    }
    if (!desc->lpwfxFormat || desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) {
      return DSERR_INVALIDPARAM;
    }
    if (!ValidPcmFormat(desc->lpwfxFormat)) return DSERR_BADFORMAT;
    std::shared_ptr<SampleStore> store;
    try {
      store = std::make_shared<SampleStore>();
      store->bytes.assign(desc->dwBufferBytes, 0);
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    store->wfx = *desc->lpwfxFormat;
    store->wfx.cbSize = 0;
    auto* buffer = new (std::nothrow) SoundBuffer(m_pEngine, std::move(store));
    if (!buffer) return DSERR_OUTOFMEMORY;
    {
      std::lock_guard<std::mutex> lock(m_pEngine->Mutex());
      m_pEngine->Attach(buffer);
    }
    *ppDSBuffer = buffer;
    return DS_OK;
  }

  HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original, LPDIRECTSOUNDBUFFER* ppDuplicate) override {
    if (!original || !ppDuplicate) return DSERR_INVALIDPARAM;
    *ppDuplicate = nullptr;
    // Valid only for buffers made by this implementation.
    auto* source = static_cast<SoundBuffer*>(original);
    if (!source->IsSecondary()) return DSERR_INVALIDCALL;
    SoundBuffer* copy = source->Duplicate();
    if (!copy) return DSERR_OUTOFMEMORY;
    *ppDuplicate = copy;
    return DS_OK;
  }

  HRESULT SetCooperativeLevel(HWND hwnd, DWORD) override {
    // The window is stored, and the level is ignored.
    m_hWnd = hwnd;
    return DS_OK;
  }

  ULONG Release() override {
    if (--m_nRef > 0) return m_nRef;
    // Buffers hold their own reference to the engine, so they keep playing after this object is
    // gone.
    delete this;
    return 0;
  }

 private:
  ~DirectSound() override = default;

  ULONG m_nRef = 1;
  std::shared_ptr<Engine> m_pEngine;
  HWND m_hWnd = nullptr;
};

}  // namespace

HRESULT DirectSoundCreate(const void* lpGuid, LPDIRECTSOUND* ppDS, void* pUnkOuter) {
  if (!ppDS || pUnkOuter) return DSERR_INVALIDPARAM;
  *ppDS = nullptr;
  // lpGuid is ignored. Each call makes a separate engine, and so a separate mixer source.
  std::shared_ptr<Engine> engine = MakeEngine();
  if (!engine) return DSERR_OUTOFMEMORY;
  auto* ds = new (std::nothrow) DirectSound(std::move(engine));
  if (!ds) return DSERR_OUTOFMEMORY;
  *ppDS = ds;
  return DS_OK;
}
