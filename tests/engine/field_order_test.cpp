// The walks over thousands of stage characters read a few lines of each (a character is some
// 2 KB), and each walk's hint asks for those lines ahead (core/prefetch.h). What keeps the walks
// fast is the order of the fields: what a walk reads lies together on a few lines. These tests
// hold that order, and hold each hint to the fields its walk reads: a field moved out of its
// group costs its walks a line more, a field a walk reads and its hint misses waits for memory.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

#include "engine/stage_chara.h"

namespace {

constexpr ptrdiff_t kLine = 64;
using Lines = std::set<ptrdiff_t>;

// The line of the character that holds the first byte of the field.
ptrdiff_t LineOf(const cStageChara& c, const void* field) {
  return (static_cast<const char*>(field) - reinterpret_cast<const char*>(&c)) / kLine;
}

// The lines of the fields that list(fn) hands to fn.
template <class L>
Lines LinesOf(const cStageChara& c, L list) {
  Lines lines;
  list([&](const auto*... fields) { (lines.insert(LineOf(c, fields)), ...); });
  return lines;
}

struct WalkCase {
  const char* name;
  // The lines the walk's hint asks for.
  Lines (*hinted)(const cStageChara&);
  // The lines of the fields the walk reads, listed from its code (the called functions' too).
  Lines (*read)(const cStageChara&);
  // The lines the walk may read of each character, counted from the order the classes give their
  // fields: see each case.
  size_t most;
};

const WalkCase kWalks[] = {
    // The appearance walk: the conditions and their latch (CheckCharaConds), the body against the
    // screen (IsOnScreenAxes), the range and the act group (UpdateInRange), the search key
    // (NoteSearchKey). Lines: the flags, the screen rectangle with the body's top left, the far
    // edges, the conditions, the definition's act group, the search key with the range fields.
    {"appearance",
     [](const cStageChara& c) { return LinesOf(c, [&](auto fn) { c.AppearanceFields(fn); }); },
     [](const cStageChara& c) {
       return LinesOf(c, [&](auto fn) {
         fn(&c.m_bRemoved, &c.m_bActive, &c.m_bOnScreen, &c.m_byAppearLatch, &c.m_Data.m_vCond,
            &c.m_Data.m_byCondRule, &c.m_Data.m_bCondOnce, &c.m_dX, &c.m_dY, &c.m_dFarX, &c.m_dFarY,
            &c.m_rcScreen, &c.m_nGraphicW, &c.m_nGraphicH, &c.m_bFreeX, &c.m_bFreeY, &c.m_bInRange,
            &c.m_Data.m_bActGroup, &c.m_Data.m_wActGroup, &c.m_SearchKey);
       });
     },
     6},
    // The activation (TestActivation, CalcScreenRect). Lines: the flags, the screen rectangle
    // with the body's top left and the graphic offsets, the definition's act group and rule, the
    // motion flags, the range fields.
    {"activation",
     [](const cStageChara& c) { return LinesOf(c, [&](auto fn) { c.ActivationFields(fn); }); },
     [](const cStageChara& c) {
       return LinesOf(c, [&](auto fn) {
         fn(&c.m_bRemoved, &c.m_bActive, &c.m_bFree, &c.m_bScrollSync, &c.m_Data.m_bActGroup,
            &c.m_Data.m_wActGroup, &c.m_Data.m_byActRule, &c.m_bInRange, &c.m_bJumpStartB, &c.m_bActivated,
            &c.m_bAirborne, &c.m_bFreeX, &c.m_bFreeY, &c.m_dX, &c.m_dY, &c.m_nGraphicX, &c.m_nGraphicY,
            &c.m_nGraphicW, &c.m_nGraphicH, &c.m_rcScreen, &c.m_SearchKey);
       });
     },
     5},
    // The walk that begins a sub-step: the activation, the lifetime, the pauses, the pressed
    // flags, the saved position. Lines: the activation's five, the far edges, the saved position
    // with the pause, the partner pauses.
    {"sub-step start",
     [](const cStageChara& c) { return LinesOf(c, [&](auto fn) { c.SubStepStartFields(fn); }); },
     [](const cStageChara& c) {
       return LinesOf(c, [&](auto fn) {
         fn(&c.m_bRemoved, &c.m_bActive, &c.m_bFree, &c.m_Data.m_bActGroup, &c.m_Data.m_wActGroup,
            &c.m_Data.m_byActRule, &c.m_bInRange, &c.m_bJumpStartB, &c.m_bActivated, &c.m_bAirborne,
            &c.m_dX, &c.m_dY, &c.m_rcScreen, &c.m_nGraphicW, &c.m_nGraphicH, &c.m_nLife, &c.m_bDead,
            &c.m_dFarX, &c.m_dFarY, &c.m_dPrev, &c.m_nPause, &c.m_lPartnerPause, &c.m_bPressLeft,
            &c.m_bPressBottom);
       });
     },
     8},
    // The act and move, as far as every character is read: the tests that pass one by, the event
    // every character is fired (its runs' triggers), the body and its speeds, the animation,
    // knock-back, hit points, the boxes. Lines: the flags, the body's top left, the far edges with
    // the speeds, the animation, the definition's kind, knock-back, the motion flags, hit points,
    // the two boxes (box B ends on the line of the runs' triggers), the range fields.
    {"act and move",
     [](const cStageChara& c) { return LinesOf(c, [&](auto fn) { c.ActAndMoveFields(fn); }); },
     [](const cStageChara& c) {
       return LinesOf(c, [&](auto fn) {
         fn(&c.m_bRemoved, &c.m_bActive, &c.m_Data.m_bBlockChara, &c.m_bDead, &c.m_bInRange, &c.m_nRunTriggers,
            &c.m_dX, &c.m_dFarX, &c.m_dVX, &c.m_dVY, &c.m_Anime, &c.m_dKnockX, &c.m_dKnockY, &c.m_nHp,
            &c.m_BoxA, &c.m_BoxB, &c.m_vFlowRun);
       });
     },
     12},
};

TEST(FieldOrderTest, EachHintAsksForTheLinesItsWalkReadsAndTheWalkReadsFew) {
  const auto c = std::make_unique<cStageChara>();
  ASSERT_EQ(reinterpret_cast<uintptr_t>(c.get()) % kLine, 0u) << "a character starts a line";
  for (const WalkCase& walk : kWalks) {
    SCOPED_TRACE(walk.name);
    const Lines hinted = walk.hinted(*c);
    for (ptrdiff_t line : walk.read(*c)) EXPECT_TRUE(hinted.count(line)) << "line " << line << " read, not hinted";
    EXPECT_LE(hinted.size(), walk.most);
  }
}

// The groups as the classes' comments give them.
TEST(FieldOrderTest, TheFieldGroupsLieAsTheClassesSay) {
  const auto c = std::make_unique<cStageChara>();
  const auto at = [&](const void* field) { return static_cast<const char*>(field) - reinterpret_cast<const char*>(c.get()); };
  // The object's fields of every sub-step come first, on the first four lines (its 8-byte
  // dispatch pointer included); the seldom read ones after them.
  EXPECT_LE(at(&c->m_Anime) + static_cast<ptrdiff_t>(sizeof(c->m_Anime)), 4 * kLine);
  EXPECT_LT(at(&c->m_Anime), at(&c->m_dFriction));
  // The flags and the latch share the first line.
  EXPECT_EQ(LineOf(*c, &c->m_bRemoved), 0);
  EXPECT_EQ(LineOf(*c, &c->m_byAppearLatch), 0);
  // The character's fields that the passes leave alone come before those they read, which end
  // with the boxes; the flow runs and their triggers follow.
  EXPECT_LT(at(&c->m_nSight), at(&c->m_Data));
  EXPECT_LT(at(&c->m_Data), at(&c->m_bDead));
  EXPECT_LT(at(&c->m_bDead), at(&c->m_dPrev));
  EXPECT_LT(at(&c->m_dPrev), at(&c->m_BoxA));
  EXPECT_LT(at(&c->m_BoxB), at(&c->m_vFlowRun));
  EXPECT_EQ(LineOf(*c, &c->m_vFlowRun), LineOf(*c, &c->m_nRunTriggers));
  // The search key starts a line, and the stage character's range fields share it.
  EXPECT_EQ(at(&c->m_SearchKey) % kLine, 0);
  for (const void* field : {static_cast<const void*>(&c->m_bInRange), static_cast<const void*>(&c->m_bFreeX),
                            static_cast<const void*>(&c->m_bFreeY), static_cast<const void*>(&c->m_bActivated)})
    EXPECT_EQ(LineOf(*c, field), LineOf(*c, &c->m_SearchKey));
}

}  // namespace
