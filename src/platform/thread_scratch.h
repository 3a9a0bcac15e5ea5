// An object of each thread's own (a scratch buffer kept between calls), made at the thread's
// first use and deleted as the thread ends. A thread_local object with a destructor would have
// the C library register that destructor at the thread's first use, which takes memory and aborts
// the process when there is none; here the object is held under a key of the threads library,
// and a thread that cannot have it sees std::bad_alloc.
#pragma once

#include <pthread.h>

#include <memory>
#include <new>

// Define one at namespace scope (the key is made as the program starts); Get() is for after the
// program's static initialisation.
template <class T>
class cThreadScratch {
 public:
  cThreadScratch() { m_bMade = pthread_key_create(&m_key, &Delete) == 0; }
  cThreadScratch(const cThreadScratch&) = delete;
  cThreadScratch& operator=(const cThreadScratch&) = delete;

  // The calling thread's object, made (value-initialised) at its first call.
  T& Get() {
    if (void* held = m_bMade ? pthread_getspecific(m_key) : nullptr) return *static_cast<T*>(held);
    return Make();
  }

 private:
  static void Delete(void* held) { delete static_cast<T*>(held); }

  T& Make() {
    if (!m_bMade) throw std::bad_alloc();
    auto made = std::make_unique<T>();
    // Keys past the first few take memory for a thread's values.
    if (pthread_setspecific(m_key, made.get()) != 0) throw std::bad_alloc();
    return *made.release();
  }

  pthread_key_t m_key{};
  bool m_bMade = false;
};
