// System.ini: defaults from the key table, the reader's rules for keys, values and the end of
// the file, and what a failed read leaves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/system_ini.h"
#include "app_fixture.h"
#include "project/system_data.h"
#include "support/temp_dir.h"

namespace {

// The key table of a new project: names, default numbers and the FreeStage default text.
cSafeVector<IniKeyEntry> KeyTable(const char* freeStageDefault = "") {
  // Names in table order: slot 2 feeds Bpp (see the renamed key below), so each of the first eight
  // slots stands for one SYSTEMINI number field by its index.
  static const char* const names[8] = {"Direct3D",      "WindowMode",   "Bpp",             "VSync",
                                       "D3D_FontCache", "DD_FontCache", "DD_VideoStretch", "ShowFps"};
  // Defaults paired with the names by index, e.g. Direct3D 2 and DD_FontCache 1; the first test
  // checks each field against these.
  static const int values[8] = {2, 0, 0, 2, 0, 1, 0, 1};
  // Sized to SYSTEMINI_KEY_COUNT so the FreeStage and English slots exist at their named indexes;
  // the loop fills only the first eight.
  cSafeVector<IniKeyEntry> keys(SYSTEMINI_KEY_COUNT);
  for (int i = 0; i < 8; ++i) keys[i].SetNumberKey(names[i], values[i]);
  keys[SYSTEMINI_KEY_FREESTAGE].SetTextKey("FreeStage", freeStageDefault);
  // English is given 1 here, yet SetSystemIniDefaults leaves English at 0, as the first test
  // shows.
  keys[SYSTEMINI_KEY_ENGLISH].SetNumberKey("English", 1);
  return keys;
}

// One row of the reader table: the file's text, the value ReadSystemIni must return (1 success, 0
// failure) and the checks on the struct after the read.
struct IniCase {
  const char* name;
  std::string text;
  int result;
  std::function<void(const SYSTEMINI&)> check;
};

TEST(SystemIni, DefaultsComeFromTheKeyTableButEnglishStartsOff) {
  SYSTEMINI ini{};
  // Set to 5 first so the test shows the defaults overwrite English with 0 rather than leave it
  // alone.
  ini.English = 5;
  SetSystemIniDefaults(&ini, KeyTable("data\\stg4\\x.stg4"));
  EXPECT_EQ(ini.Direct3D, 2);
  EXPECT_EQ(ini.WindowMode, 0);
  EXPECT_EQ(ini.Bpp, 0);
  EXPECT_EQ(ini.VSync, 2);
  EXPECT_EQ(ini.D3D_FontCache, 0);
  EXPECT_EQ(ini.DD_FontCache, 1);
  EXPECT_EQ(ini.DD_VideoStretch, 0);
  EXPECT_EQ(ini.ShowFps, 1);
  EXPECT_EQ(ini.English, 0) << "the table's English default (1 here) is not used";
  EXPECT_EQ(ini.FreeStage, "data\\stg4\\x.stg4");

  // A project that changed a default or a key name is followed.
  cSafeVector<IniKeyEntry> keys = KeyTable();
  // Slot 2 is renamed and given 16, and Bpp follows it: the default is taken from the slot
  // whatever the key's name.
  keys[2].SetNumberKey("Depth", 16);
  SetSystemIniDefaults(&ini, keys);
  EXPECT_EQ(ini.Bpp, 16);
}

TEST(SystemIni, ShortKeyTableGivesBuiltInDefaults) {
  cSafeVector<IniKeyEntry> keys = KeyTable();
  // Three slots keep Direct3D, WindowMode and Bpp; the fields past the table's end fall back to
  // built-in defaults, which equal the table's values here, and FreeStage to empty text.
  keys.resize(3);
  SYSTEMINI ini{};
  SetSystemIniDefaults(&ini, keys);
  EXPECT_EQ(ini.VSync, 2);
  EXPECT_EQ(ini.DD_FontCache, 1);
  EXPECT_EQ(ini.ShowFps, 1);
  EXPECT_EQ(ini.FreeStage, "");
  // An empty table still gives Direct3D 2, so a field with no slot gets its built-in default.
  SetSystemIniDefaults(&ini, cSafeVector<IniKeyEntry>());
  EXPECT_EQ(ini.Direct3D, 2);
}

TEST(SystemIni, ReaderTable) {
  std::string tenThousand;
  // Unknown keys still count as entries: SYSTEMINI_MAX_ENTRIES lines of "x=1" end the read as a
  // success without any Exit line.
  for (int i = 0; i < SYSTEMINI_MAX_ENTRIES; ++i) tenThousand += "x=1\n";
  std::string oneShort;
  // One entry short of the cap and then the end of the file gives a failure, so it is the cap that
  // gives success in the case above.
  for (int i = 0; i < SYSTEMINI_MAX_ENTRIES - 1; ++i) oneShort += "x=1\n";
  // The 5000-byte value overflows the buffer: it is dropped (FreeStage stays "keep"), but the read
  // goes on at the next line, so Bpp=16 still lands.
  const std::string longValue = "FreeStage=" + std::string(5000, 'a') + "\nBpp=16\nExit\n";
  const std::string longKey = std::string(3000, 'k') + "=1\nBpp=16\nExit\n";

  const IniCase cases[] = {
      {"exit line ends with success", "Direct3D=0\nExit\n", 1, [](const SYSTEMINI& i) { EXPECT_EQ(i.Direct3D, 0); }},
      {"end of file without exit fails, values read stay", "Direct3D=0\n", 0,
       [](const SYSTEMINI& i) { EXPECT_EQ(i.Direct3D, 0); }},
      {"NUL byte ends with success", std::string("VSync=1\n\0Bpp=8\n", 15), 1,
       [](const SYSTEMINI& i) {
         // The text has 15 bytes: "VSync=1\n" (8), the NUL at index 8, then "Bpp=8\n" (6). The NUL
         // ends the read as a success, so Bpp=8 is never reached.
         EXPECT_EQ(i.VSync, 1);
         EXPECT_EQ(i.Bpp, 0);
       }},
      {"blanks around = leave an empty value", "Bpp = 16\nExit\n", 1, [](const SYSTEMINI& i) { EXPECT_EQ(i.Bpp, 0); }},
      {"plain value", "Bpp=16\nExit\n", 1, [](const SYSTEMINI& i) { EXPECT_EQ(i.Bpp, 16); }},
      {"comment after the value", "Bpp=16//comment\nExit\n", 1, [](const SYSTEMINI& i) { EXPECT_EQ(i.Bpp, 16); }},
      {"names are case-sensitive", "bpp=16\nExit\n", 1, [](const SYSTEMINI& i) { EXPECT_EQ(i.Bpp, 0); }},
      {"CR LF lines", "WindowMode=1\r\nShowFps=2\r\nExit\r\n", 1,
       [](const SYSTEMINI& i) {
         EXPECT_EQ(i.WindowMode, 1);
         EXPECT_EQ(i.ShowFps, 2);
       }},
      {"English is read", "English=1\nExit\n", 1, [](const SYSTEMINI& i) { EXPECT_EQ(i.English, 1); }},
      {"spaced Exit ends with success", "E x i t\nBpp=16\n", 1, [](const SYSTEMINI& i) { EXPECT_EQ(i.Bpp, 0); }},
      {"unknown keys are ignored", "Colour=3\nBpp=32\nExit\n", 1, [](const SYSTEMINI& i) { EXPECT_EQ(i.Bpp, 32); }},
      {"signed and trailing text", "VSync=-3x\nExit\n", 1, [](const SYSTEMINI& i) { EXPECT_EQ(i.VSync, -3); }},
      {"value cut by the end of the file fails", "Bpp=16", 0, [](const SYSTEMINI& i) { EXPECT_EQ(i.Bpp, 0); }},
      {"FreeStage with LF", "FreeStage=data\\stg4\\a.stg4\nExit\n", 1,
       [](const SYSTEMINI& i) { EXPECT_EQ(i.FreeStage, "data\\stg4\\a.stg4"); }},
      {"FreeStage with CR LF names the same file", "FreeStage=data\\stg4\\a.stg4\r\nExit\r\n", 1,
       [](const SYSTEMINI& i) { EXPECT_EQ(i.FreeStage, "data\\stg4\\a.stg4"); }},
      {"one-character FreeStage is ignored", "FreeStage=a\nExit\n", 1,
       [](const SYSTEMINI& i) { EXPECT_EQ(i.FreeStage, "keep"); }},
      {"two-character FreeStage is taken", "FreeStage=ab\nExit\n", 1,
       [](const SYSTEMINI& i) { EXPECT_EQ(i.FreeStage, "ab"); }},
      // A stage path is held whole: 260 bytes and more (a 255-byte name in "data\stg4\") up to
      // what the reader's buffer holds whole; a value the buffer cut would name another file.
      {"FreeStage of 260 bytes is taken", "FreeStage=" + std::string(260, 'f') + "\nExit\n", 1,
       [](const SYSTEMINI& i) { EXPECT_EQ(i.FreeStage, std::string(260, 'f')); }},
      {"FreeStage that fills the buffer is taken", "FreeStage=" + std::string(SYSTEMINI_BUFFER - 1, 'f') + "\nExit\n", 1,
       [](const SYSTEMINI& i) { EXPECT_EQ(i.FreeStage, std::string(SYSTEMINI_BUFFER - 1, 'f')); }},
      {"FreeStage one byte longer than the buffer is ignored", "FreeStage=" + std::string(SYSTEMINI_BUFFER, 'f') + "\nBpp=8\nExit\n", 1,
       [](const SYSTEMINI& i) {
         // SYSTEMINI_BUFFER bytes of value leave no room in the buffer, so the whole value is
         // dropped rather than cut, and the next line is still read.
         EXPECT_EQ(i.FreeStage, "keep");
         EXPECT_EQ(i.Bpp, 8);
       }},
      {"a value longer than the buffer is cut, the file goes on", longValue, 1,
       [](const SYSTEMINI& i) {
         EXPECT_EQ(i.FreeStage, "keep");
         EXPECT_EQ(i.Bpp, 16);
       }},
      {"a key longer than the buffer is cut, the file goes on", longKey, 1,
       [](const SYSTEMINI& i) { EXPECT_EQ(i.Bpp, 16); }},
      {"10000 entries end with success", tenThousand, 1, [](const SYSTEMINI&) {}},
      {"9999 entries and the end of the file fail", oneShort, 0, [](const SYSTEMINI&) {}},
      {"the entry after the 10000th is not read", tenThousand + "Bpp=16\n", 1,
       [](const SYSTEMINI& i) { EXPECT_EQ(i.Bpp, 0); }},
  };
  TempDir dir;
  const cSafeVector<IniKeyEntry> keys = KeyTable();
  // Each case rewrites the same file, and the struct starts fresh from the table's defaults.
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / "System.ini";
    ASSERT_TRUE(appfixture::WriteText(path, c.text));
    SYSTEMINI ini{};
    SetSystemIniDefaults(&ini, keys);
    // Sentinels: Bpp 0 and FreeStage "keep" are what a check sees when the file set nothing. An
    // empty FreeStage default could not be told apart from an empty value read from the file.
    ini.Bpp = 0;
    ini.FreeStage = "keep";
    // The return value and the fields are checked separately, because a failed read keeps the
    // values it read before it failed.
    EXPECT_EQ(ReadSystemIni(path.c_str(), &ini, keys), c.result);
    c.check(ini);
  }
}

TEST(SystemIni, MissingFileFails) {
  TempDir dir;
  SYSTEMINI ini{};
  // A file that cannot be opened returns 0, the same result as a file that ends without Exit.
  EXPECT_EQ(ReadSystemIni((dir / "none.ini").c_str(), &ini, KeyTable()), 0);
}

}  // namespace
