// A thread resting in the shared output's mixer, as the output's own thread does while the program
// stands still and nothing sounds (AudioMixer::RestWhileSilent), for the tests of the sources
// that must wake it when they may begin to sound. The output is the manually rendered one.
#pragma once

#include <atomic>
#include <thread>

#include "platform/mixer.h"
#include "support/wait.h"

class RestingOutput {
 public:
  explicit RestingOutput(AudioMixer* mixer) : mixer_(mixer) {
    SetAudioOutputRest(true);
    thread_ = std::thread([this] {
      rested_ = mixer_->RestWhileSilent();
      woken_ = true;
    });
  }
  // The rest ends for good.
  ~RestingOutput() {
    SetAudioOutputRest(false);
    thread_.join();
  }
  RestingOutput(const RestingOutput&) = delete;
  RestingOutput& operator=(const RestingOutput&) = delete;

  // Still resting over a span (stretched by the load): nothing sounds.
  bool Rests() const {
    SleepMs(LoadStretchedMs(100));
    return !woken_.load();
  }
  // The rest ended, and there was one.
  bool Woken() const { return WaitFor([&] { return woken_.load(); }, LoadStretchedMs(5000)) && rested_.load(); }

 private:
  AudioMixer* mixer_;
  std::atomic<bool> rested_{false};
  std::atomic<bool> woken_{false};
  std::thread thread_;
};
