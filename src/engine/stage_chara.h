// A character placed on the stage or summoned during play: its set-up from a placement, the
// boxes sized from the stage's settings, the steps that keep it inside the field (leaving the
// field removes or kills it), its act, its jump, its activity range and the drop item it
// carries. The list of them is walked by the play scene.
#pragma once

#include <cstdint>

#include "core/safe_container.h"
#include "engine/block_index.h"
#include "engine/chara.h"
#include "engine/item.h"
#include "engine/object_list.h"

struct DDSURFACEDATA;

// The activation groups of a stage.
constexpr int ACT_GROUPS = 60;
// The drop-item icon shows for the last 32 frames of every 96.
constexpr int DROP_ICON_PERIOD = 96;
constexpr int DROP_ICON_FROM = 64;

class cStageChara : public cChara {
 public:
  // The body lies inside the character's activity range.
  int32_t m_bInRange = 0;
  // Kept by the appearance pass.
  int32_t m_bAppeared = 0;
  // The activity range ignores that axis.
  int32_t m_bFreeX = 0;
  int32_t m_bFreeY = 0;
  int32_t m_bActivated = 0;
  int32_t m_nIconCount = 0;

  // The hints of the play scene's walks over the stage characters (core/prefetch.h), each put
  // together from what its walk reads in each class (cObject::AppearanceFields and on): a field
  // of each line it reads, and no other line. The fields above lie on the line of the search key.
  template <class F>
  void AppearanceFields(F fn) const {
    cChara::AppearanceFields(fn);
    fn(&m_bInRange);
  }
  // What TestActivation reads, the screen rectangle it makes included.
  template <class F>
  void ActivationFields(F fn) const {
    cChara::ActivationFields(fn);
    fn(&m_bInRange);
  }
  // The walk that begins a sub-step: the activation, the lifetime, the pauses, the saved position.
  template <class F>
  void SubStepStartFields(F fn) const {
    ActivationFields(fn);
    cChara::SubStepFields(fn);
  }
  template <class F>
  void ActAndMoveFields(F fn) const {
    cChara::ActAndMoveFields(fn);
    fn(&m_bInRange);
  }
  void PrefetchForAppearance() const { AppearanceFields(kPrefetch); }
  void PrefetchForActivation() const { ActivationFields(kPrefetch); }
  void PrefetchForSubStepStart() const { SubStepStartFields(kPrefetch); }
  void PrefetchForActAndMove() const { ActAndMoveFields(kPrefetch); }
  // The index of the block characters that took this one in, told of the moves of its body.
  cBlockIndexLink m_BlockIndex;
  // The item handed to the hero when the character dies; its carried flag tells whether there
  // is one. Last: the passes of a sub-step read the fields above with the character's own.
  cItem m_DropItem;

  cStageChara() = default;
  cStageChara(const cStageChara& other) = default;
  cStageChara& operator=(const cStageChara&) = delete;

  void OnZoom(int nZoom) override;
  void UpdateHitX() override;
  void UpdateHitY() override;
  cItem* GetDropItem() override { return m_DropItem.m_bCarried ? &m_DropItem : nullptr; }
  int OnMoveX() override { return ClampX(2); }
  int OnMoveY() override { return ClampY(2); }
  int StepX() override;
  int StepY() override;
  int Act(cPlayScene& scene, int bDying) override;
  void StepJump(cPlayScene& scene, cCmdState& state) override;

  // Set-up from a placement (drop item may be null); lpCreator is handed to no one.
  void Place(int id, const cCharaData& def, const cItem* lpDrop, const int32_t placeValue[4], int16_t tag,
             cChara* lpCreator);
  // Position on the stage grid (column and row of the stage proper).
  void SetBlockXY(int column, int row);
  // Position by the top-left dot of the 32 x 32 cell the character stands in.
  void SetCellDotXY(int x, int y);
  // The activity range against the scene's activation-group flags; a group number beyond them
  // is no group.
  int UpdateInRange(cSafeVector<uint8_t>& flags);
  int TestActivation(cSafeVector<uint8_t>& flags);
  // Advances the drop-item icon by a frame: 1 when it is to be drawn in this frame.
  int StepDropIcon();
  // The drop item's blinking icon over the character.
  void DrawDropIcon(DDSURFACEDATA* surface);
};
