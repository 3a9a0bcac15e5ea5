#include "core/save_record.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/disk_name.h"
#include "platform/file.h"
#include "support/bytes.h"
#include "support/non_file.h"
#include "support/temp_dir.h"

namespace {

// A sub-record held through shared ownership, as commands hold theirs.
class cSub : public cSaveRecord {
 public:
  int32_t m_nValue = 0;
  cSub() { Clear(); }
  void RegisterFields(int) override { AddField(&m_nValue); }
};

// A record with fields of every size, an array, a field that exists from version 790 on,
// two strings, a list and an optional sub-record.
class cTestRec : public cSaveRecord {
 public:
  int32_t m_nA = 0;
  int16_t m_sB = 0;
  uint8_t m_byC = 0;
  double m_dD = 0;
  int32_t m_anArr[3] = {};
  int32_t m_nNew = 0;  // from 790
  std::string m_strName;
  std::string m_strText;
  cSafeVector<int32_t> m_vList;  // not a registered field
  boost::shared_ptr<cSub> m_pSub;

  cTestRec() {
    Register(DATA_VERSION);
    Clear();
  }
  cTestRec(const cTestRec& o) : cSaveRecord(o) { *this = o; }
  cTestRec& operator=(const cTestRec& o) {
    cSaveRecord::operator=(o);
    m_nA = o.m_nA, m_sB = o.m_sB, m_byC = o.m_byC, m_dD = o.m_dD;
    std::copy(o.m_anArr, o.m_anArr + 3, m_anArr);
    m_nNew = o.m_nNew;
    m_strName = o.m_strName;
    m_strText = o.m_strText;
    m_vList = o.m_vList;
    m_pSub.reset(o.m_pSub ? new cSub(*o.m_pSub) : nullptr);
    return *this;
  }

  void RegisterFields(int version) override {
    AddField(&m_nA);
    AddField(&m_sB);
    AddField(&m_byC);
    AddField(&m_dD);
    AddField(m_anArr, 3);
    if (version >= 790) AddField(&m_nNew);
    AddStringField(&m_strName);
    AddStringField(&m_strText);
  }
  void Load(cRecordReader& in) override {
    cSaveRecord::Load(in);
    uint32_t n;
    if (in.ReadCount(n, 4)) {
      m_vList.resize(n);
      for (uint32_t i = 0; i < n; ++i) in.ReadValue(m_vList[i]);
    }
    uint32_t present = 0;
    if (in.ReadValue(present)) {
      m_pSub.reset(present ? new cSub : nullptr);
      if (m_pSub) m_pSub->Load(in);
    }
  }
  void Save(FILE* fp) override {
    cSaveRecord::Save(fp);
    WriteRecordValue(fp, static_cast<uint32_t>(m_vList.size()));
    for (int32_t v : m_vList) WriteRecordValue(fp, v);
    WriteRecordValue(fp, static_cast<uint32_t>(m_pSub ? 1 : 0));
    if (m_pSub) m_pSub->Save(fp);
  }
};

// A record without strings.
class cPlain : public cSaveRecord {
 public:
  int32_t m_n = 0;
  cPlain() { Clear(); }
  void RegisterFields(int) override { AddField(&m_n); }
};

// The fields of cTestRec at a version, as bytes.
ByteWriter TestFields(int version, int32_t a, int16_t b, uint8_t c, double d, int32_t arr0, int32_t fresh) {
  ByteWriter w;
  w.I32(version >= 790 ? 6 : 5).I32(a).I16(b).U8(c).F64(d).I32(arr0).I32(0).I32(0);
  if (version >= 790) w.I32(fresh);
  return w;
}

class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    g_bStripCR = 0;
  }
  void TearDown() override { g_bStripCR = 0; }
  std::string Path(const char* name) { return env.dir() / name; }
  CoreTestEnv env{true};
};

TEST_F(RecordFileTest, SaveWritesTheGoldenLayout) {
  cTestRec r;
  r.m_nA = 0x01020304;
  r.m_sB = -2;
  r.m_byC = 0xAB;
  r.m_dD = 1.5;
  r.m_anArr[0] = 7;
  r.m_nNew = 9;
  r.m_strName = "";
  r.m_strText = "abc";
  r.m_vList = {5, 6};
  r.m_pSub.reset(new cSub);
  r.m_pSub->m_nValue = 42;
  ASSERT_EQ(r.SaveFile(Path("r.dat").c_str()), 1);

  ByteWriter w;
  w.I32(790);
  w.Bytes(TestFields(790, 0x01020304, -2, 0xAB, 1.5, 7, 9).str());
  w.I32(2).Bytes(std::string("\x01\x00\x00\x00", 4)).Bytes(std::string("\x04\x00\x00\x00" "abc\x00", 8));
  w.U32(2).I32(5).I32(6);
  w.U32(1).I32(1).I32(42).I32(0);
  EXPECT_EQ(Hex(ReadFileBytes(Path("r.dat"))), Hex(w.str()));
  // No temporary file is left beside it.
  EXPECT_EQ(ReadFileBytes(Path("r.dat.tmp")), "");
}

TEST_F(RecordFileTest, ARecordWithoutStringsWritesStringCountZero) {
  cPlain p;
  p.m_n = 3;
  ASSERT_EQ(p.SaveFile(Path("p.dat").c_str()), 1);
  EXPECT_EQ(Hex(ReadFileBytes(Path("p.dat"))), Hex(ByteWriter().I32(790).I32(1).I32(3).I32(0).str()));
}

TEST_F(RecordFileTest, LoadReadsTheGoldenLayoutBack) {
  ByteWriter w;
  w.I32(790).Bytes(TestFields(790, 11, 12, 13, -0.25, 14, 15).str());
  w.I32(2).Str("").Str("Ｊ");
  w.U32(1).I32(-4).U32(0);
  WriteFileBytes(Path("r.dat"), w.str());
  cTestRec r;
  r.m_pSub.reset(new cSub);
  ASSERT_EQ(r.LoadFile(Path("r.dat").c_str()), 1);
  EXPECT_EQ(r.m_nA, 11);
  EXPECT_EQ(r.m_sB, 12);
  EXPECT_EQ(r.m_byC, 13);
  EXPECT_EQ(r.m_dD, -0.25);
  EXPECT_EQ(r.m_anArr[0], 14);
  EXPECT_EQ(r.m_nNew, 15);
  EXPECT_EQ(r.m_strText, "Ｊ");
  EXPECT_EQ(r.m_vList, (cSafeVector<int32_t>{-4}));
  EXPECT_FALSE(r.m_pSub);
}

TEST_F(RecordFileTest, OlderVersionLeavesNewerFieldsAndEndsRegisteredForTheProgram) {
  ByteWriter w;
  w.I32(789).Bytes(TestFields(789, 1, 2, 3, 4, 5, 0).str()).I32(0).U32(0).U32(0);
  WriteFileBytes(Path("old.dat"), w.str());
  cTestRec r;
  r.m_nNew = 77;
  ASSERT_EQ(r.LoadFile(Path("old.dat").c_str()), 1);
  EXPECT_EQ(r.m_nA, 1);
  EXPECT_EQ(r.m_nNew, 77);
  EXPECT_EQ(r.GetFieldCount(), 6);
  cTestRec fresh;
  ASSERT_EQ(fresh.LoadFile(Path("old.dat").c_str()), 1);
  EXPECT_EQ(fresh.m_nNew, 0);
}

TEST_F(RecordFileTest, VersionsAboveTheProgramAreRefused) {
  struct Case {
    int32_t version;
    int loaded;
    int tooNew;
  } cases[] = {{790, 1, 0}, {791, 0, 1}, {-1, 0, 1}, {0, 1, 0}};
  for (const Case& c : cases) {
    WriteFileBytes(Path("v.dat"), ByteWriter().I32(c.version).I32(1).I32(5).I32(0).str());
    cPlain p;
    EXPECT_EQ(p.LoadFile(Path("v.dat").c_str()), c.loaded) << c.version;
    EXPECT_EQ(p.m_n, c.loaded ? 5 : 0) << c.version;
    cRecordReader in;
    EXPECT_EQ(in.OpenRecordFileRead(Path("v.dat").c_str()), c.loaded == 1) << c.version;
    EXPECT_EQ(in.TooNew(), c.tooNew == 1) << c.version;
    EXPECT_EQ(in.Version(), c.version);
    // A file refused holds nothing for the reader.
    EXPECT_EQ(in.Left(), c.loaded ? 12u : 0u) << c.version;
  }
}

TEST_F(RecordFileTest, FilesShorterThanTheirVersionAreRefusedLikeUnreadableOnes) {
  for (int len = 0; len < 4; ++len) {
    WriteFileBytes(Path("s.dat"), std::string(len, '\x01'));
    cRecordReader in;
    EXPECT_FALSE(in.OpenRecordFileRead(Path("s.dat").c_str())) << len;
    EXPECT_EQ(in.OpenResult(), cRecordReader::eOpen::TOO_SHORT) << len;
    EXPECT_FALSE(in.TooNew());
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(RecordFileProblem(Path("s.dat").c_str()), "damaged or cut short");
  }
  cRecordReader in;
  EXPECT_FALSE(in.OpenRecordFileRead(Path("missing.dat").c_str()));
  EXPECT_EQ(in.OpenResult(), cRecordReader::eOpen::CANNOT_OPEN);
  EXPECT_FALSE(in.TooNew());
}

TEST_F(RecordFileTest, NullOrEmptyPathUsesTheFileNamedErr) {
  ScopedChdir cd(env.dir().path());
  cPlain p;
  EXPECT_EQ(p.LoadFile(nullptr), 0);
  WriteFileBytes(env.dir() / "err", ByteWriter().I32(790).I32(1).I32(8).I32(0).str());
  EXPECT_EQ(p.LoadFile(""), 1);
  EXPECT_EQ(p.m_n, 8);
  EXPECT_EQ(p.LoadFile(nullptr), 1);
}

TEST_F(RecordFileTest, StripCRRemovesCarriageReturns) {
  ByteWriter w;
  w.I32(790).Bytes(TestFields(790, 0, 0, 0, 0, 0, 0).str());
  w.I32(2).Str("a\r\nb").Str("\r").U32(0).U32(0);
  WriteFileBytes(Path("cr.dat"), w.str());
  cTestRec r;
  ASSERT_EQ(r.LoadFile(Path("cr.dat").c_str()), 1);
  EXPECT_EQ(r.m_strName, "a\r\nb");
  g_bStripCR = 1;
  ASSERT_EQ(r.LoadFile(Path("cr.dat").c_str()), 1);
  EXPECT_EQ(r.m_strName, "a\nb");
  EXPECT_EQ(r.m_strText, "");
}

TEST_F(RecordFileTest, StringLengthsTheFormatNeverHolds) {
  ByteWriter w;
  w.I32(790).Bytes(TestFields(790, 0, 0, 0, 0, 0, 0).str());
  // Length 0 and a negative length read as the empty text; a text without its zero is taken
  // whole; a text with an inner zero is cut there.
  w.I32(2).I32(0).I32(3).Bytes("xyz");
  w.U32(0).U32(0);
  WriteFileBytes(Path("s.dat"), w.str());
  cTestRec r;
  r.m_strName = "old";
  ASSERT_EQ(r.LoadFile(Path("s.dat").c_str()), 1);
  EXPECT_EQ(r.m_strName, "");
  EXPECT_EQ(r.m_strText, "xyz");

  ByteWriter w2;
  w2.I32(790).Bytes(TestFields(790, 0, 0, 0, 0, 0, 0).str());
  w2.I32(2).I32(-5).I32(5).Bytes(std::string("ab\0cd", 5)).U32(0).U32(0);
  WriteFileBytes(Path("s2.dat"), w2.str());
  ASSERT_EQ(r.LoadFile(Path("s2.dat").c_str()), 1);
  EXPECT_EQ(r.m_strName, "");
  EXPECT_EQ(r.m_strText, "ab");
}

TEST_F(RecordFileTest, TruncatedFilesReadAsFarAsTheyGoAndNeverPastTheirEnd) {
  cTestRec src;
  src.m_nA = 1;
  src.m_nNew = 2;
  src.m_strName = "name";
  src.m_strText = "text";
  src.m_vList = {1, 2, 3};
  src.m_pSub.reset(new cSub);
  src.m_pSub->m_nValue = 4;
  ASSERT_EQ(src.SaveFile(Path("full.dat").c_str()), 1);
  std::string full = ReadFileBytes(Path("full.dat"));
  for (size_t len = 4; len < full.size(); ++len) {
    WriteFileBytes(Path("cut.dat"), full.substr(0, len));
    cTestRec r;
    r.m_strText = "before";
    EXPECT_EQ(r.LoadFile(Path("cut.dat").c_str()), 0) << len;
    EXPECT_EQ(r.GetFieldCount(), 6) << len;
    // A field is read whole or not at all.
    EXPECT_TRUE(r.m_nA == 0 || r.m_nA == 1) << len;
    EXPECT_TRUE(r.m_strText == "before" || r.m_strText == "text") << len;
  }
  cTestRec whole;
  EXPECT_EQ(whole.LoadFile(Path("full.dat").c_str()), 1);
  EXPECT_EQ(whole.m_pSub->m_nValue, 4);
}

// A text of 5 MB stored as the last bytes of the file: a length that the bytes after it hold
// exactly takes them, one byte longer takes nothing and fails the load, the text kept.
TEST_F(RecordFileTest, ATextIsTakenOnlyWhenTheFileHoldsAllOfIt) {
  const std::string text = std::string(size_t{5} << 20, 't') + "end";
  for (int32_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    ByteWriter w;
    w.I32(790).Bytes(TestFields(790, 0, 0, 0, 0, 0, 0).str()).I32(1).I32(static_cast<int32_t>(text.size()) + extra);
    w.Bytes(text);
    WriteFileBytes(Path("text.dat"), w.str());
    cTestRec r;
    r.m_strName = "kept";
    // The list and the sub-record after the text are missing either way.
    EXPECT_EQ(r.LoadFile(Path("text.dat").c_str()), 0);
    EXPECT_EQ(r.m_strName, extra == 0 ? text : "kept");
  }
}

TEST_F(RecordFileTest, HostileCountsAreRefused) {
  // A list count larger than the file could hold, and a string length of 2 GB.
  ByteWriter big;
  big.I32(790).Bytes(TestFields(790, 1, 0, 0, 0, 0, 0).str()).I32(0).U32(0x7FFFFFFF).U32(0);
  WriteFileBytes(Path("count.dat"), big.str());
  cTestRec r;
  EXPECT_EQ(r.LoadFile(Path("count.dat").c_str()), 0);
  EXPECT_EQ(r.m_nA, 1);
  EXPECT_TRUE(r.m_vList.empty());

  ByteWriter longText;
  longText.I32(790).Bytes(TestFields(790, 0, 0, 0, 0, 0, 0).str()).I32(1).I32(0x7FFFFFFF).Bytes("abc");
  WriteFileBytes(Path("len.dat"), longText.str());
  r.m_strName = "kept";
  EXPECT_EQ(r.LoadFile(Path("len.dat").c_str()), 0);
  EXPECT_EQ(r.m_strName, "kept");

  // A negative field count reads no fields.
  WriteFileBytes(Path("neg.dat"), ByteWriter().I32(790).I32(-1).I32(0).str());
  cPlain p;
  p.m_n = 3;
  EXPECT_EQ(p.LoadFile(Path("neg.dat").c_str()), 1);
  EXPECT_EQ(p.m_n, 3);
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

// A cTestRec whose own part, after the registered members, is a list that the memory cannot hold
// when its count passes kHeld (std::bad_alloc, as a refused allocation throws it), or that meets
// another error (a thread asked to stop unwinds by an exception of its own).
class cGreedy : public cTestRec {
 public:
  static constexpr uint32_t kHeld = 1000;
  bool m_bOtherError = false;
  void Load(cRecordReader& in) override {
    cSaveRecord::Load(in);
    uint32_t n = 0;
    if (!in.ReadValue(n)) return;
    if (n > kHeld) {
      if (m_bOtherError) throw std::runtime_error("stopped");
      throw std::bad_alloc();
    }
    m_vList.assign(n, 7);
  }
};

// Asked why, a load that fails gives its reader's reason. Memory that runs out while the record is
// read is one: 0 and "out of memory", the members read so far kept whole and the record described
// for the program's version again (an older file's read does not leave it at the file's), so that
// it copies and writes as any record; not asked, the std::bad_alloc reaches the caller as it did.
// Any other error passes either way.
TEST_F(RecordFileTest, ALoadAskedWhyGivesItsReadersReasonAndTellsMemoryThatRanOut) {
  std::filesystem::create_directory(Path("folder.dat"));
  WriteFileBytes(Path("new.dat"), ByteWriter().I32(791).I32(0).I32(0).str());
  WriteFileBytes(Path("cut.dat"), ByteWriter().I32(790).I32(6).I32(1).str());
  WriteFileBytes(Path("whole.dat"), ByteWriter().I32(790).I32(1).I32(5).I32(0).str());
  const struct {
    const char* file;
    int loaded;
    const char* why;
  } cases[] = {
      {"missing.dat", 0, "No such file or directory"},
      {"folder.dat", 0, "not a file"},
      {"new.dat", 0, "made by a newer version of the program"},
      {"cut.dat", 0, "damaged or cut short"},
      {"whole.dat", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    cPlain p;
    std::string problem;
    EXPECT_EQ(p.LoadFile(Path(c.file).c_str(), &problem), c.loaded);
    EXPECT_EQ(problem, c.why);
  }

  // An older file (without the field of 790), its fields and strings whole, then a list too long.
  ByteWriter w;
  w.I32(789).Bytes(TestFields(789, 1, 2, 3, 4, 5, 0).str()).I32(2).I32(5).Bytes(std::string("name", 5));
  w.I32(5).Bytes(std::string("text", 5)).U32(cGreedy::kHeld + 1);
  WriteFileBytes(Path("greedy.dat"), w.str());
  cGreedy r;
  r.m_nNew = 9;
  r.m_vList = {3};
  std::string problem = "before";
  EXPECT_EQ(r.LoadFile(Path("greedy.dat").c_str(), &problem), 0);
  EXPECT_EQ(problem, "out of memory");
  EXPECT_EQ(r.m_nA, 1);
  EXPECT_EQ(r.m_anArr[0], 5);
  EXPECT_EQ(r.m_nNew, 9);
  EXPECT_EQ(r.m_strText, "text");
  EXPECT_EQ(r.m_vList, (cSafeVector<int32_t>{3}));
  EXPECT_EQ(r.GetFieldCount(), 6);
  cGreedy copy;
  copy.CopyFrom(r);
  EXPECT_EQ(copy.m_nNew, 9);
  ASSERT_EQ(r.SaveFile(Path("again.dat").c_str()), 1);
  cTestRec back;
  ASSERT_EQ(back.LoadFile(Path("again.dat").c_str()), 1);
  EXPECT_EQ(back.m_nNew, 9);
  EXPECT_EQ(back.m_strName, "name");

  EXPECT_THROW(r.LoadFile(Path("greedy.dat").c_str()), std::bad_alloc);
  EXPECT_EQ(r.GetFieldCount(), 6);
  r.m_bOtherError = true;
  EXPECT_THROW(r.LoadFile(Path("greedy.dat").c_str(), &problem), std::runtime_error);
}

// A list count is taken only when the bytes after it could hold that many elements of the
// smallest size: checked for every element size at the last count that fits and the next.
TEST_F(RecordFileTest, ListCountsAreCheckedAgainstTheBytesLeftForEveryElementSize) {
  struct Case {
    size_t elementSize;
    uint32_t count;
    bool taken;
  };
  // 24 bytes follow the count.
  const Case cases[] = {
      {1, 24, true},         {1, 25, false},        {1, 0xFFFFFFFF, false}, {2, 12, true}, {2, 13, false},
      {4, 6, true},          {4, 7, false},         {8, 3, true},           {8, 4, false}, {1, 0, true},
      {MIN_RECORD_BYTES, 3, true}, {MIN_RECORD_BYTES, 4, false}, {4, 0x40000000, false}, {4, 0x40000006, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " elements of " << c.elementSize);
    WriteFileBytes(Path("list.dat"), ByteWriter().I32(790).U32(c.count).Zeros(24).str());
    cRecordReader in;
    ASSERT_TRUE(in.OpenRecordFileRead(Path("list.dat").c_str()));
    uint32_t n = 77;
    EXPECT_EQ(in.ReadCount(n, c.elementSize), c.taken);
    EXPECT_EQ(in.Failed(), !c.taken);
    EXPECT_EQ(n, c.taken ? c.count : 77u);
    EXPECT_EQ(in.Left(), c.taken ? 24u : 0u);
  }
}

// Counts are checked against the whole file: 100,000 bytes after the count.
TEST_F(RecordFileTest, LargeListCountsAreCheckedAgainstTheWholeFile) {
  const struct {
    uint32_t count;
    bool taken;
  } cases[] = {{100000, true}, {100001, false}, {50000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    WriteFileBytes(Path("big.dat"), ByteWriter().I32(790).I32(7).U32(c.count).Zeros(100000).str());
    cRecordReader in;
    ASSERT_TRUE(in.OpenRecordFileRead(Path("big.dat").c_str()));
    int32_t first = 0;
    ASSERT_TRUE(in.ReadValue(first));
    EXPECT_EQ(first, 7);
    uint32_t n = 77;
    EXPECT_EQ(in.ReadCount(n, 1), c.taken);
    EXPECT_EQ(n, c.taken ? c.count : 77u);
    EXPECT_EQ(in.Failed(), !c.taken);
    EXPECT_EQ(in.Left(), c.taken ? 100000u : 0u);
  }
}

TEST_F(RecordFileTest, SurplusEntriesTakeTheFatalPathAndStopTheRecord) {
  // Two fields where the record has one, then two strings where it has none.
  WriteFileBytes(Path("f.dat"), ByteWriter().I32(790).I32(2).I32(5).I32(6).I32(0).str());
  cPlain p;
  EXPECT_EQ(p.LoadFile(Path("f.dat").c_str()), 0);
  EXPECT_EQ(p.m_n, 5);
  EXPECT_EQ(env.TakeCloseRequests(), 1);
  EXPECT_NE(env.ReportText().find("err V[1] ( 1 , "), std::string::npos);

  WriteFileBytes(Path("s.dat"), ByteWriter().I32(790).I32(1).I32(5).I32(1).Str("x").str());
  EXPECT_EQ(p.LoadFile(Path("s.dat").c_str()), 0);
  EXPECT_EQ(env.TakeCloseRequests(), 1);

  // A file that ends inside its fields is cut short, not one with surplus entries: the field it
  // ends in keeps its value and nothing is reported.
  WriteFileBytes(Path("cut.dat"), ByteWriter().I32(790).I32(2).I16(6).str());
  p.m_n = 3;
  EXPECT_EQ(p.LoadFile(Path("cut.dat").c_str()), 0);
  EXPECT_EQ(p.m_n, 3);
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

TEST_F(RecordFileTest, CopiesAreIndependent) {
  cTestRec a;
  a.m_nA = 1;
  a.m_strName = "a";
  a.m_vList = {1};
  a.m_pSub.reset(new cSub);
  a.m_pSub->m_nValue = 10;
  cTestRec b(a);
  cTestRec c;
  c = a;
  b.m_nA = 2;
  b.m_strName = "b";
  b.m_vList[0] = 2;
  b.m_pSub->m_nValue = 20;
  c.m_pSub->m_nValue = 30;
  EXPECT_EQ(a.m_nA, 1);
  EXPECT_EQ(a.m_strName, "a");
  EXPECT_EQ(a.m_vList[0], 1);
  EXPECT_EQ(a.m_pSub->m_nValue, 10);
  // A copy saves its own members, not the source's.
  ASSERT_EQ(b.SaveFile(Path("b.dat").c_str()), 1);
  cTestRec d;
  ASSERT_EQ(d.LoadFile(Path("b.dat").c_str()), 1);
  EXPECT_EQ(d.m_nA, 2);
  EXPECT_EQ(d.m_pSub->m_nValue, 20);
  // Copies survive the reallocation of a vector that holds them.
  cSafeVector<cTestRec> v(1, a);
  for (int i = 0; i < 20; ++i) v.push_back(a);
  v[0].m_nA = 99;
  FILE* tmp = std::tmpfile();
  v[0].Save(tmp);
  std::fclose(tmp);
  EXPECT_EQ(v[1].m_nA, 1);
  EXPECT_EQ(v[0].GetFieldCount(), 6);
}

TEST_F(RecordFileTest, CopyFromTakesRegisteredMembersOnlyAndClearZeroesThem) {
  cTestRec a;
  a.m_nA = 5;
  a.m_anArr[2] = 6;
  a.m_strText = "t";
  a.m_vList = {1, 2};
  cTestRec b;
  b.CopyFrom(a);
  EXPECT_EQ(b.m_nA, 5);
  EXPECT_EQ(b.m_anArr[2], 6);
  EXPECT_EQ(b.m_strText, "t");
  EXPECT_TRUE(b.m_vList.empty());
  b.CopyFrom(b);  // onto itself
  EXPECT_EQ(b.m_nA, 5);
  a.Clear();
  EXPECT_EQ(a.m_nA, 0);
  EXPECT_EQ(a.m_anArr[2], 0);
  EXPECT_EQ(a.m_strText, "");
  EXPECT_EQ(a.m_vList.size(), 2u);
  EXPECT_EQ(a.GetFieldBytes(), 4 + 2 + 1 + 8 + 12 + 4);
}

// The names in a folder, sorted, without the logs of the test environment.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name != "Report_Game.txt" && name != "EC_Game.txt") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(RecordFileTest, AFailedWriteLeavesTheOldFile) {
  cPlain p;
  p.m_n = 1;
  ASSERT_EQ(p.SaveFile(Path("keep.dat").c_str()), 1);
  std::string old = ReadFileBytes(Path("keep.dat"));
  // The file's place is taken by a folder: the new file cannot be put there.
  env.dir().MakeDir("dir.dat");
  EXPECT_EQ(p.SaveFile(Path("dir.dat").c_str()), 0);
  // A folder that does not exist.
  EXPECT_EQ(p.SaveFile(Path("none/x.dat").c_str()), 0);
  // A write cut short.
  SetRecordWriteLimitForTests(6);
  p.m_n = 2;
  EXPECT_EQ(p.SaveFile(Path("keep.dat").c_str()), 0);
  SetRecordWriteLimitForTests(-1);
  EXPECT_EQ(ReadFileBytes(Path("keep.dat")), old);
  // No temporary is left behind.
  const std::vector<std::string> left = Listing(env.dir().path());
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.find(".tmp") != std::string::npos; }), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Path("dir.dat")));
}

// Whatever stands at the names a temporary is made under (a link to another file, a link to
// nowhere, a file left by a crash), the save goes into the record file itself and nothing else
// is written or removed.
TEST_F(RecordFileTest, AStaleTemporaryNameIsNeverWrittenThrough) {
  namespace fs = std::filesystem;
  cPlain p;
  p.m_n = 3;
  const std::string bytes = ByteWriter().I32(790).I32(1).I32(3).I32(0).str();
  WriteFileBytes(Path("victim.dat"), "precious");
  fs::create_symlink(Path("victim.dat"), Path(".record-0.tmp"));
  fs::create_symlink(Path("made.dat"), Path(".record-1.tmp"));
  WriteFileBytes(Path(".record-2.tmp"), "left over by a crash");
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(p.SaveFile(Path("save.dat").c_str()), 1) << round;
    EXPECT_EQ(Hex(ReadFileBytes(Path("save.dat"))), Hex(bytes)) << round;
    EXPECT_FALSE(fs::is_symlink(Path("save.dat")));
    EXPECT_EQ(ReadFileBytes(Path("victim.dat")), "precious");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("made.dat"))));
    EXPECT_EQ(fs::read_symlink(Path(".record-0.tmp")), Path("victim.dat"));
    EXPECT_EQ(fs::read_symlink(Path(".record-1.tmp")), Path("made.dat"));
    EXPECT_EQ(ReadFileBytes(Path(".record-2.tmp")), "left over by a crash");
    EXPECT_EQ(Listing(env.dir().path()),
              (std::vector<std::string>{".record-0.tmp", ".record-1.tmp", ".record-2.tmp", "save.dat", "victim.dat"}));
  }
}

// A name taken by a FIFO, a device or a folder is neither read nor written: refused at once as
// "not a file", left as it is, a FIFO never opened, no temporary left behind.
TEST_F(RecordFileTest, NamesThatAreNotFilesAreRefusedAtOnceAndLeftAsTheyAre) {
  namespace fs = std::filesystem;
  for (NonFile kind : kNonFiles) {
    SCOPED_TRACE(NonFileName(kind));
    const std::string disk = Path("taken.dat");
    fs::remove_all(disk);
    ASSERT_TRUE(MakeNonFile(kind, disk));
    OpenWatch watch(disk);
    const std::string fifo = kind == NonFile::kFifo ? disk : std::string();
    const std::string name = DiskPathToSjis(disk);
    bool opened = true;
    std::string problem;
    int loaded = -1, saved = -1;
    ASSERT_TRUE(EndsWithin(1000, [&] {
      cRecordReader in;
      opened = in.OpenRecordFileRead(name.c_str());
      problem = RecordFileProblem(name.c_str());
      cPlain p;
      loaded = p.LoadFile(name.c_str());
      p.m_n = 5;
      saved = p.SaveFile(name.c_str());
    }, fifo));
    EXPECT_FALSE(opened);
    EXPECT_EQ(problem, "not a file");
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(saved, 0);
    if (kind == NonFile::kFifo) {
      ASSERT_TRUE(watch.Watching());
      EXPECT_FALSE(watch.Opened());
      EXPECT_TRUE(fs::is_fifo(disk));
    } else if (kind == NonFile::kDevice) {
      EXPECT_EQ(fs::read_symlink(disk), "/dev/zero");
    } else {
      EXPECT_TRUE(fs::is_directory(disk));
    }
    const std::vector<std::string> left = Listing(env.dir().path());
    EXPECT_EQ(left, std::vector<std::string>{"taken.dat"});
  }
}

// A file of any name the disk allows (up to 255 bytes) is written whole, its temporary name
// short, and read back, also where the path from the working folder passes 260 bytes; a name of
// 256 bytes cannot be made, and the write leaves nothing behind.
TEST_F(RecordFileTest, NamesUpTo255BytesInPathsOver260BytesAreWrittenAndReadBack) {
  namespace fs = std::filesystem;
  const std::string folders = std::string(200, 'f') + "/" + std::string(60, 'g');
  fs::create_directories(Path(folders.c_str()));
  ScopedChdir cd(env.dir().path());
  std::string emoji;  // four bytes each in UTF-8, outside code page 932
  for (int i = 0; i < 63; ++i) emoji += "\xF0\x9F\x8E\xAE";
  std::string kana;  // three bytes each in UTF-8
  for (int i = 0; i < 85; ++i) kana += "\xE3\x81\x82";
  const struct {
    const char* what;
    std::string disk;  // the name on the disk
  } names[] = {
      {"ASCII", std::string(251, 'n') + ".dat"},
      {"kana", kana},
      {"emoji", emoji + "abc"},
      {"ASCII in the working folder", std::string(255, 'w')},
  };
  int value = 100;
  for (const auto& n : names) {
    SCOPED_TRACE(n.what);
    ASSERT_EQ(n.disk.size(), 255u);
    const bool here = n.disk[0] == 'w';
    const std::string diskPath = here ? n.disk : folders + "/" + n.disk;
    const std::string name = DiskPathToSjis(diskPath);
    if (!here) {
      EXPECT_GT(name.size(), 260u);
    }
    cPlain p;
    p.m_n = ++value;
    ASSERT_EQ(p.SaveFile(name.c_str()), 1);
    EXPECT_TRUE(fs::is_regular_file(diskPath));
    cPlain q;
    ASSERT_EQ(q.LoadFile(name.c_str()), 1);
    EXPECT_EQ(q.m_n, value);
    // Written again over itself.
    p.m_n = ++value;
    ASSERT_EQ(p.SaveFile(name.c_str()), 1);
    ASSERT_EQ(q.LoadFile(name.c_str()), 1);
    EXPECT_EQ(q.m_n, value);
  }
  EXPECT_EQ(Listing(folders), (std::vector<std::string>{names[0].disk, names[1].disk, names[2].disk}));
  // One byte more is no name the disk holds.
  cPlain p;
  const std::string tooLong = DiskPathToSjis(folders + "/" + std::string(256, 'n'));
  EXPECT_EQ(p.SaveFile(tooLong.c_str()), 0);
  EXPECT_EQ(Listing(folders).size(), 3u);
}

// ---- The layouts the records of a kind share ----

// The place of a member as an offset from the record base.
int32_t At(const cSaveRecord& r, const void* member) {
  return static_cast<int32_t>(static_cast<const char*>(member) - reinterpret_cast<const char*>(&r));
}

// The body of a record saved on its own (its fields and strings), without the version.
std::string BodyOf(cSaveRecord& r) {
  FILE* fp = std::tmpfile();
  r.Save(fp);
  std::string bytes(static_cast<size_t>(std::ftell(fp)), '\0');
  std::rewind(fp);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), fp), bytes.size());
  std::fclose(fp);
  return bytes;
}

TEST_F(RecordFileTest, RecordsOfAKindShareOneLayoutOfTheirMembersPlaces) {
  // A record holds no description of its own beyond one pointer to its kind's.
  EXPECT_LE(sizeof(cSaveRecord), 2 * sizeof(void*));
  cTestRec a;
  auto b = std::make_unique<cTestRec>();
  const cRecordLayout& layout = a.GetLayout();
  EXPECT_EQ(&b->GetLayout(), &layout);
  EXPECT_EQ(layout.nVersion, 790);
  const struct {
    const void* member;
    int32_t count, size;
  } fields[] = {{&a.m_nA, 1, 4}, {&a.m_sB, 1, 2}, {&a.m_byC, 1, 1}, {&a.m_dD, 1, 8}, {a.m_anArr, 3, 4}, {&a.m_nNew, 1, 4}};
  ASSERT_EQ(layout.vField.size(), std::size(fields));
  for (size_t i = 0; i < std::size(fields); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layout.vField[i].nOffset, At(a, fields[i].member));
    EXPECT_EQ(layout.vField[i].nCount, fields[i].count);
    EXPECT_EQ(layout.vField[i].nSize, fields[i].size);
  }
  EXPECT_EQ(layout.vString, (std::vector<int32_t>{At(a, &a.m_strName), At(a, &a.m_strText)}));
  EXPECT_EQ(layout.nFieldBytes, 4 + 2 + 1 + 8 + 12 + 4);

  // Another version is another layout; the first stays as it was.
  b->Register(789);
  EXPECT_NE(&b->GetLayout(), &layout);
  EXPECT_EQ(b->GetFieldCount(), 5);
  EXPECT_EQ(a.GetFieldCount(), 6);
  EXPECT_TRUE(a.RegistersAsItsKind(790));
  EXPECT_TRUE(b->RegistersAsItsKind(789));

  // Records on the heap and on the stack, apart by any distance, write their own values.
  a.m_nA = 1, a.m_strText = "a";
  b->m_nA = 2, b->m_strText = "b";
  EXPECT_EQ(Hex(BodyOf(a)), Hex(TestFields(790, 1, 0, 0, 0, 0, 0).I32(2).Str("").Str("a").U32(0).U32(0).str()));
  EXPECT_EQ(Hex(BodyOf(*b)), Hex(TestFields(790, 2, 0, 0, 0, 0, 0).I32(2).Str("").Str("b").U32(0).U32(0).str()));
}

// Fields registered out of their order in memory, with members that are not registered between
// them (a half of an array among them): clearing and copying leave those alone.
class cGapRec : public cSaveRecord {
 public:
  uint8_t m_byA = 0;
  uint8_t m_byHidden = 0;
  int16_t m_sB = 0;
  int32_t m_nHidden = 0;
  int32_t m_anArr[2] = {};
  std::string m_strHidden;
  std::string m_strText;
  uint8_t m_byLast = 0;

  cGapRec() { Clear(); }
  void RegisterFields(int) override {
    AddField(&m_anArr[1]);
    AddField(&m_byA);
    AddField(&m_sB);
    AddField(&m_byLast);
    AddStringField(&m_strText);
  }
  void Fill(int base) {
    m_byA = static_cast<uint8_t>(base + 1), m_byHidden = static_cast<uint8_t>(base + 2);
    m_sB = static_cast<int16_t>(base + 3), m_nHidden = base + 4, m_anArr[0] = base + 5, m_anArr[1] = base + 6;
    m_strHidden = "hidden" + std::to_string(base), m_strText = "text" + std::to_string(base);
    m_byLast = static_cast<uint8_t>(base + 7);
  }
};

TEST_F(RecordFileTest, ClearAndCopiesTouchOnlyTheRegisteredMembers) {
  cGapRec a;
  a.Fill(10);
  cGapRec b;
  b.Fill(20);
  b.CopyFrom(a);
  EXPECT_EQ(b.m_byA, 11);
  EXPECT_EQ(b.m_byHidden, 22);
  EXPECT_EQ(b.m_sB, 13);
  EXPECT_EQ(b.m_nHidden, 24);
  EXPECT_EQ(b.m_anArr[0], 25);
  EXPECT_EQ(b.m_anArr[1], 16);
  EXPECT_EQ(b.m_strHidden, "hidden20");
  EXPECT_EQ(b.m_strText, "text10");
  EXPECT_EQ(b.m_byLast, 17);

  b.Clear();
  EXPECT_EQ(b.m_byA, 0);
  EXPECT_EQ(b.m_byHidden, 22);
  EXPECT_EQ(b.m_sB, 0);
  EXPECT_EQ(b.m_nHidden, 24);
  EXPECT_EQ(b.m_anArr[0], 25);
  EXPECT_EQ(b.m_anArr[1], 0);
  EXPECT_EQ(b.m_strHidden, "hidden20");
  EXPECT_EQ(b.m_strText, "");
  EXPECT_EQ(b.m_byLast, 0);

  // The file holds the fields in their registration order.
  const std::string body = ByteWriter().I32(4).I32(16).U8(11).I16(13).U8(17).I32(1).Str("text10").str();
  EXPECT_EQ(Hex(BodyOf(a)), Hex(body));
  WriteFileBytes(Path("gap.dat"), ByteWriter().I32(790).Bytes(body).str());
  ASSERT_EQ(b.LoadFile(Path("gap.dat").c_str()), 1);
  EXPECT_EQ(b.m_anArr[1], 16);
  EXPECT_EQ(b.m_byA, 11);
  EXPECT_EQ(b.m_sB, 13);
  EXPECT_EQ(b.m_byLast, 17);
  EXPECT_EQ(b.m_strText, "text10");
  EXPECT_EQ(b.m_nHidden, 24);
  EXPECT_EQ(b.m_anArr[0], 25);
}

// A kind whose base registers in its constructor, a kind derived from it that adds members
// without registering anything in a constructor of its own, and one that adds none.
class cBaseKind : public cSaveRecord {
 public:
  int32_t m_nBase = 0;
  std::string m_strName;
  cBaseKind() {
    Register(DATA_VERSION);
    Clear();
    m_nBase = 1;
  }
  void RegisterFields(int) override {
    AddField(&m_nBase);
    AddStringField(&m_strName);
  }
};

class cMoreKind : public cBaseKind {
 public:
  int16_t m_sMore = 7;
  std::string m_strMore = "more";
  void RegisterFields(int version) override {
    cBaseKind::RegisterFields(version);
    AddField(&m_sMore);
    AddStringField(&m_strMore);
  }
};

class cSameKind : public cBaseKind {};

TEST_F(RecordFileTest, AKindDerivedFromAnotherDescribesItsOwnMembers) {
  cMoreKind more;
  const std::string moreBody = ByteWriter().I32(2).I32(1).I16(7).I32(2).Str("").Str("more").str();
  EXPECT_EQ(Hex(BodyOf(more)), Hex(moreBody));
  EXPECT_EQ(more.GetFieldCount(), 2);
  cMoreKind copy(more);
  EXPECT_EQ(Hex(BodyOf(copy)), Hex(moreBody));
  cBaseKind base;
  EXPECT_EQ(Hex(BodyOf(base)), Hex(ByteWriter().I32(1).I32(1).I32(1).Str("").str()));

  // Between two kinds a copy takes the entries both have, in their order.
  base.m_nBase = 5, base.m_strName = "base";
  more.CopyFrom(base);
  EXPECT_EQ(Hex(BodyOf(more)), Hex(ByteWriter().I32(2).I32(5).I16(7).I32(2).Str("base").Str("more").str()));
  more.m_nBase = 6, more.m_strName = "more's";
  base.CopyFrom(more);
  EXPECT_EQ(base.m_nBase, 6);
  EXPECT_EQ(base.m_strName, "more's");
  // A record given the base part of another kind describes its own kind.
  cMoreKind sliced;
  static_cast<cBaseKind&>(sliced) = base;
  EXPECT_EQ(Hex(BodyOf(sliced)), Hex(ByteWriter().I32(2).I32(6).I16(7).I32(2).Str("more's").Str("more").str()));
  more.Clear();
  EXPECT_EQ(more.m_sMore, 0);
  EXPECT_EQ(more.m_strMore, "");
  EXPECT_EQ(more.m_nBase, 0);

  // A kind that adds nothing has a layout of its own with the same members.
  cSameKind same;
  same.Register(DATA_VERSION);
  base.Register(DATA_VERSION);
  EXPECT_NE(&same.GetLayout(), &base.GetLayout());
  ASSERT_EQ(same.GetFieldCount(), 1);
  EXPECT_EQ(same.GetLayout().vField[0].nOffset, base.GetLayout().vField[0].nOffset);
}

// Kinds no test has used before, made on several threads at once.
template <int N>
class cFreshKind : public cSaveRecord {
 public:
  int32_t m_anValue[N + 1] = {};
  std::string m_strName;
  cFreshKind() { Clear(); }
  void RegisterFields(int) override {
    for (int32_t& v : m_anValue) AddField(&v);
    AddStringField(&m_strName);
  }
};

template <int N>
std::string FreshKindBody(int32_t value) {
  ByteWriter w;
  w.I32(N + 1);
  for (int i = 0; i <= N; ++i) w.I32(value + i);
  w.I32(1).Str(std::to_string(value));
  return w.str();
}

template <int N>
bool MakeAndSave(int32_t value, const cRecordLayout** layout) {
  cFreshKind<N> r;
  for (int i = 0; i <= N; ++i) r.m_anValue[i] = value + i;
  r.m_strName = std::to_string(value);
  *layout = &r.GetLayout();
  return BodyOf(r) == FreshKindBody<N>(value);
}

TEST_F(RecordFileTest, LayoutsMadeOnSeveralThreadsAtOnceAreOneLayoutPerKind) {
  constexpr int kThreads = 4;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  const cRecordLayout* layouts[kThreads][4] = {};
  bool saved[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (!go) std::this_thread::yield();
      const int32_t v = 100 * (t + 1);
      saved[t] = MakeAndSave<0>(v, &layouts[t][0]) && MakeAndSave<1>(v, &layouts[t][1]) &&
                 MakeAndSave<2>(v, &layouts[t][2]) && MakeAndSave<3>(v, &layouts[t][3]);
    });
  }
  while (ready < kThreads) std::this_thread::yield();
  go = true;
  for (std::thread& t : threads) t.join();
  std::set<const cRecordLayout*> distinct;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(saved[t]) << t;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(layouts[t][k], layouts[0][k]) << t << " " << k;
      distinct.insert(layouts[t][k]);
    }
  }
  EXPECT_EQ(distinct.size(), 4u);
}

// Registrations a shared layout cannot describe: a field elsewhere than in the record, and a
// count taken from the record's values.
class cPointing : public cSaveRecord {
 public:
  int32_t* m_pTarget = nullptr;
  void RegisterFields(int) override { AddField(m_pTarget); }
};

class cCounted : public cSaveRecord {
 public:
  int32_t m_anValue[4] = {};
  int32_t m_nUsed = 2;
  void RegisterFields(int) override { AddField(m_anValue, m_nUsed); }
};

TEST_F(RecordFileTest, RegistrationsOutsideTheRecordOrByItsValuesAreFoundByTheCheck) {
  struct Holder {
    cPointing records[2];
    int32_t targets[2] = {};
  } holder;
  for (int i = 0; i < 2; ++i) holder.records[i].m_pTarget = &holder.targets[i];
  EXPECT_TRUE(holder.records[0].RegistersAsItsKind(790));
  EXPECT_FALSE(holder.records[1].RegistersAsItsKind(790));

  cCounted two, three;
  three.m_nUsed = 3;
  EXPECT_TRUE(two.RegistersAsItsKind(790));
  EXPECT_FALSE(three.RegistersAsItsKind(790));
  cCounted alsoTwo;
  EXPECT_TRUE(alsoTwo.RegistersAsItsKind(790));
}

#ifndef NDEBUG
// The debug builds check every use and stop at the first that differs. A test of its own, without
// the fixture's folder: the child of a death test runs the test again up to the statement and
// dies there, and would leave such a folder behind each time.
TEST(RecordLayoutCheck, AUseOfARecordThatRegistersOtherMembersStops) {
  g_nDataVersion = DATA_VERSION;
  struct Holder {
    cPointing records[2];
    int32_t targets[2] = {};
  } holder;
  for (int i = 0; i < 2; ++i) holder.records[i].m_pTarget = &holder.targets[i];
  cCounted two, three;
  three.m_nUsed = 3;
  // The kinds' layouts, made from records that register as their kind.
  ASSERT_TRUE(holder.records[0].RegistersAsItsKind(790));
  ASSERT_TRUE(two.RegistersAsItsKind(790));
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(three.Clear(), "RegisterFields names other members");
  EXPECT_DEATH(holder.records[1].Clear(), "RegisterFields names other members");
  GTEST_FLAG_SET(death_test_style, style);
  two.Clear();
  EXPECT_EQ(two.m_nUsed, 2);
}
#endif

}  // namespace
