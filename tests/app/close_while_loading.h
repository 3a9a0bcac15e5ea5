// A close that comes while a screen loads a stage: the loader thread is held inside the read of a
// character whose sword command it asks the definitions about, and another thread ends it there
// as the window thread's close does (cThread::Exit on the loader). The screens must take the load
// for a close, not for a stage that cannot be read.
#pragma once

#include <atomic>
#include <memory>

#include "defs/def_context.h"
#include "project/stage.h"
#include "support/test_thread.h"

class CloseWhileLoading {
 public:
  // The hold is set and the closing thread waits for it from here on.
  CloseWhileLoading();
  // Joins the closing thread; the definitions' hook as it was.
  ~CloseWhileLoading();
  CloseWhileLoading(const CloseWhileLoading&) = delete;
  CloseWhileLoading& operator=(const CloseWhileLoading&) = delete;

  // A playable stage (a hero on a floor) with such a character: its load is held.
  static cStage HeldStage();
  // Whether the close came while the loader read (it was held there and ended).
  bool Came();

 private:
  cSafeVector<int32_t> (*saved_)(int) = nullptr;
  int savedSwordTypes_ = 0;
  std::unique_ptr<TestThread> closer_;
  bool joined_ = false;
  bool came_ = false;
};
