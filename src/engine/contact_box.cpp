/*
 * Sets, scales and places contact boxes, keeping each offset and size both at zoom 1 and scaled,
 * so ScaleBox always works from the zoom-1 values and repeated calls never compound.
 */
#include "engine/contact_box.h"

#include "engine/chara.h"

void SetBox(cContactBox& box, int ox, int oy, int w, int h) {
  box.nOffsetX = box.nBaseOffsetX = ox;
  box.nOffsetY = box.nBaseOffsetY = oy;
  box.nWidth = box.nBaseWidth = w;
  box.nHeight = box.nBaseHeight = h;
}

// A 20 × 10 box with gx = gy = 0 gets offset (6, 11) in the 32-dot cell.
void CentreBox(cContactBox& box, int w, int h, int gx, int gy) { SetBox(box, 16 - (w >> 1) - gx, 16 - (h >> 1) - gy, w, h); }

void ScaleBox(cContactBox& box, int zoom) {
  box.nOffsetX = zoom * box.nBaseOffsetX;
  box.nOffsetY = zoom * box.nBaseOffsetY;
  box.nWidth = zoom * box.nBaseWidth;
  box.nHeight = zoom * box.nBaseHeight;
}

void PlaceBoxX(cContactBox& box, int p) {
  box.dLeft = p + box.nOffsetX;
  // Edges are inclusive: left 10 and width 4 give right 13.
  box.dRight = box.dLeft + box.nWidth - 1;
}

void PlaceBoxY(cContactBox& box, int p) {
  box.dTop = p + box.nOffsetY;
  box.dBottom = box.dTop + box.nHeight - 1;
}

void ChooseBoxA(cChara& chara, int choice, const cBoxSizes& s) {
  switch (choice) {
    case 0:
      // Only choice 0 passes the bottom anchor; the others pass 0.
      chara.SetBoxA(s.bottom, s.contactW, s.contactH);
      break;
    case 1:
      chara.SetBoxA(0, s.shotHitW, s.shotHitH);
      break;
    case 2:
      chara.SetBoxA(0, s.shotW, s.shotH);
      break;
    case 3:
      chara.SetBoxA(0, 32, 32);
      break;
    default:
      break;
  }
}
