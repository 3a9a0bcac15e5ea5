// A record file that gives fewer fields than the record's layout: the fields it gives are read,
// every other member keeps the value it had (a fresh record's defaults), and what follows the
// fields (the strings, the class's own extension) is read from the right place.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/save_record.h"
#include "support/bytes.h"
#include "support/temp_dir.h"

namespace {

// Six fields of every element size, registered in an order other than their order in memory,
// with a member between them that is not registered, two strings and a trailing value.
class cShortRec : public cSaveRecord {
 public:
  double m_dD = 0;
  int32_t m_nA = 0;
  int32_t m_nUnregistered = 0;
  uint8_t m_byC = 0;
  int16_t m_sB = 0;
  int32_t m_anArr[3] = {};
  int8_t m_cE = 0;
  std::string m_strName;
  std::string m_strText;
  int32_t m_nTrail = 0;

  cShortRec() {
    Register(DATA_VERSION);
    Clear();
    // The defaults a fresh record sets after clearing.
    m_nA = 101;
    m_sB = 102;
    m_byC = 103;
    m_dD = 104.5;
    m_anArr[0] = 105;
    m_anArr[1] = 106;
    m_anArr[2] = 107;
    m_cE = -8;
    m_nUnregistered = 109;
    m_strName = "name";
    m_strText = "text";
  }
  void RegisterFields(int) override {
    AddField(&m_nA);
    AddField(&m_sB);
    AddField(&m_byC);
    AddField(&m_dD);
    AddField(m_anArr, 3);
    AddField(&m_cE);
    AddStringField(&m_strName);
    AddStringField(&m_strText);
  }
  void Load(cRecordReader& in) override {
    cSaveRecord::Load(in);
    in.ReadValue(m_nTrail);
  }
};

// The file's values of the six fields, each different from its default.
void ShortFields(ByteWriter& w, int count) {
  if (count > 0) w.I32(-1);
  if (count > 1) w.I16(-2);
  if (count > 2) w.U8(0xF3);
  if (count > 3) w.F64(-4.25);
  if (count > 4) w.I32(-5).I32(-6).I32(-7);
  if (count > 5) w.I8(-18);
}

TEST(ShortRecord, AFileWithFewerFieldsReadsThoseAndKeepsTheDefaultsOfTheRest) {
  CoreTestEnv env(true);
  g_nDataVersion = DATA_VERSION;
  g_bStripCR = 0;
  for (int count = 0; count <= 6; ++count) {
    SCOPED_TRACE(count);
    ByteWriter w;
    w.I32(DATA_VERSION).I32(count);
    ShortFields(w, count);
    w.I32(2).Str("abc").Str("");
    w.I32(77);
    const std::string path = env.dir() / "short.dat";
    WriteFileBytes(path, w.str());
    cShortRec r;
    ASSERT_EQ(r.LoadFile(path.c_str()), 1);
    EXPECT_EQ(r.m_nA, count > 0 ? -1 : 101);
    EXPECT_EQ(r.m_sB, count > 1 ? -2 : 102);
    EXPECT_EQ(r.m_byC, count > 2 ? 0xF3 : 103);
    EXPECT_EQ(r.m_dD, count > 3 ? -4.25 : 104.5);
    EXPECT_EQ(r.m_anArr[0], count > 4 ? -5 : 105);
    EXPECT_EQ(r.m_anArr[1], count > 4 ? -6 : 106);
    EXPECT_EQ(r.m_anArr[2], count > 4 ? -7 : 107);
    EXPECT_EQ(r.m_cE, count > 5 ? -18 : -8);
    EXPECT_EQ(r.m_nUnregistered, 109) << "never read";
    EXPECT_EQ(r.m_strName, "abc");
    EXPECT_EQ(r.m_strText, "");
    EXPECT_EQ(r.m_nTrail, 77);
    EXPECT_TRUE(env.ErrorText().empty()) << env.ErrorText();
  }
}

// Read into a record that was loaded before: the fields the file does not give keep the values
// of the earlier load, not the defaults and not zero.
TEST(ShortRecord, FieldsTheFileDoesNotGiveKeepTheValuesTheyHad) {
  CoreTestEnv env(true);
  g_nDataVersion = DATA_VERSION;
  g_bStripCR = 0;
  const std::string full = env.dir() / "full.dat";
  const std::string two = env.dir() / "two.dat";
  {
    ByteWriter w;
    w.I32(DATA_VERSION).I32(6);
    ShortFields(w, 6);
    w.I32(2).Str("x").Str("y").I32(1);
    WriteFileBytes(full, w.str());
  }
  {
    ByteWriter w;
    w.I32(DATA_VERSION).I32(2).I32(500).I16(600);
    w.I32(2).Str("p").Str("q").I32(2);
    WriteFileBytes(two, w.str());
  }
  cShortRec r;
  ASSERT_EQ(r.LoadFile(full.c_str()), 1);
  ASSERT_EQ(r.LoadFile(two.c_str()), 1);
  EXPECT_EQ(r.m_nA, 500);
  EXPECT_EQ(r.m_sB, 600);
  EXPECT_EQ(r.m_byC, 0xF3);
  EXPECT_EQ(r.m_dD, -4.25);
  EXPECT_EQ(r.m_anArr[2], -7);
  EXPECT_EQ(r.m_cE, -18);
  EXPECT_EQ(r.m_strName, "p");
  EXPECT_EQ(r.m_strText, "q");
  EXPECT_EQ(r.m_nTrail, 2);
}

// A file that ends inside a field: the whole fields before it are read, that field and the ones
// after it keep their values, and the file is reported as not read.
TEST(ShortRecord, AFileEndingInsideAFieldKeepsThatFieldAndTheRest) {
  CoreTestEnv env(true);
  g_nDataVersion = DATA_VERSION;
  g_bStripCR = 0;
  for (size_t extra : {0, 1, 7}) {
    SCOPED_TRACE(extra);
    ByteWriter w;
    w.I32(DATA_VERSION).I32(6).I32(-1).I16(-2).U8(0xF3);
    // Part of the double.
    const unsigned char part[7] = {1, 2, 3, 4, 5, 6, 7};
    w.Raw(part, extra);
    const std::string path = env.dir() / "cut.dat";
    WriteFileBytes(path, w.str());
    cShortRec r;
    EXPECT_EQ(r.LoadFile(path.c_str()), 0);
    EXPECT_EQ(r.m_nA, -1);
    EXPECT_EQ(r.m_sB, -2);
    EXPECT_EQ(r.m_byC, 0xF3);
    EXPECT_EQ(r.m_dD, 104.5);
    EXPECT_EQ(r.m_anArr[0], 105);
    EXPECT_EQ(r.m_anArr[2], 107);
    EXPECT_EQ(r.m_cE, -8);
    EXPECT_EQ(r.m_strName, "name");
  }
}

}  // namespace
