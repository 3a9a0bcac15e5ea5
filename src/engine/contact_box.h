// The contact boxes of the hero and the stage characters: set, scaled by the zoom, placed at
// the body's position, and box A chosen by the definition's contact-box choice.
#pragma once

#include <cstdint>

#include "engine/box.h"

class cChara;

// A contact box in stage coordinates, with its offset and size scaled and at zoom 1.
struct cContactBox : cBox {
  int32_t nOffsetX = 0;
  int32_t nOffsetY = 0;
  int32_t nWidth = 0;
  int32_t nHeight = 0;
  int32_t nBaseOffsetX = 0;
  int32_t nBaseOffsetY = 0;
  int32_t nBaseWidth = 0;
  int32_t nBaseHeight = 0;
};

// Offset and size, scaled and at zoom 1 alike.
void SetBox(cContactBox& box, int ox, int oy, int w, int h);
// A box of w × h centred in the 32-dot graphic cell whose body offset is (gx, gy).
void CentreBox(cContactBox& box, int w, int h, int gx, int gy);
// Offsets and sizes = zoom × their values at zoom 1.
void ScaleBox(cContactBox& box, int zoom);
// Left and right (top and bottom) from the truncated body position p.
void PlaceBoxX(cContactBox& box, int p);
void PlaceBoxY(cContactBox& box, int p);

// The sizes a box A may take: the contact size with its bottom anchor, the size against shots,
// the shot's size.
struct cBoxSizes {
  int bottom, contactW, contactH;
  int shotHitW, shotHitH;
  int shotW, shotH;
};
// Box A by choice 0 contact size, 1 the size against shots, 2 the shot's size, 3 32 × 32
// (centred but for choice 0); another choice leaves it as it is.
void ChooseBoxA(cChara& chara, int choice, const cBoxSizes& sizes);
