#include "platform/file.h"
#include "u8_text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/disk_name.h"
#include "platform/sjis.h"
#include "support/bytes.h"
#include "support/non_file.h"
#include "support/temp_dir.h"

namespace {


TEST(ResolvePath, MatchesEachComponentWithoutRegardToCase) {
  TempDir dir;
  dir.MakeDir(U8(u8"BMP/Back"));
  WriteFileBytes(dir / U8(u8"BMP/Back/背景その1.BMP"), "BM");
  ScopedChdir cd(dir.path());
  // A stored name: Shift-JIS, backslashes, other case.
  FILE* fp = FileOpen("bmp\\back\\背景その1.bmp", "rb");
  ASSERT_NE(fp, nullptr);
  char buf[2];
  EXPECT_EQ(std::fread(buf, 1, 2, fp), 2u);
  std::fclose(fp);
  EXPECT_EQ(ResolvePath("bmp\\back\\背景その1.bmp"), U8(u8"BMP/Back/背景その1.BMP"));
}

TEST(ResolvePath, TrailByteBackslashDoesNotSeparate) {
  TempDir dir;
  // "表" ends in the byte 0x5C; the file lies in a folder named "表".
  dir.MakeDir(U8(u8"表"));
  WriteFileBytes(dir / U8(u8"表/a.txt"), "x");
  ScopedChdir cd(dir.path());
  EXPECT_EQ(ResolvePath("表\\a.txt"), U8(u8"表/a.txt"));
  EXPECT_NE(GetFileAttributesA("表\\A.TXT"), INVALID_FILE_ATTRIBUTES);
}

TEST(ResolvePath, MissingComponentsAreKeptAsGivenForCreation) {
  TempDir dir;
  dir.MakeDir("Data");
  ScopedChdir cd(dir.path());
  EXPECT_EQ(ResolvePath("data\\new\\File.dat"), "Data/new/File.dat");
  FILE* fp = FileOpen("DATA\\x.dat", "wb");
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  EXPECT_EQ(ReadFileBytes(dir / "Data/x.dat"), "");
  EXPECT_NE(GetFileAttributesA("data\\X.DAT"), INVALID_FILE_ATTRIBUTES);
}

TEST(ResolvePath, FullWidthLettersFoldToo) {
  TempDir dir;
  WriteFileBytes(dir / U8(u8"ＡＢ.txt"), "x");
  ScopedChdir cd(dir.path());
  EXPECT_EQ(ResolvePath("ａｂ.TXT"), U8(u8"ＡＢ.txt"));
}

TEST(FileAttributes, DirectoriesFilesAndMissing) {
  TempDir dir;
  dir.MakeDir("sub");
  WriteFileBytes(dir / "f", "x");
  ScopedChdir cd(dir.path());
  EXPECT_EQ(GetFileAttributesA("SUB"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(PathIsDirectoryA("sub"));
  EXPECT_FALSE(PathIsDirectoryA("f"));
  EXPECT_EQ(GetFileAttributesA("F"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesA("none"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(""), INVALID_FILE_ATTRIBUTES);
}

TEST(FileAttributes, WhatIsNotAFileExistsAsADevice) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  ASSERT_TRUE(MakeNonFile(NonFile::kFifo, "fifo"));
  ASSERT_TRUE(MakeNonFile(NonFile::kDevice, "zero"));
  EXPECT_EQ(GetFileAttributesA("FIFO"), FILE_ATTRIBUTE_DEVICE);
  EXPECT_EQ(GetFileAttributesA("zero"), FILE_ATTRIBUTE_DEVICE);
  EXPECT_FALSE(PathIsDirectoryA("fifo"));
}

// A name taken by a FIFO, a device or a folder is refused at once in every mode, as "not a
// file", and a FIFO is never opened (a reader would wait for its writer for ever, a writer for
// its reader): the open runs on a thread of its own and must come back in time.
TEST(FileOpen, WhatIsNotARegularFileIsRefusedAtOnceWithoutOpeningIt) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  for (NonFile kind : kNonFiles) {
    for (const char* mode : {"rb", "rt+", "wb", "wt", "at", "a+b"}) {
      SCOPED_TRACE(std::string(NonFileName(kind)) + " " + mode);
      const std::string name = "taken";
      std::filesystem::remove_all(name);
      ASSERT_TRUE(MakeNonFile(kind, name));
      OpenWatch watch(name);
      FILE* fp = reinterpret_cast<FILE*>(1);
      int error = 0;
      ASSERT_TRUE(EndsWithin(1000, [&] {
        fp = FileOpen("TAKEN", mode);
        error = errno;
      }, kind == NonFile::kFifo ? name : std::string()));
      EXPECT_EQ(fp, nullptr);
      if (fp) std::fclose(fp);
      EXPECT_EQ(error, FILE_ERROR_NOT_A_FILE);
      EXPECT_STREQ(FileErrorText(error), "not a file");
      if (kind == NonFile::kFifo) {
        ASSERT_TRUE(watch.Watching());
        EXPECT_FALSE(watch.Opened());
      }
      // Nothing was made or changed under the name.
      struct stat st;
      ASSERT_EQ(lstat(name.c_str(), &st), 0);
      EXPECT_FALSE(S_ISREG(st.st_mode));
    }
  }
  EXPECT_STREQ(FileErrorText(ENOENT), std::strerror(ENOENT));
}

TEST(FileOpen, RegularFilesAreReadWrittenCutAndAppended) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFileBytes(dir / "target.txt", "old text");
  std::filesystem::create_symlink("target.txt", dir / "link.txt");
  // A link to a regular file is followed, as fopen follows it.
  FILE* fp = FileOpen("LINK.TXT", "rb");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(std::fgetc(fp), 'o');
  std::fclose(fp);
  fp = FileOpen("target.txt", "wb");  // cut to nothing
  ASSERT_NE(fp, nullptr);
  std::fputs("new", fp);
  std::fclose(fp);
  EXPECT_EQ(ReadFileBytes(dir / "target.txt"), "new");
  fp = FileOpen("target.txt", "ab");
  ASSERT_NE(fp, nullptr);
  std::fputs("+", fp);
  std::fclose(fp);
  EXPECT_EQ(ReadFileBytes(dir / "target.txt"), "new+");
  fp = FileOpen("missing.txt", "rb");
  EXPECT_EQ(fp, nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST(FileOpen, TextModeLetterIsIgnoredAndLinesEndWithLf) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  FILE* fp = FileOpen("log.txt", "wt");
  ASSERT_NE(fp, nullptr);
  std::fputs("a\n", fp);
  std::fclose(fp);
  fp = FileOpen("log.txt", "rt+");
  ASSERT_NE(fp, nullptr);
  std::fseek(fp, 0, SEEK_END);
  std::fputs("b\n", fp);
  std::fclose(fp);
  EXPECT_EQ(ReadFileBytes(dir / "log.txt"), "a\nb\n");
}

TEST(Paths, CurrentAndFullPathsAreShiftJisWithBackslashes) {
  TempDir dir;
  dir.MakeDir(U8(u8"ゲーム"));
  ScopedChdir cd(dir / U8(u8"ゲーム"));
  char buf[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(MAX_PATH, buf);
  ASSERT_GT(n, 0u);
  std::string cur(buf);
  EXPECT_EQ(cur.size(), n);
  EXPECT_EQ(cur[0], '\\');
  EXPECT_EQ(cur.find('/'), std::string::npos);
  EXPECT_EQ(cur.substr(cur.size() - 6), "ゲーム");
  // Too small a buffer: the size needed, with the zero.
  EXPECT_EQ(GetCurrentDirectoryA(3, buf), n + 1);

  char* part = nullptr;
  n = GetFullPathNameA("data\\.\\x\\..\\stg4\\a.stg4", MAX_PATH, buf, &part);
  EXPECT_EQ(std::string(buf), cur + "\\data\\stg4\\a.stg4");
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "a.stg4");
  n = GetFullPathNameA("\\abs\\p", MAX_PATH, buf, nullptr);
  EXPECT_STREQ(buf, "\\abs\\p");
  // A folder named with its separator keeps it and has no file part; a trail byte 0x5C is no
  // separator.
  n = GetFullPathNameA("default\\", MAX_PATH, buf, &part);
  EXPECT_EQ(std::string(buf), cur + "\\default\\");
  EXPECT_EQ(part, nullptr);
  GetFullPathNameA("a\\表", MAX_PATH, buf, &part);
  EXPECT_EQ(std::string(buf), cur + "\\a\\表");
}

TEST(Paths, CreateDirectoryMakesOneFolder) {
  TempDir dir;
  dir.MakeDir("Data");
  ScopedChdir cd(dir.path());
  EXPECT_TRUE(CreateDirectoryA("data\\stg4", nullptr)) << "the parent is found without regard to case";
  EXPECT_TRUE(PathIsDirectoryA("DATA\\STG4"));
  EXPECT_FALSE(CreateDirectoryA("data\\stg4", nullptr)) << "exists";
  EXPECT_FALSE(CreateDirectoryA("none\\sub", nullptr)) << "no parent";
  EXPECT_FALSE(PathIsDirectoryA("none"));
}

TEST(Paths, RelativeTests) {
  struct Case {
    const char* path;
    BOOL relative;
  } cases[] = {{"a\\b", TRUE}, {".\\a", TRUE}, {"\\a", FALSE}, {"/a", FALSE}, {"C:\\a", FALSE}, {"", TRUE}};
  for (const Case& c : cases) EXPECT_EQ(PathIsRelativeA(c.path), c.relative) << c.path;
}

TEST(Paths, RelativePathToStartsWithDotWhenGoingDown) {
  struct Case {
    const char* from;
    DWORD attrFrom;
    const char* to;
    const char* expected;
  } cases[] = {
      {"\\g\\game", FILE_ATTRIBUTE_DIRECTORY, "\\g\\game\\data\\stg4\\a.stg4", ".\\data\\stg4\\a.stg4"},
      {"\\g\\GAME", FILE_ATTRIBUTE_DIRECTORY, "\\g\\game\\x", ".\\x"},
      {"\\g\\game\\sub", FILE_ATTRIBUTE_DIRECTORY, "\\g\\game\\x", "..\\x"},
      {"\\g\\game\\a\\b", FILE_ATTRIBUTE_DIRECTORY, "\\g\\other\\x", "..\\..\\..\\other\\x"},
      {"\\g\\game\\file.txt", 0, "\\g\\game\\x", ".\\x"},
      {"\\g\\表", FILE_ATTRIBUTE_DIRECTORY, "\\g\\表\\x", ".\\x"},
  };
  for (const Case& c : cases) {
    char out[MAX_PATH];
    ASSERT_TRUE(PathRelativePathToA(out, c.from, c.attrFrom, c.to, 0)) << c.from;
    EXPECT_STREQ(out, c.expected) << c.from << " -> " << c.to;
  }
  char out[MAX_PATH];
  EXPECT_FALSE(PathRelativePathToA(out, "C:\\a", FILE_ATTRIBUTE_DIRECTORY, "D:\\a", 0));
  EXPECT_FALSE(PathRelativePathToA(out, "rel", FILE_ATTRIBUTE_DIRECTORY, "\\a", 0));
}

TEST(Paths, ListFolderAndSameFileName) {
  TempDir dir;
  WriteFileBytes(dir / U8(u8"ステージ.stg4_002"), "");
  auto names = ListFolder(dir.path().c_str());
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "ステージ.stg4_002");
  EXPECT_TRUE(SameFileName("ステージ.STG4_002", names[0]));
  EXPECT_FALSE(SameFileName("ステージ.stg4_003", names[0]));
  EXPECT_TRUE(ListFolder((dir / "missing").c_str()).empty());
}

}  // namespace

namespace {

// A game below folders whose names hold characters without a code of code page 932: the full
// paths the system makes name that folder, and files made through them land in it.
TEST(Paths, FoldersNamedWithAnyCharactersAreFoundThroughTheirFullPaths) {
  TempDir dir;
  const std::string odd = U8(u8"Jeux vidéo ü/Привет 🎮/game");
  dir.MakeDir(odd);
  ScopedChdir cd(dir / odd);
  char full[MAX_PATH];
  ASSERT_GT(GetFullPathNameA("Report_Game.txt", MAX_PATH, full, nullptr), 0u);
  EXPECT_EQ(ResolvePath(full), dir / odd + "/Report_Game.txt");
  FILE* fp = FileOpen(full, "wb");
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  EXPECT_EQ(ReadFileBytes(dir / odd + "/Report_Game.txt"), "");
  char cur[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, cur), 0u);
  EXPECT_TRUE(PathIsDirectoryA(cur));
  EXPECT_EQ(ResolvePath(cur), dir / odd);
  // Relative to that folder, as the program keeps its files.
  char rel[MAX_PATH];
  ASSERT_TRUE(PathRelativePathToA(rel, cur, FILE_ATTRIBUTE_DIRECTORY, full, 0));
  EXPECT_STREQ(rel, ".\\Report_Game.txt");
}

// Names unpacked from an archive made on Windows are raw Shift-JIS on the disk: a stored name
// finds them, as it is and without regard to case, and the folder lists them in their bytes.
TEST(ResolvePath, RawShiftJisNamesOnTheDiskAreFound) {
  TempDir dir;
  const std::string folder = "\x83\x66\x81\x5B\x83\x5E";  // "データ"
  dir.MakeDir(folder);
  WriteFileBytes(dir / (folder + "/\x82\x60\x82\x61.stg4_000"), "x");  // "ＡＢ"
  ScopedChdir cd(dir.path());
  EXPECT_EQ(ResolvePath("データ\\ＡＢ.stg4_000"), folder + "/\x82\x60\x82\x61.stg4_000");
  EXPECT_EQ(ResolvePath("データ\\ａｂ.STG4_000"), folder + "/\x82\x60\x82\x61.stg4_000");
  EXPECT_NE(GetFileAttributesA("データ\\ａｂ.stg4_000"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ListFolder("データ"), std::vector<std::string>{"ＡＢ.stg4_000"});
  // A new file in that folder is made in this system's names.
  FILE* fp = FileOpen("データ\\新.txt", "wb");
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  EXPECT_EQ(ReadFileBytes(dir / (folder + "/" + U8(u8"新.txt"))), "");
}

// Names with bytes that start no character, and with a backslash, come out of the folder
// listing as names that open those same files.
TEST(ResolvePath, NamesListedFromTheDiskOpenTheirFiles) {
  TempDir dir;
  const std::string names[] = {"ab\x81.stg4_000", "\xFF\xFE", "a\\b.txt", U8(u8"café ¥.txt"), U8(u8"\uE000")};
  for (const std::string& n : names) WriteFileBytes(dir / n, n);
  ScopedChdir cd(dir.path());
  const std::vector<std::string> listed = ListFolder(".");
  ASSERT_EQ(listed.size(), std::size(names));
  std::vector<std::string> contents;
  for (const std::string& sjis : listed) {
    EXPECT_EQ(sjis.find('\\'), std::string::npos);
    FILE* fp = FileOpen(sjis.c_str(), "rb");
    ASSERT_NE(fp, nullptr) << sjis;
    char buf[64];
    contents.emplace_back(buf, std::fread(buf, 1, sizeof buf, fp));
    std::fclose(fp);
  }
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected(std::begin(names), std::end(names));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(contents, expected);
  // The stored name with the byte itself is the same file.
  EXPECT_EQ(ResolvePath("AB\x81.STG4_000"), "ab\x81.stg4_000");
}

}  // namespace

namespace {

// What the file a stored name opens holds; "" when it opens none.
std::string ContentOpened(const std::string& sjis) {
  FILE* fp = FileOpen(sjis.c_str(), "rb");
  if (!fp) return "";
  std::string bytes;
  char buf[256];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) bytes.append(buf, n);
  std::fclose(fp);
  return bytes;
}

// A stored name with a user-defined code (an effect's "bmp\effect\<F0 40>.bmp") opens the file
// under those two bytes, or under its private-use character U+E000 in UTF-8, whatever else the
// folder holds: never a file of a character that code page 932 has no code for.
TEST(ResolvePath, AStoredUserDefinedCodeOpensItsOwnFileWhateverTheFolderHolds) {
  const std::vector<std::string> decoys = {U8(u8"📋.bmp"), U8(u8"Привет 🎮.bmp"), U8(u8"é.bmp"), U8(u8"É.BMP"),
                                           U8(u8"\uE001.bmp"), "\xF0\x41.bmp", U8(u8"\U000F0000.bmp")};
  struct Case {
    const char* what;
    bool raw;   // the raw Shift-JIS file is there ("raw")
    bool utf8;  // the UTF-8 one is there ("utf8")
    const char* opened;
  };
  const Case cases[] = {
      {"raw, among the decoys", true, false, "raw"},
      {"UTF-8, among the decoys", false, true, "utf8"},
      {"both: the UTF-8 form is tried first", true, true, "utf8"},
      {"the decoys alone", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.MakeDir("bmp/effect");
    for (const std::string& d : decoys) WriteFileBytes(dir / ("bmp/effect/" + d), "decoy " + d);
    if (c.raw) WriteFileBytes(dir / "bmp/effect/\xF0\x40.bmp", "raw");
    if (c.utf8) WriteFileBytes(dir / U8(u8"bmp/effect/\uE000.bmp"), "utf8");
    ScopedChdir cd(dir.path());
    EXPECT_EQ(ContentOpened("bmp\\effect\\\xF0\x40.bmp"), c.opened);
    EXPECT_EQ(ContentOpened("BMP\\Effect\\\xF0\x40.BMP"), c.opened) << "without regard to case";
  }
}

// Characters without a code of code page 932 are compared without regard to case like others.
TEST(ResolvePath, EscapedCharactersAreFoundWithoutRegardToCase) {
  TempDir dir;
  dir.MakeDir(U8(u8"ÉTÉ"));
  WriteFileBytes(dir / U8(u8"ÉTÉ/CAFÉ 🎮.TXT"), "x");
  ScopedChdir cd(dir.path());
  // The stored name is the program's own spelling of "été\café 🎮.txt".
  const std::string stored = DiskNameToSjis(U8(u8"été")) + "\\" + DiskNameToSjis(U8(u8"café 🎮.txt"));
  EXPECT_EQ(ResolvePath(stored), U8(u8"ÉTÉ/CAFÉ 🎮.TXT"));
  EXPECT_EQ(ContentOpened(stored), "x");
  EXPECT_EQ(ResolvePath(DiskNameToSjis(U8(u8"ÉTÉ")) + "\\" + DiskNameToSjis(U8(u8"cafè 🎮.txt"))),
            U8(u8"ÉTÉ/cafè 🎮.txt"))
      << "è is another letter: not found, kept for creation";
}

// A folder of 5,000 names of characters without a code, with names that hold the lead bytes of
// the user-defined area (raw), backslashes, and every byte 0x80-0xFF: every name it lists is
// distinct, goes back to the disk as its own bytes and opens its own file.
TEST(ResolvePath, EveryNameOfAFolderOfManyCharactersOpensItsOwnFile) {
  TempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) {
    std::string name;
    AppendUtf8(name, 0x20000 + static_cast<char32_t>(i));  // CJK extension B: none has a code
    names.push_back(name + ".txt");
  }
  for (const char* raw : {"u\xF0\x40.stg4_000", "\xF9\xFC\xF5\x80", "a\xF0\x40\\b.txt", "a\\b.stg4_000", "\\", "\\\\x"})
    names.push_back(raw);
  for (int b = 0x80; b <= 0xFF; ++b) names.push_back("s" + std::string(1, static_cast<char>(b)) + ".dat");
  for (const std::string& n : names) WriteFileBytes(dir / n, n);
  ScopedChdir cd(dir.path());
  const std::vector<std::string> listed = ListFolder(".");
  ASSERT_EQ(listed.size(), names.size());
  std::vector<std::string> opened;
  for (const std::string& sjis : listed) {
    ASSERT_EQ(sjis.find('\\'), std::string::npos);
    ASSERT_EQ(sjis.find('\0'), std::string::npos);
    const std::string path = ResolvePath(sjis);
    ASSERT_EQ(ContentOpened(sjis), path) << "the file of " << path;
    opened.push_back(path);
  }
  std::sort(opened.begin(), opened.end());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
}

// A raw Shift-JIS name and its UTF-8 twin in one folder: each is listed once, under a name that
// opens it: the plain name opens the UTF-8 one (the resolver tries it first), and the raw one is
// named by its bytes.
TEST(ResolvePath, TwinNamesAreListedOnceEachAndOpenTheirOwnFiles) {
  TempDir dir;
  const std::string tableBytes = "\xFF\xAD\xD2\xB5\xFF\xAD\xD1\xBC";  // the byte units of 0x95, 0x5C
  struct File {
    std::string disk;
    std::string listed;
  };
  const File files[] = {
      {"\x95\x5C.txt", tableBytes + ".txt"},
      {U8(u8"表.txt"), "\x95\x5C.txt"},
      {"\xF0\x40.txt", DiskNameToSjisBytes("\xF0\x40") + ".txt"},
      {U8(u8"\uE000.txt"), "\xF0\x40.txt"},
      {"\x83\x58.txt", "\x83\x58.txt"},  // raw "ス" without a twin keeps the plain name
  };
  for (const File& f : files) WriteFileBytes(dir / f.disk, f.disk);
  ScopedChdir cd(dir.path());
  std::vector<std::string> listed = ListFolder(".");
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> expected;
  for (const File& f : files) {
    SCOPED_TRACE(f.disk);
    expected.push_back(f.listed);
    EXPECT_EQ(EntryNameToSjis(dir.path(), f.disk), f.listed);
    EXPECT_EQ(ResolvePath(f.listed), f.disk);
    EXPECT_EQ(ContentOpened(f.listed), f.disk);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

// The working folder is a raw Shift-JIS folder beside its UTF-8 twin: the current and full paths
// name it by its bytes, so that they lead back to it and not to the twin.
TEST(Paths, TheWorkingFolderOfARawTwinIsNamedSoThatItsPathsLeadBackToIt) {
  TempDir dir;
  dir.MakeDir("\x95\x5C");
  dir.MakeDir(U8(u8"表"));
  WriteFileBytes(dir / "\x95\x5C/which.txt", "raw");
  WriteFileBytes(dir / U8(u8"表/which.txt"), "utf8");
  for (const char* folder : {"\x95\x5C", reinterpret_cast<const char*>(u8"表")}) {
    SCOPED_TRACE(folder);
    std::string cur, full;
    {
      ScopedChdir cd(dir / folder);
      char buf[4096];
      ASSERT_GT(GetCurrentDirectoryA(sizeof buf, buf), 0u);
      cur = buf;
      ASSERT_GT(GetFullPathNameA("which.txt", sizeof buf, buf, nullptr), 0u);
      full = buf;
    }
    EXPECT_EQ(ResolvePath(cur), dir / folder);
    EXPECT_EQ(ResolvePath(full), dir / folder + "/which.txt");
    EXPECT_EQ(ContentOpened(full), ReadFileBytes(dir / folder + "/which.txt"));
  }
}

}  // namespace
