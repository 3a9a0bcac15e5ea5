// The solid contact of bodies with block characters: block characters are moving platforms that
// push other bodies out, carry the bodies riding on them and crush the ones caught between them.
// A contact is made for one use in a play scene: over its objects (the block characters and their
// index, the heroes), its map collision (a body pushed back into a chip is tested again) and its
// sub-step as it stands then (which the index of the block characters is kept for); the events
// of the contacts are fired in the scene.
#pragma once

class cChara;
class cMapCollision;
class cObject;
class cPlayObjects;
class cPlayScene;

class cContacts {
 public:
  explicit cContacts(cPlayScene& scene);

  // The solid contact of a body with the block characters: pushed out, riding, crushed. 2 a
  // deadly contact, else 0.
  int Resolve(cChara& object);
  // Carries a rider along with the character it stands on (the rider's speed takes the carrier's
  // move since the rider last took its rectangle).
  void CarryRider(cChara& rider);
  // The body pushed out of the block characters along one axis (vertical 1: up or down).
  void PushOut(cChara& object, int vertical);
  // 1 when a block character other than excludedId overlaps the body.
  int OverlapsBlockChara(cObject& object, int excludedId);
  // 1 when the strip of 5 dots under the feet still overlaps the carrier rectangle.
  static int IsStillRiding(cChara& object);
  // The first block character under the feet (the same strip); null when none.
  cChara* FindCarrier(cChara& object);
  // 1 when each of the four sides of the body, at its current or at the saved rectangle
  // (x, y, far x, far y), lies whole inside one block character.
  int IsSqueezed(cChara& object, const double saved[4]);

  cPlayScene& Scene() const { return m_Scene; }
  cPlayObjects& Objects() const { return m_Objects; }
  cMapCollision& Map() const { return m_Map; }
  int SubStep() const { return m_nSubStep; }

 private:
  cPlayScene& m_Scene;
  cPlayObjects& m_Objects;
  cMapCollision& m_Map;
  const int m_nSubStep;
};
