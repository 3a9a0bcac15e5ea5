// The one mapping between names on the disk and the system's Shift-JIS names: UTF-8 names, raw
// Shift-JIS names and other bytes, each back to the disk unchanged; the escapes of what code page
// 932 cannot write, byte for byte; what a person reads of them; names given on the command line;
// the same names on every thread and after any number of characters.
#include "platform/disk_name.h"
#include "u8_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sjis.h"

namespace {


// The pieces of a Shift-JIS name with each escape written as "#".
std::string Shape(const std::string& sjis) {
  std::string shape;
  for (size_t i = 0; i < sjis.size();) {
    char32_t unit;
    if (const size_t n = NameEscapeAt(sjis, i, &unit)) {
      shape += '#';
      i += n;
    } else {
      shape += sjis[i++];
    }
  }
  return shape;
}

// Whether no byte of the text is a lead byte of Shift-JIS, a backslash or a slash: nothing in it
// can be taken for a two-byte character or a separator.
bool NoLeadByteNorSeparator(const std::string& s) {
  for (unsigned char b : s)
    if (IsSjisLeadByte(b) || b == '\\' || b == '/') return false;
  return true;
}

TEST(DiskName, CharactersOfCodePage932TakeTheirCodes) {
  // Narrow literals are compiled to Shift-JIS.
  EXPECT_EQ(DiskNameToSjis(U8(u8"背景その1.bmp")), "背景その1.bmp");
  EXPECT_EQ(DiskNameToSjis(U8(u8"Привет")), "Привет");
  EXPECT_EQ(DiskNameToSjis(U8(u8"ｱｲ")), "\xB1\xB2");  // half-width katakana: one byte each
  EXPECT_EQ(SjisNameToDisk("背景その1.bmp"), U8(u8"背景その1.bmp"));
  EXPECT_EQ(SjisNameToDisk("Привет"), U8(u8"Привет"));
  // Codes that share a character (0x879A, NEC's, and 0x81E6 are both U+2235) write it alike.
  EXPECT_EQ(SjisNameToDisk("\x87\x9A"), U8(u8"∵"));
  EXPECT_EQ(SjisNameToDisk("\x81\xE6"), U8(u8"∵"));
  EXPECT_EQ(FoldedName("\x87\x9A"), FoldedName("\x81\xE6"));
}

// A character without a code of code page 932, and the backslash, are written as an escape: 0xFF
// and three digits 0xA0 + six bits for a unit below 0x40000, 0xFE and four digits above. The
// bytes are worked out by hand from the code points.
TEST(DiskName, ACharacterWithoutACodeIsWrittenAsItsEscape) {
  struct Case {
    const char* what;
    std::string disk;
    std::string escape;
  };
  const Case cases[] = {
      {"é U+00E9: 0, 3, 41", U8(u8"é"), "\xFF\xA0\xA3\xC9"},
      {"É U+00C9: 0, 3, 9", U8(u8"É"), "\xFF\xA0\xA3\xA9"},
      {"yen sign U+00A5 (0x5C is the backslash)", U8(u8"¥"), "\xFF\xA0\xA2\xC5"},
      {"overline U+203E (0x7E is the tilde): 2, 0, 62", U8(u8"‾"), "\xFF\xA2\xA0\xDE"},
      {"a C1 control U+0085", U8(u8"\u0085"), "\xFF\xA0\xA2\xA5"},
      {"backslash 0x5C: 0, 1, 28", "\\", "\xFF\xA0\xA1\xBC"},
      {"Chinese outside JIS U+8FD9: 8, 63, 25", U8(u8"这"), "\xFF\xA8\xDF\xB9"},
      {"Korean U+D55C: 13, 21, 28", U8(u8"한"), "\xFF\xAD\xB5\xBC"},
      {"the first character after the private-use ones U+E758: 14, 29, 24", U8(u8"\uE758"), "\xFF\xAE\xBD\xB8"},
      {"emoji U+1F3AE: 31, 14, 46", U8(u8"🎮"), "\xFF\xBF\xAE\xCE"},
      {"the last unit of three digits U+3FFFD", U8(u8"\U0003FFFD"), "\xFF\xDF\xDF\xDD"},
      {"the first of four U+40000 (unassigned, still a character)", U8(u8"\U00040000"), "\xFE\xA1\xA0\xA0\xA0"},
      {"private use of plane 15 U+F0000: 3, 48, 0, 0", U8(u8"\U000F0000"), "\xFE\xA3\xD0\xA0\xA0"},
      {"the last character U+10FFFF", U8(u8"\U0010FFFF"), "\xFE\xA4\xAF\xDF\xDF"},
  };
  std::set<std::string> escapes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "x" + c.disk + ".stg4";
    const std::string sjis = DiskNameToSjis(name);
    EXPECT_EQ(sjis, "x" + c.escape + ".stg4");
    EXPECT_TRUE(NoLeadByteNorSeparator(c.escape));
    char32_t unit = 0;
    EXPECT_EQ(NameEscapeAt(sjis, 1, &unit), c.escape.size());
    EXPECT_EQ(SjisNameToDisk(sjis), name);
    EXPECT_EQ(SjisToUtf8(sjis), name) << "a person reads the character itself";
    escapes.insert(c.escape);
  }
  EXPECT_EQ(escapes.size(), std::size(cases));
}

TEST(DiskName, EscapesFoldWithoutRegardToCaseAsOtherCharacters) {
  struct Case {
    const char8_t* a;
    const char8_t* b;
    bool same;
  };
  const Case cases[] = {
      {u8"CAFÉ.txt", u8"café.TXT", true},  {u8"café", u8"cafü", false},       {u8"ŁÓDŹ", u8"łódź", true},
      {u8"ŞİŞ", u8"şiş", false},  // the dotted capital I has no small letter of its own here
      {u8"Ÿ", u8"ÿ", true},              {u8"ΆΈΉΊΌΎΏ", u8"άέήίόύώ", true}, {u8"ĲŊŒ", u8"ĳŋœ", true},
      {u8"Ё", u8"ё", true},              {u8"Ђ", u8"ђ", true},            {u8"ß", u8"ss", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.a));
    EXPECT_EQ(FoldedName(DiskNameToSjis(U8(c.a))) == FoldedName(DiskNameToSjis(U8(c.b))), c.same);
  }
}

// A backslash in a name on the disk is part of the name, never a separator of the system's.
TEST(DiskName, ABackslashInANameIsAnEscape) {
  const std::string sjis = DiskNameToSjis("a\\b");
  EXPECT_EQ(sjis, "a\xFF\xA0\xA1\xBC" "b");
  EXPECT_EQ(SjisNameToDisk(sjis), "a\\b");
  EXPECT_EQ(SjisToUtf8(sjis), "a\\b");
  // In a raw Shift-JIS name too, as a character of its own; not as the trail byte of "表".
  EXPECT_EQ(DiskNameToSjis("\x95\x5C\\\x83"), "\x95\x5C\xFF\xA0\xA1\xBC\xFF\xAD\xD2\xA3");
  EXPECT_EQ(SjisNameToRawDisk(DiskNameToSjis("\x95\x5C\\\x83")), "\x95\x5C\\\x83");
  // A path of the disk keeps its '/'.
  EXPECT_EQ(DiskPathToSjis(U8(u8"/tmp/ステージ")), "/tmp/ステージ");
}

// A name that is not UTF-8 is taken as raw Shift-JIS, as an archive made on Windows unpacks it:
// its characters keep their bytes, and its raw form gives them back.
TEST(DiskName, RawShiftJisNamesKeepTheirBytes) {
  const std::string raw = "\x83\x58\x83\x65\x81\x5B\x83\x57.stg4_000";  // "ステージ"
  EXPECT_EQ(DiskNameToSjis(raw), raw);
  EXPECT_EQ(SjisNameToRawDisk(raw), raw);
  EXPECT_EQ(SjisNameToDisk(raw), U8(u8"ステージ.stg4_000"));
  // "表" ends in the byte of a backslash: still one character; the lead byte 0x81 alone is the
  // byte unit 0xDC81: 13, 50, 1.
  EXPECT_EQ(DiskNameToSjis("\x95\x5C\x81"), "\x95\x5C\xFF\xAD\xD2\xA1");
  // A user-defined code keeps its bytes, and is its private-use character in UTF-8.
  EXPECT_EQ(DiskNameToSjis("u\xF0\x40.stg4_000"), "u\xF0\x40.stg4_000");
  EXPECT_EQ(SjisNameToDisk("u\xF0\x40.stg4_000"), U8(u8"u\uE000.stg4_000"));
}

// A user-defined code is always its own private-use character, as Windows maps the area, in both
// directions, however many other characters were met before.
TEST(DiskName, AUserDefinedCodeIsAlwaysItsPrivateUseCharacter) {
  for (char32_t c = 0x4E00; c < 0x4E00 + 3000; ++c) {
    std::string name;
    AppendUtf8(name, c - 0x4E00 + 0xAC00);
    DiskNameToSjis(name);
  }
  struct Case {
    const char* sjis;
    const char8_t* character;
  };
  const Case cases[] = {{"\xF0\x40", u8"\uE000"}, {"\xF0\x41", u8"\uE001"}, {"\xF0\xFC", u8"\uE0BB"},
                        {"\xF1\x40", u8"\uE0BC"}, {"\xF9\xFC", u8"\uE757"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.character));
    EXPECT_EQ(SjisToUtf8(c.sjis), U8(c.character));
    EXPECT_EQ(SjisNameToDisk(c.sjis), U8(c.character));
    EXPECT_EQ(SjisNameToRawDisk(c.sjis), c.sjis);
    EXPECT_EQ(DiskNameToSjis(U8(c.character)), c.sjis);
    EXPECT_EQ(DiskNameToSjis(c.sjis), c.sjis) << "raw";
  }
}

// Bytes that start no character of code page 932 (0x80, 0xA0, 0xFD-0xFF, a lead byte alone or
// before a byte that cannot follow it) are escapes of their byte units; the name goes back to the
// disk whole, and a person reads U+FFFD for each.
TEST(DiskName, BytesOutsideCodePage932AreEscapesAndGoBackUnchanged) {
  struct Case {
    std::string disk;
    std::string program;  // the name with each escape written as "#"
  };
  const Case cases[] = {
      {"ab\x81.stg4_000", "ab#.stg4_000"}, {"\x80", "#"},    {"\xA0", "#"},          {"\xFD\xFE\xFF", "###"},
      {"x\x81", "x#"},                     {"\x81 ", "# "},  {"\x83\x58\xFF", "\x83\x58#"},
      {"\xC3", "\xC3"},  // 0xC3 alone: a half-width katakana
      {"\x85\x40", "#@"},  // a pair of no character: the lead byte alone, then '@'
      // Bytes that look like an escape are bytes of their own in a name of the disk.
      {"\xFF\xA0\xA3\xC9", "##\xA3\xC9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shape(c.disk));
    const std::string sjis = DiskNameToSjis(c.disk);
    EXPECT_EQ(Shape(sjis), c.program);
    EXPECT_EQ(SjisNameToRawDisk(sjis), c.disk);
    // Read by a person: the bytes that are no character show as U+FFFD.
    const std::string shown = SjisToUtf8(sjis);
    size_t replaced = 0;
    for (size_t at = shown.find("\xEF\xBF\xBD"); at != std::string::npos; at = shown.find("\xEF\xBF\xBD", at + 3)) ++replaced;
    EXPECT_EQ(replaced, static_cast<size_t>(std::count(c.program.begin(), c.program.end(), '#')));
  }
  // A stored name with such a byte goes to the disk with the byte, and is the same name as the
  // one listed.
  EXPECT_EQ(SjisNameToDisk("ab\x81.stg4"), "ab\x81.stg4");
  EXPECT_EQ(FoldedName("AB\x81.STG4_000"), FoldedName(DiskNameToSjis("ab\x81.stg4_000")));
}

// Only a whole, canonical escape of a unit that is escaped is one; any other 0xFE or 0xFF is a
// byte of its own, in a stored name and before a person.
TEST(DiskName, OnlyACanonicalEscapeIsOne) {
  struct Case {
    const char* what;
    std::string text;
    size_t length;  // of the escape at the start; 0 none
  };
  const Case cases[] = {
      {"é", "\xFF\xA0\xA3\xC9", 4},
      {"a digit short", "\xFF\xA0\xA3", 0},
      {"a digit out of range", "\xFF\xA0\xA3\xE0", 0},
      {"a digit below", "\xFF\xA0\x9F\xC9", 0},
      {"unit 0", "\xFF\xA0\xA0\xA0", 0},
      {"'A', which is its own byte", "\xFF\xA0\xA1\xA1", 0},
      {"'も' U+3082, which has a code", "\xFF\xA3\xA2\xA2", 0},
      {"U+E000, which has a user-defined code", "\xFF\xAE\xA0\xA0", 0},
      {"U+E757, the last such", "\xFF\xAE\xBD\xB7", 0},
      {"U+E758, the first after", "\xFF\xAE\xBD\xB8", 4},
      {"é in four digits", "\xFE\xA0\xA0\xA3\xC9", 0},
      {"U+3FFFF in four digits", "\xFE\xA0\xDF\xDF\xDF", 0},
      {"a surrogate that is no byte unit, U+D800", "\xFF\xAD\xC0\xA0", 0},
      {"U+D000, a Hangul syllable", "\xFF\xAD\xA0\xA0", 4},
      {"the byte unit of 0x3F, which no two-byte character holds", "\xFF\xAD\xD0\xBF", 0},
      {"the byte unit of 0x40", "\xFF\xAD\xD1\xA0", 4},
      {"the byte unit of 0xFF", "\xFF\xAD\xD3\xDF", 4},
      {"above U+10FFFF", "\xFE\xA4\xD0\xA0\xA0", 0},
      {"0xFE followed by three digits", "\xFE\xA0\xA3\xC9", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char32_t unit = 0;
    EXPECT_EQ(NameEscapeAt(c.text, 0, &unit), c.length);
    // A stored name of these bytes goes to the disk in its bytes (its raw form), when they are
    // no escape.
    if (!c.length) {
      EXPECT_EQ(SjisNameToRawDisk("s" + c.text), "s" + c.text);
    }
  }
}

// Every kind of name, back to the disk unchanged: a UTF-8 name in its disk form, any other in its
// raw form (the two the resolver tries).
TEST(DiskName, EveryNameGoesBackToTheDiskUnchanged) {
  struct Case {
    std::string name;
    bool utf8;
  };
  const Case cases[] = {
      {"plain.txt", true},           {U8(u8"Jeux vidéo ü"), true},    {U8(u8"Привет 🎮"), true},
      {U8(u8"背景その1.bmp"), true}, {U8(u8"¥100~‾"), true},          {U8(u8"\uE000\uE757\uE758"), true},
      {"a\\b\\\\", true},            {U8(u8"ａｂ∵ⅰ"), true},          {"\xE9\x80\x99", true},
      {U8(u8"\U0010FFFF\U00040000"), true},
      {"\x83\x58\x83\x65\x81", false}, {"\xF0\x40\x81\x40", false},   {"\xFF\xFE", false},
      {"\x95\x5C\\", false},           {"\xFF\xA0\xA3\xC9\x81", false}, {"\xF9\xFC\xFA\x40", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sjis = DiskNameToSjis(c.name);
    EXPECT_EQ(c.utf8 ? SjisNameToDisk(sjis) : SjisNameToRawDisk(sjis), c.name);
    // The name of the bytes gives them back in the form the resolver tries first.
    EXPECT_EQ(SjisNameToDisk(DiskNameToSjisBytes(c.name)), c.name);
  }
}

// The name of a raw name's bytes: ASCII kept, every byte of another character an escape, so it
// differs from the plain name and no byte of it starts a two-byte character.
TEST(DiskName, TheNameOfTheBytesNamesExactlyThem) {
  EXPECT_EQ(DiskNameToSjisBytes("\x95\x5C.txt"), "\xFF\xAD\xD2\xB5\xFF\xAD\xD1\xBC.txt");
  EXPECT_EQ(DiskNameToSjisBytes("a\\b"), "a\xFF\xA0\xA1\xBC" "b");
  const std::string bytes = DiskNameToSjisBytes("\x83\x58\xF0\x40\x81");
  EXPECT_EQ(Shape(bytes), "#####");
  EXPECT_TRUE(NoLeadByteNorSeparator(bytes));
  EXPECT_EQ(SjisToUtf8(bytes), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(DiskName, WhatAPersonReadsIsValidUtf8) {
  EXPECT_EQ(SjisToUtf8("a\x81"), "a\xEF\xBF\xBD");  // a lead byte at the end
  EXPECT_EQ(SjisToUtf8("\x81 b"), "\xEF\xBF\xBD b");
  EXPECT_EQ(SjisToUtf8("\x80\xA0\xFD"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(SjisToUtf8("\x85\x40"), "\xEF\xBF\xBD@");  // a pair of no character
  // No escape: 0xFF and 0xA0, no characters, then the half-width "｣".
  EXPECT_EQ(SjisToUtf8("\xFF\xA0\xA3"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBD\xA3");
  EXPECT_EQ(DiskNameToUtf8("/tmp/\xFF/\x83\x58"), U8(u8"/tmp/\uFFFD/ス"));
  EXPECT_EQ(DiskNameToUtf8(U8(u8"/tmp/Jeux vidéo ü/Привет 🎮")), U8(u8"/tmp/Jeux vidéo ü/Привет 🎮"));
}

// A path from the command line: valid UTF-8 splits at '/' and '\'; any other is Shift-JIS, read
// character by character, so the trail byte 0x5C of "表" or "ソ" is no separator.
TEST(DiskName, ArgumentsSplitAtSeparatorsThatAreCharactersOfTheirOwn) {
  struct Case {
    const char* what;
    std::string arg;
    std::string program;
  };
  const Case cases[] = {
      {"UTF-8", U8(u8"data\\stg4/表.stg4_000"), "data\\stg4/\x95\x5C.stg4_000"},
      {"UTF-8 with a character without a code", U8(u8"data/é.stg4"), "data/\xFF\xA0\xA3\xC9.stg4"},
      {"Shift-JIS: 表 ends in 0x5C", "data\\stg4\\\x95\x5C.stg4_000", "data\\stg4\\\x95\x5C.stg4_000"},
      {"Shift-JIS: ソ at the end of a folder", "\x83\x5C\\a/b", "\x83\x5C\\a/b"},
      {"Shift-JIS: 0x815C is a character", "a\x81\\b", "a\x81\\b"},
      {"Shift-JIS: 0x855C is none: a byte, then a separator", "a\x85\\b", "a\xFF\xAD\xD2\xA5\\b"},
      {"Shift-JIS: a lead byte before '/' is a byte", "a\x81/b", "a\xFF\xAD\xD2\xA1/b"},
      {"Shift-JIS: a user-defined code", "bmp\\\xF0\x40.bmp", "bmp\\\xF0\x40.bmp"},
      {"Shift-JIS: a separator at each end", "/\x95\x5C/", "/\x95\x5C/"},
      {"UTF-8: 表 first", U8(u8"表.stg4"), "\x95\x5C.stg4"},
      {"Shift-JIS: 表 first", "\x95\x5C.stg4", "\x95\x5C.stg4"},
      {"Shift-JIS: 表 first, then a folder", "\x95\x5C\\a.stg4", "\x95\x5C\\a.stg4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ArgumentPathToSjis(c.arg), c.program);
  }
}

// Threads map names at once: each gets what one thread alone gets, and distinct names stay
// distinct.
TEST(DiskName, EveryThreadGetsTheSameNames) {
  constexpr int kThreads = 8, kEach = 300;
  auto nameOf = [](int t, int i) {
    std::string name;
    AppendUtf8(name, 0xAC00 + static_cast<char32_t>(i * kThreads + t));  // Hangul syllables
    AppendUtf8(name, 0x1F300 + static_cast<char32_t>(i));                // met by every thread
    return name;
  };
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &got, &nameOf] {
      for (int i = 0; i < kEach; ++i) got[static_cast<size_t>(t)].push_back(DiskNameToSjis(nameOf(t, i)));
    });
  }
  for (std::thread& th : threads) th.join();
  std::set<std::string> distinct;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i) {
      const std::string& sjis = got[static_cast<size_t>(t)][static_cast<size_t>(i)];
      ASSERT_EQ(sjis, DiskNameToSjis(nameOf(t, i)));
      ASSERT_EQ(SjisNameToDisk(sjis), nameOf(t, i));
      distinct.insert(sjis);
    }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kEach));
}

// Far more characters without a code than the user-defined area holds: every name still goes
// back whole, and the names met after them too: raw names with the lead bytes of the area,
// names with a backslash, every byte that starts no character.
TEST(DiskName, AfterFiveThousandCharactersEveryNameStillGoesBackWhole) {
  constexpr int kNames = 5000;
  std::vector<std::string> names, sjis;
  for (int i = 0; i < kNames; ++i) {
    std::string name;
    AppendUtf8(name, 0x20000 + static_cast<char32_t>(i));  // CJK extension B: none has a code
    names.push_back(name);
    sjis.push_back(DiskNameToSjis(name));
  }
  EXPECT_EQ(std::set<std::string>(sjis.begin(), sjis.end()).size(), static_cast<size_t>(kNames));
  for (int i = 0; i < kNames; ++i) ASSERT_EQ(SjisNameToDisk(sjis[static_cast<size_t>(i)]), names[static_cast<size_t>(i)]);

  std::vector<std::string> raw = {"u\xF0\x40.stg4_000", "\xF9\xFC", "\xF5\x80\xF0\x7E"};
  for (int b = 0x80; b <= 0xFF; ++b) raw.push_back("s" + std::string(1, static_cast<char>(b)) + ".dat");
  for (const std::string& name : raw) {
    SCOPED_TRACE(name);
    const std::string s = DiskNameToSjis(name);
    EXPECT_EQ(SjisNameToRawDisk(s), name);
    EXPECT_EQ(s.find('\0'), std::string::npos);
  }
  const std::string backslash = DiskNameToSjis("a\\b.stg4_000");
  EXPECT_EQ(backslash.find('\0'), std::string::npos);
  EXPECT_EQ(backslash.find('\\'), std::string::npos);
  EXPECT_EQ(SjisNameToDisk(backslash), "a\\b.stg4_000");
  // And a person still reads each character.
  EXPECT_EQ(SjisToUtf8(DiskNameToSjis(U8(u8"é🎮"))), U8(u8"é🎮"));
}

}  // namespace
