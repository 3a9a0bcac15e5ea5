/*
 * Registers and reads a character image sheet's record and works out its usable cell size.
 */
#include "project/bmp_chara_exc.h"

#include "project/db_record.h"

void cBmpCharaExc::RegisterFields(int version) {
  if (version >= 152) AddField(&m_nSpare);
  if (version >= 172) {
    AddField(&m_bLargeCell);
    AddField(&m_nCellUnits);
  }
  AddStringField(&m_strName);
  AddStringField(&m_strFile);
}

void cBmpCharaExc::Load(cRecordReader& in) {
  cSaveRecord::Load(in);
  ClearSpareOfOldFile(in, m_nSpare);
}

int cBmpCharaExc::CellUnits() const {
  // Example: large cells with 0 units give 1, and with 20 units give 16.
  if (!m_bLargeCell || m_nCellUnits < 1) return 1;
  return m_nCellUnits > 16 ? 16 : m_nCellUnits;
}
