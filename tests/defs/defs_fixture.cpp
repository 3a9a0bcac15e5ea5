/*
 * Implements the definition-test fixture, which hands each test a fresh definition context and
 * resets it afterwards. ReadFile and WriteFile pass record bodies through real files whose first 4
 * bytes hold the data version. ExpectGatesOfLayout walks the gate versions of a layout. At each
 * version it checks the registered field count and a full read, then passes a fresh record and the
 * loaded one to ExpectLayoutOfVersion for the base-record byte check.
 */
#include "defs_fixture.h"

#include "support/bytes.h"
#include "support/layout_gates.h"

void ExpectLayoutOfVersion(cSaveRecord& fresh, const cSaveRecord& other, int v, const std::string& body) {
  EXPECT_TRUE(fresh.RegistersAsItsKind(v));
  EXPECT_TRUE(other.RegistersAsItsKind(v));
  cRecordReader in(v, body);
  // The global is saved here so that Save can run at version v and the test's own version can be
  // put back afterwards.
  const int dataVersion = g_nDataVersion;
  // The record base alone: its fields and strings, none of the kind's repairs.
  fresh.cSaveRecord::Load(in);
  EXPECT_FALSE(in.Failed());
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  g_nDataVersion = v;
  fresh.cSaveRecord::Save(out);
  g_nDataVersion = dataVersion;
  // ftell after the write gives the byte count, and rewind lets the same temporary file be read
  // back.
  std::string written(static_cast<size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  EXPECT_EQ(std::fread(written.data(), 1, written.size(), out), written.size());
  std::fclose(out);
  // Only a prefix is compared, because the base record writes only its own fields while the body
  // goes on with the kind's parts.
  ASSERT_LE(written.size(), body.size());
  EXPECT_EQ(Hex(written), Hex(body.substr(0, written.size())));
}

void DefsTest::SetUp() {
  // These globals outlive a test, so each one starts from the current data version with no CR
  // stripping.
  g_nDataVersion = DATA_VERSION;
  g_bStripCR = 0;
  g_DefContext = cDefContext();
}

void DefsTest::TearDown() { g_DefContext = cDefContext(); }

long long DefsTest::ReadFile(int version, const std::string& body, const std::function<void(cRecordReader&)>& read) {
  const std::string path = env.dir() / "in.dat";
  WriteFileBytes(path, ByteWriter().I32(version).Bytes(body).str());
  cRecordReader in;
  EXPECT_TRUE(in.OpenRecordFileRead(path.c_str()));
  if (in.OpenResult() != cRecordReader::eOpen::OPENED) return -1;
  read(in);
  // 0 means the reader reached the end of the body, so any other count shows a layout that reads
  // too little.
  return in.Failed() ? -1 : static_cast<long long>(in.Left());
}

std::string DefsTest::WriteFile(const std::function<void(FILE*)>& write) {
  const std::string path = env.dir() / "out.dat";
  FILE* fp = OpenRecordFileWrite(path.c_str());
  EXPECT_NE(fp, nullptr);
  if (!fp) return std::string();
  write(fp);
  EXPECT_EQ(CloseRecordFile(fp), 1);
  std::string bytes = ReadFileBytes(path);
  // The leading 4-byte data version is dropped, so callers compare bytes with a hand-built body.
  return bytes.size() >= 4 ? bytes.substr(4) : std::string();
}

void DefsTest::ExpectGatesOfLayout(const std::function<std::unique_ptr<cSaveRecord>()>& make,
                                   const std::function<std::string(int)>& bodyOf, int first) {
  const std::vector<int> versions = LayoutGateVersions(bodyOf, first, DATA_VERSION);
  // LayoutGateVersions is expected to return more than two versions, since fewer would mean
  // nothing gates the layout.
  EXPECT_GT(versions.size(), 2u) << "the layout has no gate";
  for (int v : versions) {
    SCOPED_TRACE(testing::Message() << "data version " << v);
    const std::string body = bodyOf(v);
    std::unique_ptr<cSaveRecord> registered = make();
    registered->Register(v);
    EXPECT_EQ(registered->GetFieldCount(), StoredFieldCount(body));
    std::unique_ptr<cSaveRecord> loaded = make();
    EXPECT_EQ(Load(*loaded, v, body), 0);
    // A well-formed body must not ask the environment to close anything.
    EXPECT_EQ(env.TakeCloseRequests(), 0);
    ExpectLayoutOfVersion(*make(), *loaded, v, body);
  }
}
