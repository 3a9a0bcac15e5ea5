// The state digests of the frames of a run, in frame order, with the work shared by two threads.
// As a frame ends, this thread writes the first and last parts of its state text while a thread
// of the pipe writes the characters from the middle of the list on; the pipe's thread then hashes
// the whole text while the next frame plays. The digest is PlayStateDigest's: the hash of the
// same text, whose steps each wait for the one before.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class cPlayScene;

class cDigestPipe {
 public:
  // Called on the thread that pushes, once for each frame pushed and in that order, with the
  // frame's digest and its state text in three parts (their concatenation: DescribePlayState).
  using Done = std::function<void(long frame, uint64_t digest, const std::string (&text)[3])>;

  explicit cDigestPipe(Done done);
  ~cDigestPipe();
  cDigestPipe(const cDigestPipe&) = delete;
  cDigestPipe& operator=(const cDigestPipe&) = delete;

  // The state of the scene as frame `frame` ends; the frame pushed before is handed out first.
  // The scene and its objects must not change until this returns.
  void Push(const cPlayScene& scene, long frame);
  // Hands out the last frame pushed.
  void Finish();

 private:
  enum class Job { kNone, kMiddle, kHash, kStop };

  void Work();
  void Post(Job job);
  void Await();

  Done m_Done;
  std::string m_Text[3];
  // The scene whose middle part the pipe's thread writes, and where it starts.
  const cPlayScene* m_pScene = nullptr;
  size_t m_nSplit = 0;
  bool m_bPending = false;
  long m_nPendingFrame = 0;

  std::mutex m_Mutex;
  std::condition_variable m_Cond;
  Job m_Job = Job::kNone;  // the job posted and not yet done
  uint64_t m_nDigest = 0;
  std::thread m_Thread;
};
