// play_headless on a project it cannot load: the loader's own message and the tool's line
// naming the file and the reason go to standard error, and the run fails. A stage named without
// its version number is the newest numbered file, as the player takes it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/play_digest.h"
#include "fixture/bmp8.h"
#include "fixture/fixture.h"
#include "headless_run.h"
#include "platform/sjis.h"
#include "sample_game.h"
#include "support/bytes.h"
#include "support/spawn.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

// The tool writes the program's texts as UTF-8 (the source's narrow literals are Shift-JIS).
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A project of the fixture builder in root: database, system settings and common palette.
void WriteProjectData(const std::string& root) {
  fixture::Project project(root);
  ASSERT_TRUE(project.WriteDatabase());
  ASSERT_TRUE(project.WriteSystemData());
  ASSERT_TRUE(project.WriteCommonPalette());
}

// A 20 x 15 stage with the hero on cell (3, heroRow), as stage file number `number` of "s".
void WriteStage(const std::string& root, int heroRow, int number) {
  cStage stage = fixture::Stage(20, 15);
  fixture::Place(stage, fixture::Hero(1), 3, heroRow);
  ASSERT_TRUE(fixture::Project(root).WriteStage(stage, "s", number));
}

TEST(PlayHeadlessProject, AFileThatCannotBeReadIsNamedWithTheReason) {
  struct Case {
    const char* what;
    const char* file;          // on disk, under the project
    std::string bytes;         // its new content; empty: removed
    std::vector<std::string> lines;  // what the tool writes to standard error
  };
  const std::string cut("\x16\x03\0\0\x04\0", 6);
  const std::string newer = ByteWriter().I32(791).I32(0).str();
  const Case cases[] = {
      {"a database file cut short", "data/database/Anime.dat", cut,
       {Utf8(u8"play_headless: [エラー] data\\database\\Anime.dat の読み込みに失敗しました！"),
        "play_headless: cannot load the project: data\\database\\Anime.dat: damaged or cut short"}},
      {"a database file made by a newer version", "data/database/Bgm.dat", newer,
       {Utf8(u8"play_headless: [エラー] data\\database\\Bgm.dat の読み込みに失敗しました！ "
             u8"ソフトより上位のバージョンのファイルは使用できません。"),
        "play_headless: cannot load the project: data\\database\\Bgm.dat: made by a newer version of the program"}},
      {"the system settings missing", "data/System.dat", "",
       {"play_headless: cannot load the project: data\\System.dat: No such file or directory"}},
      {"the common palette cut short", "data/CommonPalette.cplt4", cut,
       {"play_headless: cannot load the project: data\\CommonPalette.cplt4: damaged or cut short"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string root = dir / "game";
    ASSERT_NO_FATAL_FAILURE(WriteProjectData(root));
    ASSERT_NO_FATAL_FAILURE(WriteStage(root, 13, 0));
    if (c.bytes.empty()) {
      std::remove((root + "/" + c.file).c_str());
    } else {
      WriteFileBytes(root + "/" + c.file, c.bytes);
    }
    const HeadlessRun run = RunHeadless("--project " + root + " --frames 2 'data\\stg4\\s.stg4_000'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LinesStartingWith(run.out, "play_headless: "), c.lines) << run.out;
  }
}

// The last line of a run: "digest " and the digest over all frames.
std::string LastLineOf(const std::string& out) {
  std::string text = out;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

TEST(PlayHeadlessProject, AStageNamedWithoutItsNumberIsItsNewestFile) {
  TempDir dir;
  const std::string root = dir / "game";
  ASSERT_NO_FATAL_FAILURE(WriteProjectData(root));
  // Two versions that play apart: the hero stands on the floor in one and falls in the other.
  ASSERT_NO_FATAL_FAILURE(WriteStage(root, 13, 1));
  ASSERT_NO_FATAL_FAILURE(WriteStage(root, 5, 12));
  const auto digest = [&](const std::string& stage) {
    const HeadlessRun run = RunHeadless("--project " + root + " --frames 30 '" + stage + "'");
    EXPECT_EQ(run.status, 0) << stage << "\n" << run.out;
    return LastLineOf(run.out);
  };
  const std::string first = digest("data\\stg4\\s.stg4_001");
  const std::string newest = digest("data\\stg4\\s.stg4_012");
  ASSERT_NE(first, newest);
  EXPECT_EQ(digest("data\\stg4\\s.stg4"), newest);
  EXPECT_EQ(digest("data\\stg4\\S.STG4"), newest);

  // No numbered file of that name: the tool says it cannot load the stage.
  const HeadlessRun missing = RunHeadless("--project " + root + " --frames 2 'data\\stg4\\t.stg4'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("play_headless: cannot load the stage data\\stg4\\t.stg4"), std::string::npos)
      << missing.out;
}

}  // namespace

namespace {

// A stage is taken by its name without the number whatever its name on the disk: raw Shift-JIS
// as unpacked from an archive made on Windows, a byte that starts no character, a character
// without a code of code page 932. Each plays as the stage itself.
TEST(PlayHeadlessProject, StagesUnderNamesOfAnyBytesAreTakenByTheirNamesWithoutTheNumber) {
  TempDir dir;
  const std::string root = dir / "game";
  ASSERT_NO_FATAL_FAILURE(WriteProjectData(root));
  ASSERT_NO_FATAL_FAILURE(WriteStage(root, 5, 12));
  const std::string stage = ReadFileBytes(root + "/data/stg4/s.stg4_012");
  ASSERT_FALSE(stage.empty());
  const std::string names[] = {"\x83\x58\x83\x65\x81\x5B\x83\x57", "ab\x81", Utf8(u8"café 🎮")};
  for (const std::string& name : names) {
    WriteFileBytes(root + "/data/stg4/" + name + ".stg4_000", "");
    WriteFileBytes(root + "/data/stg4/" + name + ".stg4_003", stage);
  }
  const auto run = [&](const std::string& file) { return RunHeadless("--project " + root + " --frames 30 '" + file + "'"); };
  const HeadlessRun itself = run("data\\stg4\\s.stg4_012");
  ASSERT_EQ(itself.status, 0) << itself.out;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const HeadlessRun r = run("data\\stg4\\" + name + ".stg4");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(LastLineOf(r.out), LastLineOf(itself.out));
  }
}

// The sample game written into and played from a folder whose path holds characters without a
// code of code page 932: the same frames as in a plain folder, and the replay recorded there plays
// them again.
// The digests' hash of a text: FNV-1a from their own basis.
uint64_t Fnv1a(const std::string& bytes) { return Fnv1a64(kDigestBasis, bytes); }

// Each frame's line gives the digest of that frame's state: the hash of the state text that
// --describe prints after it, for the first frame, frames in the middle and the last one; the
// lines come in frame order, and the last line is the hash of all of them.
TEST(PlayHeadlessProject, EachFramesDigestIsTheHashOfItsStateText) {
  TempDir dir;
  const std::string root = dir / "game";
  std::string error;
  ASSERT_TRUE(sample::WriteSampleGame(root, &error)) << error;
  constexpr int kFrames = 60;
  for (int described : {1, 2, 37, kFrames}) {
    SCOPED_TRACE(described);
    const HeadlessRun run = RunHeadless("--project '" + root + "' --frames " + std::to_string(kFrames) +
                                        " --random-input 3 --describe " + std::to_string(described) +
                                        " 'data\\stg4\\c01-1.stg4'");
    ASSERT_EQ(run.status, 0) << run.out;
    std::vector<std::string> lines;
    for (size_t at = 0; at < run.out.size();) {
      const size_t end = run.out.find('\n', at);
      ASSERT_NE(end, std::string::npos);
      lines.push_back(run.out.substr(at, end - at + 1));
      at = end + 1;
    }
    std::string text, all;
    uint64_t described_digest = 0;
    int frame = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      char hex[17] = {};
      int number = 0;
      if (std::sscanf(line.c_str(), "%d %16[0-9a-f]\n", &number, hex) == 2 && line.size() == std::to_string(number).size() + 18) {
        ASSERT_EQ(number, ++frame) << line;
        const uint64_t digest = std::stoull(hex, nullptr, 16);
        all.append(reinterpret_cast<const char*>(&digest), sizeof digest);
        if (number == described) described_digest = digest;
      } else if (line.rfind("digest ", 0) == 0) {
        ASSERT_EQ(i + 1, lines.size());
        EXPECT_EQ(std::stoull(line.substr(7), nullptr, 16), Fnv1a(all));
      } else {
        ASSERT_EQ(frame, described) << "state text after the line of another frame: " << line;
        text += line;
      }
    }
    EXPECT_EQ(frame, kFrames);
    ASSERT_EQ(text.rfind("hero id=", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("\nchara id="), std::string::npos);
    EXPECT_NE(text.find("\nrandom="), std::string::npos);
    EXPECT_EQ(Fnv1a(text), described_digest);
  }
}

TEST(PlayHeadlessProject, TheSampleGameInAFolderOfAnyNamePlaysAsInAPlainOne) {
  TempDir dir;
  const std::string plain = dir / "plain/game";
  const std::string odd = dir / Utf8(u8"Jeux vidéo ü/Привет 🎮/game");
  std::string error;
  ASSERT_TRUE(sample::WriteSampleGame(plain, &error)) << error;
  ASSERT_TRUE(sample::WriteSampleGame(odd, &error)) << error;
  const std::string args = " --frames 400 --random-input 7 'data\\stg4\\c01-1.stg4'";
  const HeadlessRun inPlain = RunHeadless("--project '" + plain + "'" + args);
  ASSERT_EQ(inPlain.status, 0) << inPlain.out;
  const HeadlessRun inOdd = RunHeadless("--project '" + odd + "'" + args + " --record 'x.rpl4_790'");
  ASSERT_EQ(inOdd.status, 0) << inOdd.out;
  EXPECT_EQ(inOdd.out, inPlain.out);
  ASSERT_FALSE(ReadFileBytes(odd + "/x.rpl4_790").empty());
  const HeadlessRun replayed =
      RunHeadless("--project '" + odd + "' --frames 400 --replay 'x.rpl4_790'");
  ASSERT_EQ(replayed.status, 0) << replayed.out;
  EXPECT_EQ(LastLineOf(replayed.out), LastLineOf(inPlain.out));
}

}  // namespace

namespace {

// A project whose effects are named with all 1,880 codes of the user-defined area, their pictures
// on the disk in those raw bytes (as an archive made on Windows unpacks them), and whose folders
// hold names with characters that code page 932 has no code for (read when the effects' folder
// is looked through and when the replay's name is found in the project folder): it loads and
// plays, and the replay is written under its own name.
TEST(PlayHeadlessProject, EffectsNamedWithEveryUserDefinedCodeLoadBesideNamesOfOtherCharacters) {
  TempDir dir;
  const std::string root = dir / "game";
  fixture::Project project(root);
  std::filesystem::create_directories(root + "/bmp/effect");
  fixture::Palette256 palette{};
  const fixture::Image8 picture(8, 8, 1);
  for (unsigned n = 0; n < kUserCodeCount; ++n) {
    const unsigned code = UserCodeAt(n);
    const std::string name = std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)} + ".bmp";
    project.database.m_vEffect.push_back(fixture::Effect("e", "bmp\\effect\\" + name, {{0, 1}}));
    ASSERT_TRUE(fixture::WriteBmp8(root + "/bmp/effect/" + name, picture, palette));
  }
  ASSERT_TRUE(project.WriteDatabase());
  ASSERT_TRUE(project.WriteSystemData());
  ASSERT_TRUE(project.WriteCommonPalette());
  ASSERT_NO_FATAL_FAILURE(WriteStage(root, 13, 0));
  WriteFileBytes(root + "/bmp/effect/" + Utf8(u8"📋.bmp"), "not a picture");
  WriteFileBytes(root + "/" + Utf8(u8"🎮 notes.txt"), "x");
  WriteFileBytes(root + "/data/stg4/" + Utf8(u8"é.txt"), "x");
  const HeadlessRun run = RunHeadless("--project " + root + " --frames 30 --record 'x.rpl4_790' 'data\\stg4\\s.stg4'",
                                      30000);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(LastLineOf(run.out).rfind("digest ", 0), 0u) << run.out;
  EXPECT_FALSE(ReadFileBytes(root + "/x.rpl4_790").empty());
}

// A stage named on the command line in raw Shift-JIS whose name holds the byte 0x5C as the trail
// byte of "表" or "ソ" plays as the stage itself, as its UTF-8 spelling does, whichever form the
// file has on the disk.
TEST(PlayHeadlessProject, AStageNamedInRawShiftJisWithATrailByteBackslashPlays) {
  TempDir dir;
  const std::string root = dir / "game";
  ASSERT_NO_FATAL_FAILURE(WriteProjectData(root));
  ASSERT_NO_FATAL_FAILURE(WriteStage(root, 5, 12));
  const std::string stage = ReadFileBytes(root + "/data/stg4/s.stg4_012");
  ASSERT_FALSE(stage.empty());
  WriteFileBytes(root + "/data/stg4/" + Utf8(u8"表.stg4_000"), stage);  // in UTF-8
  WriteFileBytes(root + "/data/stg4/\x83\x5C.stg4_001", stage);           // "ソ" in raw Shift-JIS
  const auto run = [&](const std::string& file) { return RunHeadless("--project " + root + " --frames 30 '" + file + "'"); };
  const HeadlessRun itself = run("data\\stg4\\s.stg4_012");
  ASSERT_EQ(itself.status, 0) << itself.out;
  const std::string args[] = {
      "data\\stg4\\\x95\x5C.stg4_000", "data/stg4/\x95\x5C.stg4_000", Utf8(u8"data\\stg4\\表.stg4_000"),
      "data\\stg4\\\x83\x5C.stg4_001", "data\\stg4\\\x83\x5C.stg4",     Utf8(u8"data\\stg4\\ソ.stg4_001"),
  };
  for (const std::string& arg : args) {
    SCOPED_TRACE(arg);
    const HeadlessRun r = run(arg);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(LastLineOf(r.out), LastLineOf(itself.out));
  }
}

// Stage, replay and record names taken by a FIFO or a link to a device: the tool ends at once,
// naming the file and "not a file", and leaves the name as it is.
TEST(PlayHeadlessProject, NamesTakenByAFifoOrDeviceAreRefusedAtOnce) {
  for (const char* kind : {"fifo", "device"}) {
    SCOPED_TRACE(kind);
    TempDir dir;
    const std::string root = dir / "game";
    ASSERT_NO_FATAL_FAILURE(WriteProjectData(root));
    ASSERT_NO_FATAL_FAILURE(WriteStage(root, 13, 0));
    std::filesystem::create_directories(root + "/user_data/rpl4");
    for (const char* name : {"data/stg4/s.stg4_001", "user_data/rpl4/r.rpl4_790", "user_data/rpl4/w.rpl4_790"}) {
      const std::string path = root + "/" + name;
      if (std::string(kind) == "fifo") {
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
      } else {
        std::filesystem::create_symlink("/dev/zero", path);
      }
    }
    const std::string project = "--project " + root + " --frames 2 ";
    // Named itself: a FIFO or device under a version's name is no version of "s.stg4".
    const HeadlessRun stage = RunHeadless(project + "'data\\stg4\\s.stg4_001'", 30000);
    EXPECT_EQ(stage.status, 1);
    EXPECT_NE(stage.out.find("play_headless: cannot load the stage data\\stg4\\s.stg4_001: not a file\n"),
              std::string::npos)
        << stage.out;
    const HeadlessRun replay = RunHeadless(project + "--replay user_data/rpl4/r.rpl4_790", 30000);
    EXPECT_EQ(replay.status, 1);
    EXPECT_NE(replay.out.find("play_headless: cannot read the replay user_data/rpl4/r.rpl4_790: not a file\n"),
              std::string::npos)
        << replay.out;
    const HeadlessRun record = RunHeadless(project + "--record user_data/rpl4/w.rpl4_790 'data\\stg4\\s.stg4_000'", 30000);
    EXPECT_EQ(record.status, 1);
    EXPECT_NE(record.out.find("play_headless: cannot write the replay user_data/rpl4/w.rpl4_790: not a file\n"),
              std::string::npos)
        << record.out;
    for (const char* name : {"data/stg4/s.stg4_001", "user_data/rpl4/r.rpl4_790", "user_data/rpl4/w.rpl4_790"})
      EXPECT_FALSE(std::filesystem::is_regular_file(root + "/" + name)) << name;
  }
}

// Replays under names of 255 bytes on the disk (ASCII; kana, three bytes each in UTF-8;
// characters outside code page 932, four bytes each) are recorded and played back, in
// "user_data/rpl4" and in folders below it that make the path from the project folder pass 260
// bytes: each plays back as the same recording under a short name does.
TEST(PlayHeadlessReplays, NamesOf255BytesInPathsOver260BytesAreRecordedAndPlayedBack) {
  TempDir dir;
  const std::string root = dir / "game";
  ASSERT_NO_FATAL_FAILURE(WriteProjectData(root));
  ASSERT_NO_FATAL_FAILURE(WriteStage(root, 5, 0));
  const std::string deep = "user_data/rpl4/" + std::string(150, 'd') + "/" + std::string(100, 'e');
  std::filesystem::create_directories(root + "/" + deep);
  std::string kana, emoji;
  for (int i = 0; i < 82; ++i) kana += "\xE3\x81\x82";
  for (int i = 0; i < 61; ++i) emoji += "\xF0\x9F\x8E\xAE";
  const std::string names[] = {std::string(246, 'r') + ".rpl4_790", kana + ".rpl4_790", emoji + "zz.rpl4_790"};
  const std::string project = "--project " + root + " --frames 40 ";
  int seed = 1;
  for (const std::string& folder : {std::string("user_data/rpl4"), deep}) {
    for (const std::string& name : names) {
      SCOPED_TRACE(folder.substr(0, 20) + " " + std::to_string(seed));
      ASSERT_EQ(name.size(), 255u);
      const std::string file = folder + "/" + name;
      const HeadlessRun recorded =
          RunHeadless(project + "--random-input " + std::to_string(++seed) + " --record '" + file + "' 'data\\stg4\\s.stg4_000'");
      ASSERT_EQ(recorded.status, 0) << recorded.out;
      const std::string bytes = ReadFileBytes(root + "/" + file);
      ASSERT_FALSE(bytes.empty());
      WriteFileBytes(root + "/short.rpl4_790", bytes);
      const HeadlessRun played = RunHeadless(project + "--replay '" + file + "'");
      ASSERT_EQ(played.status, 0) << played.out;
      const HeadlessRun shortName = RunHeadless(project + "--replay short.rpl4_790");
      ASSERT_EQ(shortName.status, 0) << shortName.out;
      EXPECT_EQ(LastLineOf(played.out), LastLineOf(shortName.out));
    }
  }
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(root + "/" + deep)) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 3u) << "no temporary is left";
}

}  // namespace
