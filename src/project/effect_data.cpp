/*
 * Registers the fields of effect frames and effect records, and reads and writes an effect as its
 * record body followed by its frame list.
 */
#include "project/effect_data.h"

#include "project/db_record.h"

void cEffectFrame::RegisterFields(int) {
  AddField(&m_nPattern);
  AddField(&m_nTime);
}

cEffectData::cEffectData() {
  Register(DATA_VERSION);
  Clear();
  m_nWidth = 32;
  m_nHeight = 32;
  m_vFrame.resize(1);
}

void cEffectData::RegisterFields(int version) {
  if (version >= 151) AddField(&m_nSpare);
  AddField(&m_nWidth);
  AddField(&m_nHeight);
  AddField(&m_bScaleWithHit);
  AddStringField(&m_strName);
  AddStringField(&m_strFile);
}

void cEffectData::Load(cRecordReader& in) {
  cSaveRecord::Load(in);
  ReadRecordList(m_vFrame, in);
  // Runs after the frame list as well as the body, because the version check covers the whole
  // record.
  ClearSpareOfOldFile(in, m_nSpare);
}

void cEffectData::Save(FILE* fp) {
  cSaveRecord::Save(fp);
  WriteRecordList(m_vFrame, fp);
}
