/*
 * Registers the name and file strings, behind a spare int from version 151, and loads the record.
 */
#include "project/file_entry_data.h"

#include "project/db_record.h"

void cFileEntryData::RegisterFields(int version) {
  if (version >= 151) AddField(&m_nSpare);
  AddStringField(&m_strName);
  AddStringField(&m_strFile);
}

void cFileEntryData::Load(cRecordReader& in) {
  cSaveRecord::Load(in);
  ClearSpareOfOldFile(in, m_nSpare);
}
