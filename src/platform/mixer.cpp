#include "platform/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "platform/alsa_messages.h"
#include "platform/report_sink.h"
#include "platform/thread.h"

AudioMixer::AudioMixer(int rate) : m_nRate(rate > 0 ? rate : 44100) {}

void AudioMixer::AddSource(AudioSource* source) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (std::find(m_vSource.begin(), m_vSource.end(), source) == m_vSource.end()) m_vSource.push_back(source);
}

void AudioMixer::RemoveSource(AudioSource* source) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_vSource.erase(std::remove(m_vSource.begin(), m_vSource.end(), source), m_vSource.end());
}

void AudioMixer::Render(float* out, int frames) {
  if (frames <= 0) return;
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  uint64_t clock = m_nClock.load(std::memory_order_relaxed);
  for (AudioSource* source : m_vSource) source->Mix(out, frames, clock);
  bool silent = true;
  for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) {
    out[i] = std::clamp(out[i], -1.0f, 1.0f);
    silent = silent && out[i] == 0.0f;
  }
  m_bLastSilent = silent;
  m_nClock.store(clock + static_cast<uint64_t>(frames), std::memory_order_release);
}

void AudioMixer::AllowRest(bool bAllow) {
  {
    std::lock_guard<std::mutex> rest(m_RestMutex);
    m_bRestAllowed = bAllow;
  }
  m_RestWake.notify_all();
}

void AudioMixer::Stir() {
  {
    std::lock_guard<std::mutex> rest(m_RestMutex);
    ++m_nStirs;
  }
  m_RestWake.notify_all();
}

void AudioMixer::EndRest() {
  {
    std::lock_guard<std::mutex> rest(m_RestMutex);
    m_bRestEnded = true;
  }
  m_RestWake.notify_all();
}

bool AudioMixer::MaySleep() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!m_bLastSilent) return false;
  return std::none_of(m_vSource.begin(), m_vSource.end(), [](AudioSource* source) { return source->Sounding(); });
}

bool AudioMixer::RestWhileSilent() {
  bool rested = false;
  std::unique_lock<std::mutex> rest(m_RestMutex);
  for (;;) {
    if (!m_bRestAllowed || m_bRestEnded) return rested;
    // A stir after this count ends the sleep below, also one that comes while the sources are
    // asked (with the rest's lock let go: the mixer's lock comes first).
    const uint64_t stirs = m_nStirs;
    rest.unlock();
    const bool silent = MaySleep();
    rest.lock();
    if (!silent) return rested;
    rested = true;
    m_RestWake.wait(rest, [&] { return !m_bRestAllowed || m_bRestEnded || m_nStirs != stirs; });
  }
}

namespace {

constexpr int kDefaultRate = 44100;
constexpr int kBlockFrames = 512;

struct Output;
void CloseOutput(Output* o);

// The one output of the program.
struct Output {
  std::mutex mutex;  // guards everything below (not the mixer's own lock)
  int refs = 0;
  bool manual = false;
  std::atomic<void (*)(const char*)> silenceTeller{nullptr};
  bool silenceTold = false;  // once in the process
  std::unique_ptr<AudioMixer> mixer;
  // SetAudioOutputRest's state, for a mixer made later.
  bool restAllowed = false;
  // The mixer the device's callback renders: set once the mixer exists, cleared before it goes.
  std::atomic<AudioMixer*> live{nullptr};
  SDL_AudioDeviceID device = 0;
  // The silent output's pacing thread.
  std::thread silent;
  std::mutex silentMutex;
  std::condition_variable silentWake;
  bool silentStop = false;

  // A process that ends without the last Release (exit() from a fatal display error, say)
  // still stops the device's callback and the silent thread before the mixer is freed.
  ~Output() {
    std::lock_guard<std::mutex> lock(mutex);
    CloseOutput(this);
  }
};

Output& TheOutput() {
  static Output output;
  return output;
}

// The text of the first render that failed on the device's thread (memory that ran out in a
// source's decoding), kept without allocating.
char g_szRenderFailure[512];
std::atomic<bool> g_bRenderFailed{false};

// A render that fails on the device's thread gives silence. The first failure is reported as an
// exception that escaped a thread, from a thread of its own: the handler may show a box and
// wait for it, which the device's thread must not (the output's close waits for it).
void RenderFailed(const char* lpszWhat) {
  if (g_bRenderFailed.exchange(true)) return;
  std::snprintf(g_szRenderFailure, sizeof g_szRenderFailure, "%s", lpszWhat);
  try {
    std::thread([] {
      PrepareThisThread();
      ReportThreadException(g_szRenderFailure);
    }).detach();
  } catch (const std::exception&) {
    ReportThreadException(g_szRenderFailure);
  }
}

// The output's thread (the sound library's) is readied at its first render, at start-up, as the
// program's own threads are as they start (an alternate signal stack), and takes its thread
// record then: the music's notifications, posted from this thread, need it, and the first can come
// long after the start (a piece's first buffer played out), when memory may be short.
void TakeThreadRecord() {
  thread_local bool t_bTaken = false;
  if (t_bTaken) return;
  t_bTaken = true;
  PrepareThisThread();
  try {
    (void)GetCurrentThreadId();
  } catch (const std::bad_alloc&) {
  }
}

void DeviceCallback(void* userdata, Uint8* stream, int len) {
  TakeThreadRecord();
  auto* o = static_cast<Output*>(userdata);
  const int frames = len / static_cast<int>(2 * sizeof(float));
  float* out = reinterpret_cast<float*>(stream);
  AudioMixer* mixer = o->live.load(std::memory_order_acquire);
  // No mixer (the output is being closed): silence.
  if (mixer) {
    try {
      // While the program stands still and nothing sounds, the thread sleeps here (the output
      // closes only after it has woken it).
      mixer->RestWhileSilent();
      mixer->Render(out, frames);
      return;
    } catch (const std::exception& e) {
      RenderFailed(EscapedExceptionText(e));
    } catch (...) {
      RenderFailed("of unknown type");
    }
  }
  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
}

// Renders into nothing at the pace of a device, so that whatever counts on the sample clock
// (music timing) runs as it would with sound.
void PaceSilently(Output* o, AudioMixer* mixer) {
  std::vector<float> block(2 * kBlockFrames);
  const auto period = std::chrono::microseconds(1000000LL * kBlockFrames / mixer->Rate());
  auto due = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(o->silentMutex);
  while (!o->silentStop) {
    lock.unlock();
    // After a rest the pace goes on from now.
    if (mixer->RestWhileSilent()) due = std::chrono::steady_clock::now() - period;
    mixer->Render(block.data(), kBlockFrames);
    lock.lock();
    due += period;
    auto now = std::chrono::steady_clock::now();
    // After a long stall (a suspended process) the clock goes on from now, without a burst.
    if (due < now - 50 * period) due = now;
    o->silentWake.wait_until(lock, due, [o] { return o->silentStop; });
  }
}

// The silent output's thread. A failure (memory that ran out in a source) ends the loop and goes
// to the thread exception handler: the program ends on it.
void SilentLoop(Output* o, AudioMixer* mixer) {
  TakeThreadRecord();
  RunThreadBody([o, mixer] { PaceSilently(o, mixer); });
}

bool OpenDevice(Output* o, std::string* error) {
  // SDL's ALSA driver, the first it tries, writes the library's complaints (no card, no default
  // device) to standard error unless the library is given a handler first.
  RouteAlsaMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = kDefaultRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBlockFrames;
  want.callback = &DeviceCallback;
  want.userdata = o;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // A device opens paused: the callback does not run before the mixer exists.
  o->mixer = std::make_unique<AudioMixer>(have.freq);
  o->mixer->AllowRest(o->restAllowed);
  o->live.store(o->mixer.get(), std::memory_order_release);
  o->device = device;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

// Stops the device (waiting for a running callback) and the silent thread, then frees the
// mixer. With the output's lock held.
void CloseOutput(Output* o) {
  o->live.store(nullptr, std::memory_order_release);
  // A thread resting in the mixer wakes and does not rest again.
  if (o->mixer) o->mixer->EndRest();
  if (o->device) {
    // Waits for a running callback to return.
    SDL_CloseAudioDevice(o->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    o->device = 0;
  }
  if (o->silent.joinable()) {
    {
      std::lock_guard<std::mutex> stop(o->silentMutex);
      o->silentStop = true;
    }
    o->silentWake.notify_all();
    o->silent.join();
  }
  o->mixer.reset();
  o->refs = 0;
}

}  // namespace

AudioMixer* AcquireAudioOutput() {
  Output& o = TheOutput();
  std::lock_guard<std::mutex> lock(o.mutex);
  if (o.refs++ > 0) return o.mixer.get();
  if (o.manual) {
    o.mixer = std::make_unique<AudioMixer>(kDefaultRate);
    return o.mixer.get();
  }
  std::string error;
  if (OpenDevice(&o, &error)) return o.mixer.get();
  char line[512];
  std::snprintf(line, sizeof line, "Audio : no output device (%s), sound is silent", error.c_str());
  ReportPlatformLine(line);
  if (auto teller = o.silenceTeller.load(); teller && !o.silenceTold) {
    o.silenceTold = true;
    teller(error.c_str());
  }
  o.mixer = std::make_unique<AudioMixer>(kDefaultRate);
  o.mixer->AllowRest(o.restAllowed);
  o.silentStop = false;
  o.silent = std::thread(&SilentLoop, &o, o.mixer.get());
  return o.mixer.get();
}

void ReleaseAudioOutput() {
  Output& o = TheOutput();
  std::lock_guard<std::mutex> lock(o.mutex);
  if (o.refs == 0 || --o.refs > 0) return;
  CloseOutput(&o);
}

void SetAudioSilenceTeller(void (*teller)(const char* reason)) { TheOutput().silenceTeller.store(teller); }

void SetAudioOutputRest(bool bAllow) {
  Output& o = TheOutput();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.restAllowed = bAllow;
  if (o.mixer) o.mixer->AllowRest(bAllow);
}

void SetAudioOutputManual(bool manual) {
  Output& o = TheOutput();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.manual = manual;
}
