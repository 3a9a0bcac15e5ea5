// The lists of play objects (characters, items, shots). Their elements are taken out of play
// while other code may be walking the same list (a command kills a character during the
// character pass, a dying summoner takes its summons along). An element is therefore never
// freed at once: Remove marks it, drops the links to and from it, and the walks and searches
// pass it by from then on; Sweep frees the marked elements at the safe points of the game
// thread (the ends of the passes), and only while no walk is active.
//
// The list makes its objects in room of its own (engine/object_pool.h), one after another in the
// order they are made; an object's room never moves while it lives.
//
// A walk or a search is a stop point of its thread at its first object and at every 64th after it
// (cStopPoints): a frame that holds thousands of objects meets no wait for a long time, and the
// close request must reach it; a check at every object would cost more than the walks of the
// objects that have nothing to do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/prefetch.h"
#include "engine/object_pool.h"
#include "platform/thread.h"

template <class T>
class cObjectList {
 public:
  // The elements in list order: the addresses of the objects the list owns side by side, so that
  // a walk reads the next element's address from the same few lines and can ask ahead for
  // objects it has not reached.
  using Store = std::vector<T*>;

  // Destroys an object made in the list's room that was not added to the list, and gives the
  // room back.
  class Unmake {
   public:
    explicit Unmake(cObjectPool<T>* pool = nullptr) : m_pPool(pool) {}
    void operator()(T* object) const noexcept { m_pPool->Destroy(object); }

   private:
    cObjectPool<T>* m_pPool;
  };
  // An object made in the list's room and not (yet) in the list: Add takes it in; dropped, it is
  // destroyed.
  using Made = std::unique_ptr<T, Unmake>;

  // A list's counts of the elements added to it and freed from it.
  struct Counts {
    uint64_t added = 0;
    uint64_t freed = 0;
  };

  cObjectList() = default;
  // A list that takes the place of one given up: it counts on from that one's counts at its end
  // (Ended), so that an index that outlives the list it followed sees its elements go.
  explicit cObjectList(const Counts& before) : m_nAdded(before.added), m_nFreed(before.freed) {}
  cObjectList(const cObjectList&) = delete;
  cObjectList& operator=(const cObjectList&) = delete;
  // The objects are destroyed in list order.
  ~cObjectList() {
    ReleaseAll();
    for (T* object : m_list) Free(object);
  }

  // A new object built from args in the list's room, right after the object made before it
  // (or in the room of one freed since). Throws std::bad_alloc when the room cannot be had.
  template <class... A>
  Made Make(A&&... args) {
    return Made(m_Pool.Make(std::forward<A>(args)...), Unmake(&m_Pool));
  }
  // Appends an object made by this list's Make; the list owns it. Returns it.
  T& Add(Made object) {
    m_list.push_back(object.get());
    ++m_nAdded;
    return *object.release();
  }
  // Appends an object made on the heap (an object of a type derived from T); the list owns it.
  // Returns it.
  T& Add(std::unique_ptr<T> object) {
    m_list.push_back(object.get());
    ++m_nAdded;
    ++m_nHeapObjects;
    return *object.release();
  }

  // Takes the object out of play: marked removed, its links dropped (OnRemoved), freed by the
  // next Sweep. Nothing for an object already removed.
  static void Remove(T& object) {
    if (object.m_bRemoved) return;
    object.MarkRemoved();
    object.OnRemoved();
  }

  // Calls fn on every object that is not removed, in list order, including objects appended
  // during the walk. fn may remove any object, itself included.
  template <class F>
  void ForEach(F fn) {
    ForEachAhead(HintDistance(2 * kPrefetchAhead), fn, [](const T& object) { PrefetchLine(&object.m_bRemoved); });
  }
  // The same walk with hints (core/prefetch.h) that run ahead of it, so that a walk over objects
  // the caches do not hold waits for memory once for many objects (a walk of a list shorter than
  // kPrefetchFrom gives none): the first hint is given the element kPrefetchAhead places ahead of
  // the one fn is given, the next one half as far ahead, and so on (removed elements too). The
  // first asks for the lines of the fields fn will read and reads nothing (they are not in the
  // caches yet); each later hint may read what the one before asked for, to ask for what it points
  // to (the heap room of a vector member, the objects that room points to).
  template <class F, class... H>
  void ForEach(F fn, H... hints) {
    ForEachAhead(HintDistance(kPrefetchAhead), fn, hints...);
  }
  // The same with the first hint `distance` places ahead.
  template <class F, class... H>
  void ForEachAhead(size_t distance, F fn, H... hints) {
    Walk walk(*this);
    cStopPoints stops;
    // By index: fn may append (the elements' room may move); elements are freed only by Sweep,
    // which waits for the end of the walks.
    for (size_t i = 0; i < m_list.size(); ++i) {
      size_t d = distance;
      ((Hint(hints, i, d), d >>= 1), ...);
      stops.Next();
      T& object = *m_list[i];
      if (!object.m_bRemoved) fn(object);
    }
  }
  // Calls fn on every object that is not removed among the stored elements first .. last - 1,
  // in list order. For readers that change nothing, also on another thread while the list's
  // own thread changes nothing either: no check point, no walk counted.
  template <class F>
  void ReadRange(size_t first, size_t last, F fn) const {
    last = std::min(last, m_list.size());
    for (size_t i = first; i < last; ++i)
      if (!m_list[i]->m_bRemoved) fn(static_cast<const T&>(*m_list[i]));
  }
  // The first object that is not removed and passes pred; null when none.
  template <class P>
  T* Find(P pred) {
    Walk walk(*this);
    cStopPoints stops;
    for (size_t i = 0; i < m_list.size(); ++i) {
      stops.Next();
      T& object = *m_list[i];
      if (!object.m_bRemoved && pred(object)) return &object;
    }
    return nullptr;
  }

  // Frees the removed objects, in list order; does nothing while a walk is active. Returns how
  // many were freed.
  size_t Sweep() {
    if (m_nWalks) return 0;
    size_t kept = 0;
    const size_t stored = m_list.size();
    for (size_t i = 0; i < stored; ++i) {
      if (m_list[i]->m_bRemoved) {
        Free(m_list[i]);
        ++m_nFreed;
      } else {
        m_list[kept++] = m_list[i];
      }
    }
    m_list.resize(kept);
    return stored - kept;
  }
  // Removes every object and frees them when no walk is active.
  void Clear() {
    ReleaseAll();
    Sweep();
  }

  // The objects in play (not removed).
  size_t Count() const {
    size_t n = 0;
    for (const auto& p : m_list) n += p->m_bRemoved ? 0 : 1;
    return n;
  }
  // Every element, removed ones included (until they are swept).
  size_t Stored() const { return m_list.size(); }
  bool Walking() const { return m_nWalks != 0; }
  // Count the elements added and freed: an index of the list (which lives and dies with the
  // list) built at these counts holds exactly its elements while both stay, and only its newest
  // elements are new while only the first has grown.
  uint64_t Added() const { return m_nAdded; }
  uint64_t Freed() const { return m_nFreed; }
  // The counts the list will have when it has been given up, every element it holds freed.
  Counts Ended() const { return {m_nAdded, m_nFreed + m_list.size()}; }
  // Calls fn on each of the newest n elements (removed ones included), in list order.
  template <class F>
  void ForNewest(size_t n, F fn) {
    const size_t from = m_list.size() - std::min(n, m_list.size());
    for (size_t i = from; i < m_list.size(); ++i) fn(*m_list[i]);
  }

 private:
  // Counts an active walk for its lifetime.
  class Walk {
   public:
    explicit Walk(cObjectList& list) : m_list(list) { ++m_list.m_nWalks; }
    ~Walk() { --m_list.m_nWalks; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

   private:
    cObjectList& m_list;
  };

  // How far ahead the hints of a walk of the list go: the distance given, or 0 (none) for a list
  // shorter than kPrefetchFrom.
  size_t HintDistance(size_t distance) const { return m_list.size() >= kPrefetchFrom ? distance : 0; }
  // Gives hint the element d places after element i, when there is one (and d is not 0). Inlined
  // into the walk: a call for every element would cost more than the hint saves.
  template <class H>
  [[gnu::always_inline]] void Hint(H& hint, size_t i, size_t d) const {
    if (d != 0 && i + d < m_list.size()) hint(static_cast<const T&>(*m_list[i + d]));
  }

  void ReleaseAll() {
    for (size_t i = 0; i < m_list.size(); ++i) Remove(*m_list[i]);
  }

  // Destroys an element and gives its room back (to the pool, or to the heap for an object
  // made there).
  void Free(T* object) noexcept {
    if (m_nHeapObjects != 0 && !m_Pool.Holds(object)) {
      --m_nHeapObjects;
      delete object;
    } else {
      m_Pool.Destroy(object);
    }
  }

  // Declared before the elements' addresses: the room outlives the objects in it.
  cObjectPool<T> m_Pool;
  Store m_list;
  // The elements made on the heap, not in the pool.
  size_t m_nHeapObjects = 0;
  int m_nWalks = 0;
  uint64_t m_nAdded = 0;
  uint64_t m_nFreed = 0;
};

// What an index of a list last saw of it: the list's counts of elements added and freed (a list
// that takes the place of another counts on from that one's, so an index may follow both). The
// index holds exactly the list's elements while both counts stay; while only the added count has
// grown, the newest elements are the new ones; once the list freed elements, the index must be
// built again.
template <class T>
class cListStamp {
 public:
  bool Built() const { return m_bBuilt; }
  // The list freed elements since (or the index was never built).
  bool Freed(const cObjectList<T>& list) const { return !m_bBuilt || m_nFreed != list.Freed(); }
  // How many of the list's newest elements were appended since.
  size_t Appended(const cObjectList<T>& list) const { return static_cast<size_t>(list.Added() - m_nAdded); }
  // The index is now in step with the list.
  void Mark(const cObjectList<T>& list) {
    m_nAdded = list.Added();
    m_nFreed = list.Freed();
    m_bBuilt = true;
  }

 private:
  uint64_t m_nAdded = 0;
  uint64_t m_nFreed = 0;
  bool m_bBuilt = false;
};
