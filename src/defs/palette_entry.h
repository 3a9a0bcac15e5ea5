// The part that the palette entries of blocks, characters and items share: the head of the
// entry (raw placement values, inheritance source and flags, name, appearance conditions), its
// file form, the rule of inheritance and the repair of palette references.
//
// An entry may inherit groups of members from another entry of the same class in the common or
// the stage palette: it names the palette (m_byInheritKind) and the index, and keeps one flag per
// group. Each class gives a copy table, one operation per group in group order; group 0 is the
// name and one group copies the conditions with their rule and once flag.
//
// File form of an entry: the record body (registered fields, then the name), m_wHeadA and
// m_wHeadB raw, the class's further raw head values, uint32 n and n flag bytes, uint32 m and m
// condition bodies, then the class's own list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/save_record.h"
#include "defs/cond.h"
#include "defs/def_context.h"

// The inheritance flags of an entry: a list of bytes, as many as its file holds. Up to 16 are held
// in the list itself (a block has 11, an item 13), more on the heap: reading a large stage makes
// no allocation a placed block.
class cInheritFlags {
 public:
  using value_type = uint8_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  static constexpr size_t INLINE_FLAGS = 16;

  cInheritFlags() = default;
  cInheritFlags(size_t n, uint8_t value) { assign(n, value); }
  cInheritFlags(const cInheritFlags& src) { CopyIn(src.data(), src.m_nSize); }
  cInheritFlags(cInheritFlags&& src) noexcept { Take(src); }
  cInheritFlags& operator=(const cInheritFlags& src) {
    if (&src != this) CopyIn(src.data(), src.m_nSize);
    return *this;
  }
  cInheritFlags& operator=(cInheritFlags&& src) noexcept {
    if (&src != this) {
      Release();
      Take(src);
    }
    return *this;
  }
  ~cInheritFlags() { Release(); }

  size_t size() const { return m_nSize; }
  bool empty() const { return m_nSize == 0; }
  uint8_t* data() { return m_nCapacity > INLINE_FLAGS ? m_pHeap : m_aInline; }
  const uint8_t* data() const { return m_nCapacity > INLINE_FLAGS ? m_pHeap : m_aInline; }
  uint8_t& operator[](size_t i) { return data()[i]; }
  const uint8_t& operator[](size_t i) const { return data()[i]; }
  iterator begin() { return data(); }
  iterator end() { return data() + m_nSize; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + m_nSize; }

  // n flags of that value.
  void assign(size_t n, uint8_t value) {
    Reserve(n, false);
    m_nSize = static_cast<uint32_t>(n);
    if (n) std::memset(data(), value, n);
  }
  // Cut or lengthened to n flags: the first ones keep their values, new ones are 0.
  void resize(size_t n) {
    Reserve(n, true);
    if (n > m_nSize) std::memset(data() + m_nSize, 0, n - m_nSize);
    m_nSize = static_cast<uint32_t>(n);
  }
  void clear() { m_nSize = 0; }

  friend bool operator==(const cInheritFlags& a, const cInheritFlags& b) {
    return a.m_nSize == b.m_nSize && (a.m_nSize == 0 || std::memcmp(a.data(), b.data(), a.m_nSize) == 0);
  }
  friend bool operator==(const cInheritFlags& a, const std::vector<uint8_t>& b) {
    return a.m_nSize == b.size() && (a.m_nSize == 0 || std::memcmp(a.data(), b.data(), a.m_nSize) == 0);
  }

 private:
  // Room for n flags; with keep, the current flags stay.
  void Reserve(size_t n, bool keep) {
    if (n <= m_nCapacity) return;
    uint8_t* heap = new uint8_t[n];
    if (keep && m_nSize) std::memcpy(heap, data(), m_nSize);
    Release();
    m_pHeap = heap;
    m_nCapacity = static_cast<uint32_t>(n);
  }
  void CopyIn(const uint8_t* from, size_t n) {
    Reserve(n, false);
    m_nSize = static_cast<uint32_t>(n);
    if (n) std::memcpy(data(), from, n);
  }
  void Take(cInheritFlags& src) {
    std::memcpy(this->m_aInline, src.m_aInline, sizeof m_aInline);
    m_nSize = src.m_nSize;
    m_nCapacity = src.m_nCapacity;
    if (src.m_nCapacity > INLINE_FLAGS) src.m_nCapacity = INLINE_FLAGS;
    src.m_nSize = 0;
  }
  void Release() {
    if (m_nCapacity > INLINE_FLAGS) delete[] m_pHeap;
    m_nCapacity = INLINE_FLAGS;
  }

  uint32_t m_nSize = 0;
  // INLINE_FLAGS while the flags are held in m_aInline; above, the size of m_pHeap.
  uint32_t m_nCapacity = INLINE_FLAGS;
  union {
    uint8_t m_aInline[INLINE_FLAGS] = {};
    uint8_t* m_pHeap;
  };
};

class cPaletteEntry : public cSaveRecord {
 public:
  // Carried unchanged; a placed object's cell column and row.
  uint16_t m_wHeadA = 0;
  uint16_t m_wHeadB = 0;
  // 0 none, 1 the common palette, 2 the stage palette.
  uint8_t m_byInheritKind = 0;
  // Index of the source entry in that palette's list of the same class; 0 none.
  int16_t m_wInheritIndex = 0;
  // One flag per group of the class; not 0 = the group is inherited.
  cInheritFlags m_vInheritFlags;
  std::string m_strName;
  // Appearance conditions, their rule (0 all, 1 at least one) and the once latch switch.
  cSafeVector<cCond> m_vCond;
  uint8_t m_byCondRule = 0;
  uint8_t m_bCondOnce = 0;

  // The two groups every class has: the name, and the conditions with their rule and once
  // switch (element by element).
  void CopyName(const cPaletteEntry& src) { m_strName = src.m_strName; }
  void CopyConds(const cPaletteEntry& src);

 protected:
  // Registers the fields every class stores first, m_byInheritKind, m_wInheritIndex, m_byCondRule
  // and m_bCondOnce, and the name (the only string).
  void AddHeadFields();
  // The head in file order: the record body, the raw head values, the flags, the conditions.
  void LoadHead(cRecordReader& in);
  void SaveHead(FILE* fp);
  // Raw head values that one class stores after m_wHeadB.
  virtual void LoadHeadExtra(cRecordReader& in) {}
  virtual void SaveHeadExtra(FILE* fp) {}

  // The flag list cut or padded to exactly n entries, all 0.
  void ResetInheritFlags(size_t n);
  // A source of kind 1 or 2 beyond its list: kind and index become 0. Then every condition
  // is validated.
  void ValidatePaletteRef(const cPaletteLists& palettes);

  // Files older than 219 (the version the record was read as) counted shot graphics from 0:
  // graphic kind 3 is raised by one, at most 119.
  template <class G>
  static void FixShotGraphic(int version, uint8_t graphicKind, G& graphic) {
    if (version >= 219 || graphicKind != 3) return;
    int g = static_cast<int>(graphic) + 1;
    graphic = static_cast<G>(g > 119 ? 119 : g);
  }
};

// One copy operation of a class's table: copies one group from the source to the entry.
template <class T>
using CopyGroupFn = void (*)(T& dst, const T& src);

// The class a pointer to a member belongs to.
template <class M>
struct MemberClass;
template <class C, class V>
struct MemberClass<V C::*> {
  using type = C;
};

// The copy operation of a group of plain members of one class: each takes the source's value.
// A table names it as &CopyMembers<&cKind::m_a, &cKind::m_b>.
template <auto First, auto... Rest>
void CopyMembers(typename MemberClass<decltype(First)>::type& dst, const typename MemberClass<decltype(First)>::type& src) {
  dst.*First = src.*First;
  ((dst.*Rest = src.*Rest), ...);
}

// The groups every class has: the name (group 0), the conditions with their rule and once switch,
// and the graphic (the source kind, the cell index and the second value together).
template <class T>
void CopyNameGroup(T& dst, const T& src) {
  dst.CopyName(src);
}
template <class T>
void CopyCondGroup(T& dst, const T& src) {
  dst.CopyConds(src);
}
template <class T>
void CopyGraphicGroup(T& dst, const T& src) {
  CopyMembers<&T::m_byGraphicKind, &T::m_wGraphic, &T::m_wGraphicSub>(dst, src);
}

// Inheritance: copies the flagged groups of the source entry through the class's copy table.
// Nothing happens for index 0 or kind 0; a source of kind 1 or 2 beyond its list clears the kind
// (the index keeps its value); any other kind names the entry itself. Flags beyond the table
// are ignored.
template <class T, size_t N>
void ApplyInheritance(T& entry, const cPaletteLists& palettes, const CopyGroupFn<T> (&table)[N]) {
  if (entry.m_wInheritIndex == 0 || entry.m_byInheritKind == 0) return;
  const T* src = &entry;
  if (const cPaletteList* list = palettes.Of(entry.m_byInheritKind)) {
    src = list->template Entry<T>(entry.m_wInheritIndex);
    if (!src) {
      entry.m_byInheritKind = 0;
      return;
    }
  }
  // Copying from itself changes nothing.
  if (src == &entry) return;
  const size_t n = entry.m_vInheritFlags.size() < N ? entry.m_vInheritFlags.size() : N;
  for (size_t i = 0; i < n; ++i)
    if (entry.m_vInheritFlags[i]) table[i](entry, *src);
}
