// The file dialogs: flags, hook and buffer split, the palette around the dialog, and the
// chooser driven by keys and typed names over a folder made by the test.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/shell_link.h"
#include "platform/beep.h"
#include "platform/disk_name.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "support/bytes.h"
#include "support/dialog_driver.h"
#include "support/temp_dir.h"
#include "ui/file_dialog.h"
#include "ui/keyboard_hook.h"
#include "ui/windows_version.h"

namespace {

TEST(FileDialogFlags, OpenMultiAndSave) {
  EXPECT_EQ(OPEN_FILE_FLAGS, 0xA100Cu);
  EXPECT_EQ(OPEN_FILES_FLAGS, 0xA120Cu);
  EXPECT_EQ(SAVE_FILE_FLAGS, 0xA120Eu);
}

TEST(FileDialogFlags, HookOnlyInFullScreenWithAContextOnVersion6) {
  for (int bits = 0; bits < 8; ++bits) {
    const bool context = bits & 1, full = bits & 2, v6 = bits & 4;
    EXPECT_EQ(UseFileDialogHook(context, full, v6), bits == 7) << bits;
  }
  // This system counts as 6.2.
  EXPECT_TRUE(IsWindowsAtLeast(6, 0));
  EXPECT_TRUE(IsWindowsAtLeast(6, 2));
  EXPECT_FALSE(IsWindowsAtLeast(6, 3));
  EXPECT_FALSE(IsWindowsAtLeast(7, 0));
  EXPECT_TRUE(IsWindowsAtLeast(5, 1));
}

TEST(FileDialogFlags, MultiSelectBufferSplit) {
  {
    const char buf[] = "\\a\\b\\x.rpl4_790\0\0";
    std::vector<std::string> out;
    SplitMultiSelectBuffer(buf, sizeof buf, out);
    EXPECT_EQ(out, (std::vector<std::string>{"\\a\\b\\x.rpl4_790"}));
  }
  {
    const char buf[] = "\\a\\b\0x.rpl4_790\0y.rpl4_790\0\0";
    std::vector<std::string> out{"kept"};
    SplitMultiSelectBuffer(buf, sizeof buf, out);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "\\a\\b\\x.rpl4_790", "\\a\\b\\y.rpl4_790"}));
  }
  {
    const char buf[] = "\0\0";
    std::vector<std::string> out;
    SplitMultiSelectBuffer(buf, sizeof buf, out);
    EXPECT_TRUE(out.empty());
  }
}

std::vector<int>* g_paletteCalls = nullptr;

class FileDialogTest : public ::testing::Test {
 protected:
  FileDialogTest() : chdir_(env_.dir().path()) {
    env_.dir().MakeDir("data/stg4/sub");
    env_.dir().MakeDir("user_data/rpl4");
    for (const char* f : {"data/stg4/a.stg4_001", "data/stg4/b.rpl4_790", "data/stg4/c.txt", "data/stg4/D.STG4_002",
                          "data/stg4/\xED\x95\x9C.stg4_001", "data/stg4/sub/z.stg4_001", "user_data/rpl4/old.rpl4_790"}) {
      std::ofstream(env_.dir() / f) << "x";
    }
  }
  ~FileDialogTest() override {
    cHook::UnhookAll();
    g_lpfnFileDialogPalette = nullptr;
    g_paletteCalls = nullptr;
    SetMessageBoxHook(nullptr);
  }

  static std::vector<std::string> Rows(HWND dlg) {
    HWND list = GetDlgItem(dlg, FILE_DIALOG_LIST);
    std::vector<std::string> rows;
    for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char buf[MAX_PATH];
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
      const bool grey = (static_cast<uint32_t>(SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) &
                         0x80000000u) != 0;
      rows.push_back(std::string(grey ? "grey " : "") + buf);
    }
    return rows;
  }
  static std::string Text(HWND dlg, int id) {
    char buf[MAX_PATH];
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
  }

  CoreTestEnv env_;
  ScopedChdir chdir_;
};

TEST_F(FileDialogTest, StageDialogListsStageAndReplayFilesAndReturnsTheProgramPath) {
  std::vector<std::string> rows;
  std::string folder;
  DialogDriver driver([&](DialogDriver& d, HWND dlg) {
    rows = Rows(dlg);
    folder = Text(dlg, FILE_DIALOG_FOLDER);
    d.Key(SDL_SCANCODE_DOWN);
    d.Key(SDL_SCANCODE_DOWN);
    d.Key(SDL_SCANCODE_RETURN);
  });
  std::string path = "stale";
  EXPECT_EQ(SelectStageFile(nullptr, path, 0), 1);
  EXPECT_EQ(path, "data\\stg4\\a.stg4_001");
  EXPECT_EQ(folder, "data\\stg4");
  // Folders first, then the files that match without regard to case. A name with a character
  // that code page 932 has no code for ("\uD55C") is listed with its escape, which shows as that
  // character.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows, (std::vector<std::string>{"[..]", "[sub]", "a.stg4_001", "b.rpl4_790", "D.STG4_002",
                                            "\xFF\xAD\xB5\xBC.stg4_001"}));
  EXPECT_EQ(SjisToUtf8(rows[5]), "\xED\x95\x9C.stg4_001");
}

TEST_F(FileDialogTest, JapaneseNameChosenByDoubleClickComesBackInShiftJis) {
  std::ofstream(env_.dir() / "data/stg4/\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9.stg4_001") << "x";
  std::vector<std::string> rows;
  DialogDriver driver([&](DialogDriver&, HWND dlg) {
    rows = Rows(dlg);
    RECT r{};
    GetDlgItemRectForTest(dlg, FILE_DIALOG_LIST, &r);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = DialogSdlIdForTest(dlg);
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 2;
    e.button.x = (r.left + r.right) / 2;
    e.button.y = r.top + 2 + 5 * 16 + 8;  // the sixth row
    SDL_PushEvent(&e);
  });
  std::string path;
  EXPECT_EQ(SelectStageFile(nullptr, path, 0), 1);
  ASSERT_EQ(rows.size(), 7u);
  // "ソ" ends in the byte of a backslash: the path keeps it whole.
  EXPECT_EQ(rows[5], "ソース.stg4_001");
  EXPECT_EQ(path, "data\\stg4\\ソース.stg4_001");
}

TEST_F(FileDialogTest, FoldersOpenAndANameWithoutCodesIsChosenAndOpens) {
  std::string path;
  {
    DialogDriver driver([&](DialogDriver& d, HWND) {
      d.Key(SDL_SCANCODE_DOWN);  // [sub]
      d.Key(SDL_SCANCODE_RETURN);
      d.Key(SDL_SCANCODE_DOWN);
      d.Key(SDL_SCANCODE_RETURN);
    });
    EXPECT_EQ(SelectStageFile(nullptr, path, 1), 1);
    EXPECT_EQ(path, "data\\stg4\\sub\\z.stg4_001");
  }
  // The Korean name, last in the list: its path opens that file.
  DialogDriver driver([&](DialogDriver& d, HWND) {
    d.Key(SDL_SCANCODE_END);
    d.Key(SDL_SCANCODE_RETURN);
  });
  EXPECT_EQ(SelectStageFile(nullptr, path, 1), 1);
  EXPECT_EQ(path.rfind("data\\stg4\\", 0), 0u) << path;
  EXPECT_EQ(ResolvePath(path), "data/stg4/\xED\x95\x9C.stg4_001");
  FILE* fp = FileOpen(path.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(std::fgetc(fp), 'x');
  std::fclose(fp);
}

// A raw Shift-JIS file and its UTF-8 twin ("表.stg4_001" both ways, as an archive made on Windows
// unpacks beside a copy): two rows, not two copies of one name; each row opens its own file.
TEST_F(FileDialogTest, TwinNamesAreTwoRowsThatOpenEachItsOwnFile) {
  std::ofstream(env_.dir() / "data/stg4/\x95\x5C.stg4_001") << "raw";
  std::ofstream(env_.dir() / "data/stg4/\xE8\xA1\xA8.stg4_001") << "utf8";
  // The raw name's bytes 0x95 and 0x5C, each the escape of its byte unit.
  const std::string bytes = "\xFF\xAD\xD2\xB5\xFF\xAD\xD1\xBC.stg4_001";
  struct Case {
    int down;  // rows below "[..]": [sub], a, b, D, then the raw name, the UTF-8 one (in the order of the disk's bytes)
    const char* opened;
  };
  for (const Case& c : {Case{5, "raw"}, Case{6, "utf8"}}) {
    SCOPED_TRACE(c.opened);
    std::vector<std::string> rows;
    DialogDriver driver([&](DialogDriver& d, HWND dlg) {
      rows = Rows(dlg);
      for (int i = 0; i < c.down; ++i) d.Key(SDL_SCANCODE_DOWN);
      d.Key(SDL_SCANCODE_RETURN);
    });
    std::string path;
    ASSERT_EQ(SelectStageFile(nullptr, path, 0), 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"[..]", "[sub]", "a.stg4_001", "b.rpl4_790", "D.STG4_002", bytes,
                                              "\x95\x5C.stg4_001", "\xFF\xAD\xB5\xBC.stg4_001"}));
    // A person reads the raw one as bytes that are no characters, not as a second "表".
    EXPECT_EQ(SjisToUtf8(rows[5]), "\xEF\xBF\xBD\xEF\xBF\xBD.stg4_001");
    FILE* fp = FileOpen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr) << path;
    char buf[8] = {};
    EXPECT_EQ(std::string(buf, std::fread(buf, 1, sizeof buf, fp)), c.opened) << path;
    std::fclose(fp);
  }
}

TEST_F(FileDialogTest, CancelReturnsZeroAndThePaletteComesBack) {
  std::vector<int> calls;
  g_paletteCalls = &calls;
  g_lpfnFileDialogPalette = [](int restore) { g_paletteCalls->push_back(restore); };
  DialogDriver driver([](DialogDriver& d, HWND) { d.Key(SDL_SCANCODE_ESCAPE); });
  std::string path = "stale";
  EXPECT_EQ(SelectStageFile(nullptr, path, 0), 0);
  EXPECT_EQ(path, "");
  EXPECT_EQ(calls, (std::vector<int>{0, 1}));
}

TEST_F(FileDialogTest, OpenRefusesAMissingFile) {
  int boxes = 0;
  SetMessageBoxHook([&](const char*, const char*, UINT) {
    ++boxes;
    return IDOK;
  });
  DialogDriver driver([](DialogDriver& d, HWND) {
    d.Key(SDL_SCANCODE_TAB);  // to the name field
    d.Text("nothing.stg4_001");
    d.Key(SDL_SCANCODE_RETURN);
    d.Key(SDL_SCANCODE_ESCAPE);
  });
  std::string path;
  EXPECT_EQ(SelectStageFile(nullptr, path, 0), 0);
  EXPECT_EQ(boxes, 1);
}

// A FIFO or a device under a name is neither opened nor written: the dialog says it is not a
// file and stays open.
TEST_F(FileDialogTest, ANameThatIsNotAFileIsRefusedWithItsReason) {
  ASSERT_EQ(mkfifo((env_.dir() / "data/stg4/f.stg4_001").c_str(), 0666), 0);
  std::filesystem::create_symlink("/dev/zero", env_.dir() / "data/stg4/z.stg4_001");
  ASSERT_EQ(mkfifo((env_.dir() / "user_data/rpl4/p.rpl4_790").c_str(), 0666), 0);
  std::vector<std::string> texts;
  SetMessageBoxHook([&](const char* text, const char*, UINT) {
    texts.push_back(text);
    return IDYES;
  });
  {
    DialogDriver driver([](DialogDriver& d, HWND) {
      d.Key(SDL_SCANCODE_TAB);  // to the name field
      d.Text("f.stg4_001");
      d.Key(SDL_SCANCODE_RETURN);
      d.Key(SDL_SCANCODE_ESCAPE);
    });
    std::string path;
    EXPECT_EQ(SelectStageFile(nullptr, path, 0), 0);
  }
  {
    DialogDriver driver([](DialogDriver& d, HWND) {
      d.Key(SDL_SCANCODE_TAB);
      d.Text("z.stg4_001");
      d.Key(SDL_SCANCODE_RETURN);
      d.Key(SDL_SCANCODE_ESCAPE);
    });
    std::string path;
    EXPECT_EQ(SelectStageFile(nullptr, path, 0), 0);
  }
  {
    DialogDriver driver([](DialogDriver& d, HWND) {
      d.Text("p");
      d.Key(SDL_SCANCODE_RETURN);
      d.Key(SDL_SCANCODE_ESCAPE);
    });
    const std::string filter = MakeFileFilter("ReplayFile ( *.rpl4_790 )", "*.rpl4_790");
    char path[64] = "";
    EXPECT_EQ(SaveFileDialog(nullptr, path, sizeof path, "user_data\\rpl4\\", "Save", filter.c_str(), "rpl4_790", 0), 0);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"f.stg4_001\nファイルではありません。\nThis is not a file.",
                                             "z.stg4_001\nファイルではありません。\nThis is not a file.",
                                             "p.rpl4_790\nファイルではありません。\nThis is not a file."}));
}

// A file whose path passes the 260-byte buffers (a 255-byte name in a folder of the stage folder)
// is chosen from the list and given back whole.
TEST_F(FileDialogTest, APathOver260BytesIsGivenBackWhole) {
  const std::string folder = std::string(100, 'd');
  const std::string name = std::string(246, 'n') + ".stg4_001";
  env_.dir().MakeDir("data/stg4/" + folder);
  std::ofstream(env_.dir() / ("data/stg4/" + folder + "/" + name)) << "x";
  DialogDriver driver([](DialogDriver& d, HWND) {
    d.Key(SDL_SCANCODE_DOWN);  // the folder, before "[sub]"
    d.Key(SDL_SCANCODE_RETURN);
    d.Key(SDL_SCANCODE_DOWN);  // the file, below "[..]"
    d.Key(SDL_SCANCODE_RETURN);
  });
  std::string path;
  EXPECT_EQ(SelectStageFile(nullptr, path, 0), 1);
  EXPECT_EQ(path, "data\\stg4\\" + folder + "\\" + name);
  EXPECT_GT(path.size(), 360u);
}

TEST_F(FileDialogTest, SaveProposesAppendsTheExtensionAndAsksBeforeOverwriting) {
  std::vector<std::string> asked;
  std::vector<int> answers{IDNO, IDYES};
  SetMessageBoxHook([&](const char* text, const char*, UINT type) {
    asked.push_back(text);
    EXPECT_EQ(type & MB_TYPEMASK, MB_YESNO);
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  });
  std::string proposed;
  DialogDriver driver([&](DialogDriver& d, HWND dlg) {
    proposed = Text(dlg, FILE_DIALOG_NAME);
    d.Text("old");  // replaces the selected proposal
    d.Key(SDL_SCANCODE_RETURN);  // asked: no
    d.Key(SDL_SCANCODE_RETURN);  // asked: yes
  });
  const std::string filter = MakeFileFilter("ReplayFile ( *.rpl4_790 )", "*.rpl4_790");
  char path[MAX_PATH] = "Stage_00.rpl4_790";
  EXPECT_EQ(SaveFileDialog(nullptr, path, sizeof path, "user_data\\rpl4\\", "Save", filter.c_str(), "rpl4_790", 1), 1);
  EXPECT_EQ(proposed, "Stage_00.rpl4_790");
  EXPECT_STREQ(path, "user_data\\rpl4\\old.rpl4_790");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[0].find("old.rpl4_790"), std::string::npos);
}

TEST_F(FileDialogTest, SaveOfANewBareNameAsksNothing) {
  int boxes = 0;
  SetMessageBoxHook([&](const char*, const char*, UINT) {
    ++boxes;
    return IDYES;
  });
  DialogDriver driver([](DialogDriver& d, HWND) {
    d.Text("fresh");
    d.Key(SDL_SCANCODE_RETURN);
  });
  const std::string filter = MakeFileFilter("ReplayFile ( *.rpl4_790 )", "*.rpl4_790");
  char path[MAX_PATH] = "whatever";
  EXPECT_EQ(SaveFileDialog(nullptr, path, sizeof path, "user_data\\rpl4\\", "Save", filter.c_str(), "rpl4_790", 0), 1);
  EXPECT_STREQ(path, "user_data\\rpl4\\fresh.rpl4_790");
  EXPECT_EQ(boxes, 0);
}

// "rép" typed as the name of a replay: the é, which code page 932 has no code for, is kept (no
// refusal, no beep), and the path names the file as typed: written through it, the file on the
// disk is "rép.rpl4_790" in UTF-8.
TEST_F(FileDialogTest, SaveKeepsATypedCharacterWithoutACodeAndTheFileHasTheNameAsTyped) {
  int beeps = 0;
  SetMessageBeepHook([&](UINT) { ++beeps; });
  DialogDriver driver([](DialogDriver& d, HWND) {
    d.Text("r");
    d.Text("\xC3\xA9");
    d.Text("p");
    d.Key(SDL_SCANCODE_RETURN);
  });
  const std::string filter = MakeFileFilter("ReplayFile ( *.rpl4_790 )", "*.rpl4_790");
  char path[MAX_PATH] = "Stage_00.rpl4_790";
  EXPECT_EQ(SaveFileDialog(nullptr, path, sizeof path, "user_data\\rpl4\\", "Save", filter.c_str(), "rpl4_790", 1), 1);
  SetMessageBeepHook(nullptr);
  EXPECT_EQ(beeps, 0);
  const std::string folder = "user_data\\rpl4\\";
  const std::string chosen = path;
  ASSERT_EQ(chosen.rfind(folder, 0), 0u) << chosen;
  const std::string name = chosen.substr(folder.size());
  EXPECT_EQ(SjisNameToDisk(name), "r\xC3\xA9p.rpl4_790");
  EXPECT_EQ(name, DiskNameToSjis("r\xC3\xA9p.rpl4_790"));
  FILE* fp = FileOpen(path, "wb");
  ASSERT_NE(fp, nullptr);
  std::fputc('x', fp);
  std::fclose(fp);
  EXPECT_EQ(ReadFileBytes(env_.dir() / "user_data/rpl4/r\xC3\xA9p.rpl4_790"), "x");
}

// A space typed into the name as the keyboard gives it (the key pressed, the input method's
// text, the key released) is part of the name.
TEST_F(FileDialogTest, SaveKeepsATypedSpaceInTheName) {
  DialogDriver driver([](DialogDriver& d, HWND dlg) {
    d.Text("my");
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = DialogSdlIdForTest(dlg);
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_SPACE;
    key.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = key.key.windowID;
    text.text.text[0] = ' ';
    SDL_PushEvent(&text);
    key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    SDL_PushEvent(&key);
    d.Text("run");
    d.Key(SDL_SCANCODE_RETURN);
  });
  const std::string filter = MakeFileFilter("ReplayFile ( *.rpl4_790 )", "*.rpl4_790");
  char path[MAX_PATH] = "Stage_00.rpl4_790";
  EXPECT_EQ(SaveFileDialog(nullptr, path, sizeof path, "user_data\\rpl4\\", "Save", filter.c_str(), "rpl4_790", 1), 1);
  EXPECT_STREQ(path, "user_data\\rpl4\\my run.rpl4_790");
}

TEST_F(FileDialogTest, PathOutsideTheWorkingFolderIsAbsolute) {
  ScopedChdir inner((env_.dir() / "user_data").c_str());
  DialogDriver driver([](DialogDriver& d, HWND) {
    d.Key(SDL_SCANCODE_DOWN);
    d.Key(SDL_SCANCODE_DOWN);
    d.Key(SDL_SCANCODE_RETURN);
  });
  std::string folder = env_.dir() / "data/stg4";
  std::string sjisFolder;
  for (char c : folder) sjisFolder += c == '/' ? '\\' : c;
  const std::string filter = MakeFileFilter("StageFile", "*.stg4_*");
  char path[MAX_PATH];
  EXPECT_EQ(OpenFileDialog(nullptr, path, MAX_PATH, sjisFolder.c_str(), "Open", filter.c_str(), nullptr, 0, nullptr), 1);
  EXPECT_EQ(std::string(path), sjisFolder + "\\a.stg4_001");
}

}  // namespace
