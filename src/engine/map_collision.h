// The map-chip collision of the hero and the stage characters, over the map grid and the two
// scroll axes that give its shape: the chips along the edges of a body are tested after each
// axis of motion (a solid chip pushes the body to the cell edge and stops it, a deadly one kills
// the hero), the edge tests again after the contacts with block characters, and the hero kept
// inside a view that scrolls by itself. The results: 0, or 2 for a deadly contact.
#pragma once

#include "engine/map_probe.h"

class cChara;
class cMapGrid;
class cObject;
class cPlayScene;
class cScroll;
class MapChip;

class cMapCollision {
 public:
  // The collision of a scene, over its scroll axes and the map grid of its objects, which
  // outlive it; the contacts with chips fire their events in that scene.
  cMapCollision(cPlayScene& scene, const cScroll& scrollX, const cScroll& scrollY, cMapGrid& grid)
      : m_Scene(scene), m_Probe(scrollX, scrollY, grid), m_X(scrollX), m_Y(scrollY), m_Grid(grid) {}

  // The scene it belongs to.
  cPlayScene& Scene() const { return m_Scene; }

  // The cells of the grid that the collision reads, and its prechecks.
  const cMapProbe& Probe() const { return m_Probe; }
  // The chip of a grid index (checked) and its hit type on a collision layer: 0 passes, 1 solid,
  // 2 deadly.
  MapChip& Chip(int index);
  int HitType(int index, int layer);

  // Map-chip collision of one axis.
  int MoveMapX(cChara& chara);
  int MoveMapY(cChara& chara);
  int HitLeft(cChara& chara);
  int HitRight(cChara& chara);
  int HitCeiling(cChara& chara);
  int HitFloor(cChara& chara);
  // The edge tests again after the contacts with block characters.
  int RetestX(cChara& chara);
  int RetestY(cChara& chara);
  // The hero kept inside a view that scrolls by itself (or while it flies).
  void ScreenEdgeX(cChara& hero);
  int ScreenEdgeY(cChara& hero);

  // Cell choices: grid indexes of the map. The cell of the worst chip under the probes of one
  // edge (x1 == x2: a column, y1 == y2: a row); the hero's floor cell; the worst of four corners.
  int PickEdgeCell(cObject& object, int x1, int y1, int x2, int y2);
  int PickHeroFloorCell(cObject& object);
  int PickCornerCell(int x0, int y0, int x1, int y1, int layer);

 private:
  // The floor test; bCount: count the sub-steps without floor (the re-test does not).
  int FloorTest(cChara& chara, int bCount);
  int CeilingTest(cChara& chara);

  cPlayScene& m_Scene;
  cMapProbe m_Probe;
  const cScroll& m_X;
  const cScroll& m_Y;
  cMapGrid& m_Grid;
};
