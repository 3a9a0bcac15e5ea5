/*
 * Splits each frame's state digest between the pushing thread and one worker, which meet through
 * m_Job under one mutex and condition variable. The worker writes the middle text part while the
 * caller writes the head and tail, then hashes all three parts during the next frame.
 */
#include "digest_pipe.h"

#include <utility>

#include "engine/play_digest.h"

// m_Thread is declared last, so the worker starts only after the mutex, condition variable and job
// exist.
cDigestPipe::cDigestPipe(Done done) : m_Done(std::move(done)), m_Thread([this] { Work(); }) {}

cDigestPipe::~cDigestPipe() {
  // Waiting first keeps kStop from overwriting a job the worker has not yet taken.
  Await();
  Post(Job::kStop);
  m_Thread.join();
}

void cDigestPipe::Push(const cPlayScene& scene, long frame) {
  Finish();
  // The characters from the middle of the list on, there; the rest here.
  m_pScene = &scene;
  m_nSplit = StoredCharaCount(scene) / 2;
  Post(Job::kMiddle);
  WritePlayStateHead(m_Text[0], scene, m_nSplit);
  WritePlayStateTail(m_Text[2], scene);
  // The hash reads all three parts, so the middle part must be finished first.
  Await();
  Post(Job::kHash);
  m_bPending = true;
  m_nPendingFrame = frame;
}

void cDigestPipe::Finish() {
  if (!m_bPending) return;
  Await();
  m_bPending = false;
  m_Done(m_nPendingFrame, m_nDigest, m_Text);
}

void cDigestPipe::Post(Job job) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Job = job;
  }
  m_Cond.notify_all();
}

void cDigestPipe::Await() {
  std::unique_lock<std::mutex> lock(m_Mutex);
  m_Cond.wait(lock, [this] { return m_Job == Job::kNone; });
}

void cDigestPipe::Work() {
  std::unique_lock<std::mutex> lock(m_Mutex);
  for (;;) {
    m_Cond.wait(lock, [this] { return m_Job != Job::kNone; });
    const Job job = m_Job;
    if (job == Job::kStop) return;
    lock.unlock();
    if (job == Job::kMiddle) {
      WritePlayStateMiddle(m_Text[1], *m_pScene, m_nSplit);
    } else {
      uint64_t digest = kDigestBasis;
      for (const std::string& part : m_Text) digest = Fnv1a64(digest, part.data(), part.size());
      m_nDigest = digest;
    }
    lock.lock();
    m_Job = Job::kNone;
    m_Cond.notify_all();
  }
}
