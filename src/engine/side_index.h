// The searches for the nearest character of a side, through an index of the side's list. A crowd
// whose every character looks for the nearest of the other side in every frame walked the whole
// other side once per character: the frame grew with the square of the crowd. The index files
// each character of a side list under its centre on screen in one of two grids, the active
// characters on the screen and the active ones off it, and a search looks through the cells in
// rings around the point, from the nearest outward, until no cell left can hold a character at a
// distance not above the best found. It finds the character a walk of the list finds:
//   - the distance is |dx| + |dy| between centres, in 64 bits; among equal distances the first in
//     list order wins, whatever the cell it lies in;
//   - the groups are those of the walk: the characters on the screen first (then, when none
//     passes, those off it), the screen only, or both as one;
//   - the filter (alive, not invincible, not a block character, the character ID and variables,
//     not the searcher) is asked of each candidate at the moment of the search.
//
// The index answers with the places, flags and list order of the moment of the search, since
// characters move one after another within a sub-step. It follows every change:
//   - of the lists: a list stamps its edits (cSideList); an index takes in what was appended
//     since its last look and builds itself again after any other edit (a sweep, a new stage);
//   - of the characters: every change of a character's centre on screen or of its active or
//     on-screen flag goes through cChara::NoteSearchKey, which writes the character into a log
//     of moves; a search first files again the characters that the log names since its last
//     look. When the log grows long and nobody reads it, it is dropped, and an index that missed
//     part of it reads every key of its list again.
// A character whose centre lies beyond the reach of the grids (a place outside any stage) is kept
// aside and looked at by every search. A cell that a character moved out of the grid's bounds
// into is the border cell nearest to it, which keeps the rings' bounds true; a grid whose
// characters have moved out of it, grown or thinned is built again.
//
// Short lists are walked: below a few dozen characters a walk costs less than the index.
// For tests, every search may walk the whole list instead (the reference), or do both and count
// where they differ and where a key in the index was not the character's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/side_list.h"

class cChara;
struct cCharaFilter;

// The searched place of the character changed: the indexes file it again before their next
// search.
void NoteSearchKeyMoved(cChara& chara);

class cSideIndex {
 public:
  static constexpr size_t kSides = 8;
  // Lists shorter than this are walked.
  static constexpr size_t kMinIndexed = 32;

  // The nearest character of `list` (the scene's list of side `side`) to the point (x, y) on the
  // screen, as FindTargetChara finds it over the list: mode 0 the characters on the screen first,
  // 1 all, 2 the screen only; any other mode finds none.
  cChara* FindNearest(size_t side, const cSideList& list, int x, int y, int mode, const cCharaFilter& filter);

  // Every search walks the whole list (the reference the index must agree with).
  void SetWalk(bool walk) { m_bWalk = walk; }
  // Every search through the index also walks the list and counts the searches whose answers
  // differ, and those at which a key the index held was not the character's own.
  void SetVerifying(bool verifying) { m_bVerifying = verifying; }
  // The lists shorter than n are walked (0: every list goes through the index).
  void SetMinIndexed(size_t n) { m_nMinIndexed = n; }
  size_t Searches() const { return m_nSearches; }
  size_t IndexedSearches() const { return m_nIndexed; }
  size_t Mismatches() const { return m_nMismatches; }
  size_t StaleKeys() const { return m_nStale; }

 private:
  struct Entry {
    cChara* chara = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    // 0 active on the screen, 1 active off it: filed in that grid; 2 not filed.
    int32_t group = 2;
    // The cell of its grid, or -1 aside.
    int32_t cell = -1;
    // Neighbours in the chain of its cell (or of the aside entries).
    int32_t prev = -1;
    int32_t next = -1;
    // The next entry of the same character (one listed twice).
    int32_t same = -1;
  };
  struct Grid {
    // Cell (c, r) covers x in [ox + c·size, ox + (c + 1)·size − 1] and y likewise; the border
    // cells reach on to the infinite.
    int64_t ox = 0;
    int64_t oy = 0;
    int64_t size = 1;
    int32_t cols = 0;
    int32_t rows = 0;
    // The keys it was built over.
    int64_t xmin = 0;
    int64_t xmax = -1;
    int64_t ymin = 0;
    int64_t ymax = -1;
    // The box of the keys filed in its cells since it was built (it only grows).
    int64_t bx0 = 0;
    int64_t bx1 = -1;
    int64_t by0 = 0;
    int64_t by1 = -1;
    std::vector<int32_t> head;
    int32_t aside = -1;
    size_t count = 0;
    size_t built = 0;
    // Filed entries whose key lies beyond the keys it was built over.
    size_t outside = 0;
    bool valid = false;
  };
  struct Side {
    const cSideList* list = nullptr;
    uint64_t stamp = 0;
    size_t taken = 0;
    std::vector<Entry> entries;
    // The first entry of each character; looked up only, never walked.
    std::unordered_map<const cChara*, int32_t> first;
    Grid grid[2];
    // The position in the log of moves up to which the keys are filed.
    uint64_t cursor = 0;
    bool built = false;
  };
  struct Best {
    cChara* chara = nullptr;
    long long dist = 0;
    int32_t pos = 0;
  };

  void Sync(Side& s, const cSideList& list);
  void Build(Side& s, const cSideList& list);
  void Take(Side& s, cChara* c);
  void Refile(Side& s, int32_t e);
  void File(Side& s, int32_t e);
  void Unfile(Side& s, int32_t e);
  void BuildGrid(Side& s, int group);
  void Search(const Side& s, const Grid& g, int x, int y, const cCharaFilter& filter, Best& best) const;
  // The least distance from (x, y) to a key filed in a cell of the grid (none: -1).
  static long long Reach(const Grid& g, int x, int y);
  void Offer(const Side& s, int32_t e, int x, int y, const cCharaFilter& filter, Best& best) const;
  size_t CountStale(const Side& s) const;

  Side m_side[kSides];
  bool m_bWalk = false;
  bool m_bVerifying = false;
  size_t m_nMinIndexed = kMinIndexed;
  size_t m_nSearches = 0;
  size_t m_nIndexed = 0;
  size_t m_nMismatches = 0;
  size_t m_nStale = 0;
};
