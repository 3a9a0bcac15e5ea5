// The names of the player's files against a hostile folder: a FIFO, a device or a folder where a
// stage, a replay or a save slot should be is refused at once as "not a file"; and names of up to
// 255 bytes, in paths longer than the 260-byte buffers, are written and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/save_record.h"
#include "platform/disk_name.h"
#include "player_files_test.h"
#include "project/global_data.h"
#include "project/replay.h"
#include "project/save_data.h"
#include "project/stage_load.h"
#include "support/bytes.h"
#include "support/non_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using PlayerFileNamesTest = PlayerFilesTest;

cReplay ShortRecording(int32_t seed) {
  cReplay r;
  r.m_nSeed = seed;
  cInput in;
  in.SetWords(2, 0);
  for (int i = 0; i < 5; ++i) r.Record(in);
  in.SetWords(0, 1);
  r.Record(in);
  return r;
}

// Each kind under the name of each file: the load comes back within a second (a load that waits
// on a FIFO fails the test, its FIFO then opened from the other end), fails with its message,
// tells "not a file" as the reason, leaves the live records and the name as they were, and
// never opens a FIFO.
TEST_F(PlayerFileNamesTest, AFifoOrDeviceNamedLikeAStageReplayOrSaveSlotIsRefusedAtOnce) {
  cStage walk = PlayableStage(20);
  ASSERT_TRUE(project.WriteStage(walk, "walk", 0));
  cSaveData good;
  good.ResetGameData();
  good.m_nTotalScore = 55;
  ASSERT_TRUE(project.WriteSaveSlot(good, 2));
  struct File {
    const char* what;
    std::string disk;  // the name taken
    std::string stored;
    std::string box;  // the message box of the refusal
    std::function<bool()> load;  // true when it loaded
  };
  const File files[] = {
      // Named itself (a name like a newer version that is no regular file is no version).
      {"stage", "data/stg4/walk.stg4_001", "data\\stg4\\walk.stg4_001",
       "ステージファイル data\\stg4\\walk.stg4_001 の読み込みに失敗しました！",
       [] { return LoadStageFile("data\\stg4\\walk.stg4_001", 0, &g_StageInit) == StageLoad::kLoaded; }},
      {"replay", "user_data/rpl4/r_00.rpl4_790", "user_data\\rpl4\\r_00.rpl4_790",
       "リプレイファイル user_data\\rpl4\\r_00.rpl4_790 の読み込みに失敗しました！",
       [] { return LoadReplayForPlayback("user_data\\rpl4\\r_00.rpl4_790") != 0; }},
      {"save slot", SlotFile(0), "user_data\\story\\Story01.dat", "",
       [] {
         // The save screen reads all 99 slots; the one taken shows as empty, the others as they are.
         LoadSaveSlotList(g_vSaveSlotInfo);
         return g_SaveData.LoadSlot(0) != 0;
       }},
  };
  for (NonFile kind : kNonFiles) {
    for (const File& f : files) {
      SCOPED_TRACE(std::string(f.what) + " as a " + NonFileName(kind));
      ASSERT_TRUE(MakeNonFile(kind, f.disk));
      OpenWatch watch(f.disk);
      g_StageData = PlayableStage(33);
      g_SaveData.m_nTotalScore = 77;
      g_vSaveSlotInfo.assign(SAVE_SLOT_COUNT, SaveSlotInfo());
      const size_t boxes = env.Boxes().size();
      bool loaded = true;
      ASSERT_TRUE(EndsWithin(1000, [&] { loaded = f.load(); }, kind == NonFile::kFifo ? f.disk : std::string()));
      EXPECT_FALSE(loaded);
      EXPECT_EQ(RecordFileProblem(f.stored.c_str()), "not a file");
      if (!f.box.empty()) {
        ASSERT_EQ(env.Boxes().size(), boxes + 1);
        EXPECT_EQ(env.Boxes().back().text, f.box);
      } else {
        EXPECT_EQ(env.Boxes().size(), boxes);
        EXPECT_EQ(g_vSaveSlotInfo[0].m_bUsed, 0);
        EXPECT_EQ(g_vSaveSlotInfo[2].m_bUsed, 1);
      }
      EXPECT_EQ(g_StageData.m_nWidth, 33);
      EXPECT_EQ(g_SaveData.m_nTotalScore, 77);
      if (kind == NonFile::kFifo) {
        ASSERT_TRUE(watch.Watching());
        EXPECT_FALSE(watch.Opened());
      }
      EXPECT_FALSE(fs::is_regular_file(f.disk));
      fs::remove_all(f.disk);
      env.TakeCloseRequests();
    }
  }
}

// Writing over a name taken by a FIFO or a device does not wait either: the save is refused with
// its message, the name stays as it was, and no temporary is left.
TEST_F(PlayerFileNamesTest, ASaveOrReplayWrittenOverAFifoOrDeviceIsRefusedAtOnce) {
  cSaveData p;
  p.ResetGameData();
  cStage stage = PlayableStage(20);
  cReplay r = ShortRecording(3);
  for (NonFile kind : {NonFile::kFifo, NonFile::kDevice}) {
    SCOPED_TRACE(NonFileName(kind));
    ASSERT_TRUE(MakeNonFile(kind, SlotFile(0)));
    ASSERT_TRUE(MakeNonFile(kind, "user_data/rpl4/r_00.rpl4_790"));
    OpenWatch slotWatch(SlotFile(0));
    OpenWatch replayWatch("user_data/rpl4/r_00.rpl4_790");
    int saved = -1, written = -1;
    const size_t boxes = env.Boxes().size();
    ASSERT_TRUE(EndsWithin(1000, [&] {
      saved = p.SaveSlot(0);
      written = WriteReplayFile(r, "user_data\\rpl4\\r_00.rpl4_790", stage, stage, p);
    }, kind == NonFile::kFifo ? SlotFile(0) : std::string()));
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(written, 0);
    ASSERT_EQ(env.Boxes().size(), boxes + 2);
    EXPECT_EQ(env.Boxes()[boxes].text, "user_data\\story\\Story01.dat のセーブに失敗しました！");
    EXPECT_EQ(env.Boxes()[boxes + 1].text, "リプレイファイル user_data\\rpl4\\r_00.rpl4_790 の保存に失敗しました！");
    if (kind == NonFile::kFifo) {
      EXPECT_TRUE(fs::is_fifo(SlotFile(0)));
      EXPECT_TRUE(fs::is_fifo("user_data/rpl4/r_00.rpl4_790"));
      EXPECT_FALSE(slotWatch.Opened());
      EXPECT_FALSE(replayWatch.Opened());
    } else {
      EXPECT_EQ(fs::read_symlink(SlotFile(0)), "/dev/zero");
    }
    // Nothing else is in the folders: no temporary is left.
    for (const char* folder : {"user_data/story", "user_data/rpl4"}) {
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << folder;
    }
    fs::remove(SlotFile(0));
    fs::remove("user_data/rpl4/r_00.rpl4_790");
    env.TakeCloseRequests();
  }
}

// Replay names of 255 bytes on the disk (ASCII; kana, three bytes each in UTF-8; characters
// outside code page 932, four bytes each) are written and read back through the replay file
// functions, in "user_data\rpl4" and in folders below it that make the path from the project
// folder pass 260 bytes; a save slot's progress written in such a folder reads back.
TEST_F(PlayerFileNamesTest, NamesOf255BytesInPathsOver260BytesAreWrittenAndReadBack) {
  const std::string deep = "user_data/rpl4/" + std::string(150, 'd') + "/" + std::string(100, 'e');
  fs::create_directories(deep);
  std::string kana, emoji;
  for (int i = 0; i < 82; ++i) kana += "\xE3\x81\x82";
  for (int i = 0; i < 61; ++i) emoji += "\xF0\x9F\x8E\xAE";
  const std::vector<std::string> names = {std::string(246, 'r') + ".rpl4_790", kana + ".rpl4_790",
                                          emoji + "zz.rpl4_790"};
  int32_t seed = 10;
  for (const std::string& folder : {std::string("user_data/rpl4"), deep}) {
    for (const std::string& name : names) {
      SCOPED_TRACE(folder.substr(0, 20) + " " + name.substr(0, 8));
      ASSERT_EQ(name.size(), 255u);
      const std::string stored = DiskPathToSjis(folder + "/" + name);
      if (folder == deep) {
        EXPECT_GT(stored.size(), 260u);
      }
      cStage stage = PlayableStage(20 + seed);
      cReplay r = ShortRecording(++seed);
      cSaveData progress;
      progress.ResetGameData();
      progress.m_nTotalScore = seed * 10;
      ASSERT_EQ(WriteReplayFile(r, stored.c_str(), stage, stage, progress), 1);
      EXPECT_TRUE(fs::is_regular_file(folder + "/" + name));
      ASSERT_EQ(LoadReplayForPlayback(stored.c_str()), 1);
      EXPECT_EQ(g_Replay.m_nSeed, seed);
      EXPECT_EQ(g_Replay.m_vRunA, r.m_vRunA);
      EXPECT_EQ(g_StageData.m_nWidth, 20 + seed - 1);
      EXPECT_EQ(g_StageData.m_strPath, stored);
      EXPECT_EQ(g_SaveData.m_nTotalScore, seed * 10);
    }
  }
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(deep)) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, names.size()) << "no temporary is left";

  const std::string slot = DiskPathToSjis(deep + "/Story01.dat");
  ASSERT_GT(slot.size(), 260u);
  cSaveData p;
  p.ResetGameData();
  p.m_nTotalScore = 909;
  ASSERT_EQ(p.SaveFile(slot.c_str()), 1);
  cSaveData back;
  back.ResetGameData();
  ASSERT_EQ(back.LoadFile(slot.c_str()), 1);
  EXPECT_EQ(back.m_nTotalScore, 909);
  EXPECT_EQ(BoxTexts(), "");
}

}  // namespace
