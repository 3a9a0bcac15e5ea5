/*
 * Starts test functions on threads of their own and waits for them to end. TestThread runs its
 * function through the static Run trampoline and joins it on destruction. RunOnStackOf gives a
 * function a POSIX thread with a chosen stack size. RunAsGameThread polls a TestThread's end while
 * it keeps emptying the calling thread's message queue.
 */
#include "support/test_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/message.h"
#include "platform/thread.h"

TestThread::TestThread(std::function<void()> fn) : fn_(std::move(fn)) {
  unsigned id = 0;
  // Passing this gives Run its object, so fn_ must already hold the function; the member
  // initializer sets it before the body runs.
  handle_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &TestThread::Run, this, 0, &id));
  id_ = id;
  if (!handle_) ADD_FAILURE() << "the thread could not be started";
}

TestThread::~TestThread() {
  if (!handle_) return;
  // Join waits 10000 ms by default, so only a thread still running after that counts as a failure.
  if (!Join()) {
    ADD_FAILURE() << "thread " << id_ << " did not end";
    TerminateThread(handle_, 0);
    WaitForSingleObject(handle_, 10000);
  }
  CloseHandle(handle_);
}

bool TestThread::Join(DWORD ms) { return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

unsigned TestThread::Run(void* self) {
  static_cast<TestThread*>(self)->fn_();
  return 0;
}

void RunOnStackOf(size_t bytes, const std::function<void()>& fn) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0) << bytes << " bytes of stack";
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // The thread gets fn by address, so fn must outlive it; the pthread_join below waits for the
  // thread to end before the function returns.
  const int started = pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&fn));
  pthread_attr_destroy(&attr);
  ASSERT_EQ(started, 0);
  pthread_join(thread, nullptr);
}

bool WaitUntil(const std::function<bool()>& cond) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void DiscardMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

void RunAsGameThread(const std::function<void()>& fn, int limitMs) {
  TestThread game(fn);
  const long long end = NowMs() + limitMs;
  bool stopped = false;
  MSG msg{};
  // Join(0) only tests whether the thread has ended, so messages keep being removed about every
  // 200 µs; stopped makes the failure and TerminateThread happen once, however long the thread
  // then runs.
  while (!game.Join(0)) {
    if (!stopped && NowMs() >= end) {
      ADD_FAILURE() << "the game thread did not end within " << limitMs << " ms; it is asked to stop";
      TerminateThread(game.handle(), 0);
      stopped = true;
    }
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}
