/*
 * Reads and writes animations as save records: the name and, from data version 55 on, three more
 * fields, then the frames as a counted list. After loading, an animation set's list from an old
 * file is forced to four entries.
 */
#include "defs/anime.h"

#include "defs/record_list.h"

void cAnimeFrame::RegisterFields(int) {
  AddField(&m_nPattern);
  AddField(&m_nTime);
  AddField(&m_nFlag);
}

void cAnime::Clear() {
  cSaveRecord::Clear();
  m_vFrame.assign(1, cAnimeFrame());
  m_byAnimeB = 1;
}

void cAnime::RegisterFields(int version) {
  AddStringField(&m_strName);
  if (version >= 55) {
    AddField(&m_wAnimeA);
    AddField(&m_byAnimeB);
    AddField(&m_wAnimeC);
  }
}

void cAnime::Load(cRecordReader& in) {
  cSaveRecord::Load(in);
  LoadFrameList(*this, in);
}

void cAnime::Save(FILE* fp) {
  cSaveRecord::Save(fp);
  SaveRecordList(m_vFrame, fp);
}

void LoadFrameList(cAnime& anime, cRecordReader& in) { LoadRecordList(anime.m_vFrame, in); }

namespace {

// Exactly four animations: the surplus removed, a shorter list padded with default ones.
void FixFourAnimations(cSafeVector<cAnime>& list) { list.resize(4); }

}  // namespace

void LoadAnimeSetList(cSafeVector<cAnime>& list, cRecordReader& in) {
  LoadRecordList(list, in);
  if (in.Version() < 119) FixFourAnimations(list);
  // Version 118 takes both branches and 120 only the second. The second branch resizes again
  // before naming, so list[2] and list[3] exist even when the file held fewer animations.
  if (in.Version() < 128) {
    FixFourAnimations(list);
    list[2].m_strName = "飛行";
    list[3].m_strName = "飛行移動";
  }
}

void SaveAnimeSetList(cSafeVector<cAnime>& list, FILE* fp) { SaveRecordList(list, fp); }
