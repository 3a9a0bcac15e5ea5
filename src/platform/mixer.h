// The audio output: one SDL audio device for the whole program and the software mixer that
// feeds it. Every source of sound (the sound-effect buffers, music) registers with the mixer
// and is pulled by the device's callback.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// A source of sound mixed into the output.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Adds `frames` frames of sound to `out`: interleaved stereo (left, right), full scale
  // ±1.0, at the mixer's rate. `clock` is the mixer's sample clock at out[0]. Called on the
  // output's thread with the mixer's lock held.
  virtual void Mix(float* out, int frames, uint64_t clock) = 0;
  // Whether Mix may add anything now, or later without a further call into the source (a sound
  // or piece under way): false only when it adds nothing until the source is started again,
  // which then stirs the mixer (AudioMixer::Stir). Called with the mixer's lock held.
  virtual bool Sounding() { return true; }
};

class AudioMixer {
 public:
  explicit AudioMixer(int rate);
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Output frames per second.
  int Rate() const { return m_nRate; }

  // The one lock of the output: held while the mixer renders. A source takes it for every
  // change of the state its Mix reads. Not to be held when calling AddSource or RemoveSource.
  std::mutex& Mutex() { return m_Mutex; }

  // Registers a source; it is mixed from the next rendered block on, after the sources
  // registered before it.
  void AddSource(AudioSource* source);
  // Unregisters a source. When this returns, its Mix is not running and will not be called
  // again.
  void RemoveSource(AudioSource* source);

  // Renders `frames` stereo frames into `out`: silence, plus every source, clipped to ±1.0
  // as a hardware mixer saturates; then advances the sample clock by `frames`.
  void Render(float* out, int frames);

  // The number of frames rendered so far.
  uint64_t SampleClock() const { return m_nClock.load(std::memory_order_acquire); }

  // The output at rest. While rest is allowed (the program stands still), the last block rendered
  // was silence and no source sounds, the output's thread sleeps in RestWhileSilent instead of
  // rendering blocks of silence. The sample clock stands still meanwhile, so that every block
  // after the rest is what it would have been without it.
  void AllowRest(bool bAllow);
  // Ends a rest: a source that may begin to sound calls it after the change (with or without
  // the mixer's lock).
  void Stir();
  // Ends every rest for good (the output closes).
  void EndRest();
  // Called by the output's thread before it renders a block: returns at once unless the output
  // may rest, else once it may no longer. True when it rested.
  bool RestWhileSilent();

 private:
  bool MaySleep();

  int m_nRate = 44100;
  std::mutex m_Mutex;
  std::vector<AudioSource*> m_vSource;
  std::atomic<uint64_t> m_nClock{0};
  // The last block rendered was silence (with the lock above).
  bool m_bLastSilent = true;
  // The rest's state, under its own lock (taken after the mixer's lock, never before it).
  std::mutex m_RestMutex;
  std::condition_variable m_RestWake;
  bool m_bRestAllowed = false;
  bool m_bRestEnded = false;
  uint64_t m_nStirs = 0;
};

// The shared output. The first Acquire opens the audio device (default device, stereo float,
// about 44100 Hz: the mixer's Rate tells the rate obtained) and the last Release closes it.
// When no device can be opened, the mixer is driven by a thread of its own at the same pace
// into a silent output, one report line says so ("Audio : no output device (REASON), sound is
// silent") and, the first time in the process, the reason goes to the silence teller; everything
// else runs the same. The sound library's messages met while opening a device or playing are
// reported too (platform/alsa_messages.h).
AudioMixer* AcquireAudioOutput();
void ReleaseAudioOutput();

// Who is told, once in the process, that there is no sound: the first time no device opens, with
// SDL's reason (the player: a line on standard error). Not told for a device that opens, whatever
// the driver.
void SetAudioSilenceTeller(void (*teller)(const char* reason));

// Whether the output may rest while nothing sounds (AudioMixer::AllowRest): set while the program
// stands still (its application inactive), for the output open now and those opened later.
void SetAudioOutputRest(bool bAllow);

// Tests: while set, Acquire opens no device and starts no thread; the caller renders the
// mixer itself. The rate of a mixer made in this mode is 44100.
void SetAudioOutputManual(bool manual);
