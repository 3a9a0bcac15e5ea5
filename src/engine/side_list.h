// The characters of one side (collision layer) of the play scene, in the order the drawing, the
// damage pass and the searches walk them: a list of pointers that stamps its edits, so that an
// index of the list can tell whether it still holds the same elements in the same order. An
// append keeps the stamp (the elements before it are unchanged: an index takes in the new last
// ones); every other edit that may change what the list holds gives it a new stamp, and so does
// a copy or an assignment. Stamps are unique over the whole run, never reused.
//
// Elements are never written through an iterator, and the list is edited through this type only
// (a reference to the plain list is for reading).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <utility>

class cChara;

class cSideList : public std::list<cChara*> {
  using Base = std::list<cChara*>;

 public:
  cSideList() = default;
  cSideList(const cSideList& other) : Base(other) {}
  cSideList(cSideList&& other) noexcept : Base(std::move(other)) { other.Edited(); }
  cSideList& operator=(const cSideList& other) {
    Base::operator=(other);
    Edited();
    return *this;
  }
  cSideList& operator=(cSideList&& other) noexcept {
    Base::operator=(std::move(other));
    Edited();
    other.Edited();
    return *this;
  }
  ~cSideList() = default;

  // Appends: the stamp stays.
  void push_back(cChara* c) { Base::push_back(c); }
  void emplace_back(cChara* c) { Base::emplace_back(c); }

  void push_front(cChara* c) {
    Base::push_front(c);
    Edited();
  }
  void pop_back() {
    Base::pop_back();
    Edited();
  }
  void pop_front() {
    Base::pop_front();
    Edited();
  }
  iterator insert(const_iterator at, cChara* c) {
    Edited();
    return Base::insert(at, c);
  }
  iterator erase(const_iterator at) {
    Edited();
    return Base::erase(at);
  }
  iterator erase(const_iterator first, const_iterator last) {
    Edited();
    return Base::erase(first, last);
  }
  void clear() {
    Base::clear();
    Edited();
  }
  size_type remove(cChara* c) {
    const size_type n = Base::remove(c);
    if (n) Edited();
    return n;
  }
  template <class P>
  size_type remove_if(P pred) {
    const size_type n = Base::remove_if(pred);
    if (n) Edited();
    return n;
  }
  template <class... A>
  void assign(A&&... args) {
    Base::assign(std::forward<A>(args)...);
    Edited();
  }
  void resize(size_type n) {
    Base::resize(n);
    Edited();
  }
  void swap(cSideList& other) {
    Base::swap(other);
    Edited();
    other.Edited();
  }
  void reverse() {
    Base::reverse();
    Edited();
  }
  template <class... A>
  void sort(A&&... args) {
    Base::sort(std::forward<A>(args)...);
    Edited();
  }
  template <class... A>
  size_type unique(A&&... args) {
    const size_type n = Base::unique(std::forward<A>(args)...);
    if (n) Edited();
    return n;
  }
  template <class... A>
  void splice(const_iterator at, cSideList& other, A&&... args) {
    Base::splice(at, other, std::forward<A>(args)...);
    Edited();
    other.Edited();
  }
  template <class... A>
  void merge(cSideList& other, A&&... args) {
    Base::merge(other, std::forward<A>(args)...);
    Edited();
    other.Edited();
  }

  // Equal stamps: the same elements in the same order, with perhaps more appended since.
  uint64_t Stamp() const { return m_nStamp; }

 private:
  void Edited() { m_nStamp = NextStamp(); }
  static uint64_t NextStamp() {
    static std::atomic<uint64_t> stamps{0};
    return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
  }

  uint64_t m_nStamp = NextStamp();
};
