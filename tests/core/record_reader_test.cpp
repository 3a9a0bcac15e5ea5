#include "core/record_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/save_record.h"
#include "support/bytes.h"
#include "support/temp_dir.h"

namespace {

// An element whose layout changes at 790: before, one int16; from 790 on, two int32 in its
// place. A body of one version read with the other's layout misreads or fails.
class cVersionedItem : public cSaveRecord {
 public:
  int16_t m_sOld = 0;
  int32_t m_nA = 0;
  int32_t m_nLate = 0;
  cVersionedItem() {
    Register(DATA_VERSION);
    Clear();
  }
  void RegisterFields(int version) override {
    if (version < 790) {
      AddField(&m_sOld);
      return;
    }
    AddField(&m_nA);
    AddField(&m_nLate);
  }
};

// A tag field, then a list of items that each read the file's version again.
class cItemBag : public cSaveRecord {
 public:
  int32_t m_nTag = 0;
  cSafeVector<cVersionedItem> m_vItem;
  cItemBag() {
    Register(DATA_VERSION);
    Clear();
  }
  void RegisterFields(int) override { AddField(&m_nTag); }
  void Load(cRecordReader& in) override {
    cSaveRecord::Load(in);
    m_vItem.clear();
    uint32_t n = 0;
    if (!in.ReadCount(n, MIN_RECORD_BYTES)) return;
    m_vItem.resize(n);
    for (cVersionedItem& item : m_vItem) {
      item.Load(in);
      if (in.Failed()) return;
    }
  }
};

constexpr int kItems = 300;

// A bag file of version 789: item i holds the int16 i.
std::string OldBag() {
  ByteWriter w;
  w.I32(789).I32(1).I32(1).I32(0).U32(kItems);
  for (int i = 0; i < kItems; ++i) w.I32(1).I16(static_cast<int16_t>(i)).I32(0);
  return w.str();
}

// A bag file of version 790: item i holds 1000 + i and -i.
std::string NewBag() {
  ByteWriter w;
  w.I32(790).I32(1).I32(2).I32(0).U32(kItems);
  for (int i = 0; i < kItems; ++i) w.I32(2).I32(1000 + i).I32(-i).I32(0);
  return w.str();
}

class RecordReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nDataVersion = DATA_VERSION;
    g_bStripCR = 0;
  }
  std::string Path(const char* name) { return env.dir() / name; }
  CoreTestEnv env;
};

// Each file's records are read with that file's version, whatever the other thread reads
// meanwhile: every item of every read holds what its own file stores.
TEST_F(RecordReaderTest, TwoFilesOfTwoVersionsReadOnTwoThreadsAtOnceBothRight) {
  WriteFileBytes(Path("old.dat"), OldBag());
  WriteFileBytes(Path("new.dat"), NewBag());
  const std::string oldPath = Path("old.dat"), newPath = Path("new.dat");
  constexpr int kRounds = 200;
  std::atomic<int> ready{0};
  std::atomic<int> oldWrong{0}, newWrong{0};
  auto readOld = [&] {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round) {
      cItemBag bag;
      bool right = bag.LoadFile(oldPath.c_str()) == 1 && bag.m_nTag == 1 && bag.m_vItem.size() == kItems;
      for (int i = 0; right && i < kItems; ++i) {
        const cVersionedItem& item = bag.m_vItem[i];
        right = item.m_sOld == i && item.m_nA == 0 && item.m_nLate == 0 && item.GetFieldCount() == 2;
      }
      if (!right) oldWrong.fetch_add(1);
    }
  };
  auto readNew = [&] {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    for (int round = 0; round < kRounds; ++round) {
      cItemBag bag;
      bool right = bag.LoadFile(newPath.c_str()) == 1 && bag.m_nTag == 2 && bag.m_vItem.size() == kItems;
      for (int i = 0; right && i < kItems; ++i) {
        const cVersionedItem& item = bag.m_vItem[i];
        right = item.m_sOld == 0 && item.m_nA == 1000 + i && item.m_nLate == -i;
      }
      if (!right) newWrong.fetch_add(1);
    }
  };
  std::thread a(readOld), b(readNew);
  a.join();
  b.join();
  EXPECT_EQ(oldWrong.load(), 0) << "reads of the version-789 file that went wrong, of " << kRounds;
  EXPECT_EQ(newWrong.load(), 0) << "reads of the version-790 file that went wrong, of " << kRounds;
  EXPECT_EQ(env.TakeCloseRequests(), 0);
}

// A read that asks for more than is left reads nothing and fails the reader for good; one that
// takes exactly what is left does not. Take gives out the bytes asked for or none.
TEST_F(RecordReaderTest, ReadsAreBoundedByTheBytesLeft) {
  {
    cRecordReader in(700, std::string("\x01\x02\x03\x04\x05", 5));
    EXPECT_EQ(in.Version(), 700);
    int32_t v = 0;
    ASSERT_TRUE(in.ReadValue(v));
    EXPECT_EQ(v, 0x04030201);
    EXPECT_EQ(in.Left(), 1u);
    int16_t s = 77;
    EXPECT_FALSE(in.ReadValue(s));
    EXPECT_EQ(s, 77);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.Left(), 0u);
    uint8_t b = 9;
    EXPECT_FALSE(in.ReadValue(b));
    EXPECT_EQ(b, 9);
    EXPECT_FALSE(in.Read(&b, 0));
  }
  {
    cRecordReader in(790, std::string("\x01\x02\x03\x04\x05", 5));
    EXPECT_TRUE(in.Read(nullptr, 0));
    char all[5];
    ASSERT_TRUE(in.Read(all, 5));
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_FALSE(in.Read(all, 1));
    EXPECT_TRUE(in.Failed());
  }
  // Pieces given out: 3 bytes, then 2 or 3 of the 2 left.
  for (size_t second : {size_t{2}, size_t{3}}) {
    SCOPED_TRACE(second);
    cRecordReader in(790, std::string("\x01\x02\x03\x04\x05", 5));
    const unsigned char* p = in.Take(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 3), std::string("\x01\x02\x03", 3));
    p = in.Take(second);
    EXPECT_EQ(p != nullptr, second == 2);
    if (p) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 2), std::string("\x04\x05", 2));
    }
    EXPECT_EQ(in.Failed(), second != 2);
    EXPECT_EQ(in.Left(), 0u);
    // Nothing more, not even none, once failed.
    EXPECT_EQ(in.Take(0) != nullptr, second == 2);
  }
  // An empty reader has the program's version and nothing to read; so has an empty body.
  cRecordReader empty;
  EXPECT_EQ(empty.Version(), DATA_VERSION);
  uint8_t b = 0;
  EXPECT_FALSE(empty.ReadValue(b));
  cRecordReader none(790, std::string_view());
  EXPECT_EQ(none.Left(), 0u);
  EXPECT_NE(none.Take(0), nullptr);
  EXPECT_FALSE(none.ReadValue(b));
}

// The look at a stage file's trailer: the last four bytes of the file, version bytes included
// when the file is shorter than eight; the whole file is reached from its end, and no byte
// before it.
TEST_F(RecordReaderTest, TheEndOfTheFileIsReachedFromItsEnd) {
  const struct {
    const char* what;
    std::string file;
    int32_t last;
  } cases[] = {
      {"a body", ByteWriter().I32(790).I32(5).I32(123456789).str(), 123456789},
      {"the version alone", ByteWriter().I32(300).str(), 300},
      // 90 01 00 00 AA BB: the last four bytes are 00 00 AA BB.
      {"two bytes after the version", ByteWriter().I32(400).U8(0xAA).U8(0xBB).str(), static_cast<int32_t>(0xBBAA0000u)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(Path("t.dat"), c.file);
    cRecordReader in;
    ASSERT_TRUE(in.OpenRecordFileRead(Path("t.dat").c_str()));
    ASSERT_TRUE(in.SeekFromEnd(4));
    EXPECT_EQ(in.Left(), 4u);
    int32_t last = 0;
    ASSERT_TRUE(in.ReadValue(last));
    EXPECT_EQ(last, c.last);
    EXPECT_FALSE(in.SeekFromEnd(c.file.size() + 1));
    ASSERT_TRUE(in.SeekFromEnd(c.file.size()));
    int32_t version = 0;
    ASSERT_TRUE(in.ReadValue(version));
    EXPECT_EQ(Hex(ByteWriter().I32(version).str()), Hex(c.file.substr(0, 4)));
  }
  // A failed reader stays failed.
  cRecordReader in;
  ASSERT_TRUE(in.OpenRecordFileRead(Path("t.dat").c_str()));
  in.Fail();
  EXPECT_FALSE(in.SeekFromEnd(1));
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(in.Left(), 0u);
}

// A file of several MB: every value reads right while the bytes read past are given back, and
// the start reads right again when the reading goes back to it.
TEST_F(RecordReaderTest, ALargeFileReadsRightWhileTheBytesReadPastAreGivenBack) {
  constexpr uint32_t kValues = 1600000;  // 6.4 MB
  std::string file(4 + 4 * size_t{kValues}, '\0');
  const int32_t version = 790;
  std::memcpy(file.data(), &version, 4);
  for (uint32_t i = 0; i < kValues; ++i) {
    const uint32_t v = i * 7 + 3;
    std::memcpy(file.data() + 4 + 4 * size_t{i}, &v, 4);
  }
  WriteFileBytes(Path("large.dat"), file);
  cRecordReader in;
  ASSERT_TRUE(in.OpenRecordFileRead(Path("large.dat").c_str()));
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < kValues / 2; ++i) {
    uint32_t v = 0;
    if (!in.ReadValue(v) || v != i * 7 + 3) ++wrong;
  }
  // Half of the rest in one piece.
  const uint32_t taken = kValues / 4;
  const unsigned char* p = in.Take(4 * size_t{taken});
  ASSERT_NE(p, nullptr);
  for (uint32_t i = 0; i < taken; ++i) {
    uint32_t v;
    std::memcpy(&v, p + 4 * size_t{i}, 4);
    if (v != (kValues / 2 + i) * 7 + 3) ++wrong;
  }
  for (uint32_t i = kValues / 2 + taken; i < kValues; ++i) {
    uint32_t v = 0;
    if (!in.ReadValue(v) || v != i * 7 + 3) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_FALSE(in.Failed());
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_TRUE(in.SeekFromEnd(4));
  uint32_t last = 0;
  EXPECT_TRUE(in.ReadValue(last));
  EXPECT_EQ(last, (kValues - 1) * 7 + 3);
  // Back to the start, read past long ago.
  ASSERT_TRUE(in.SeekFromEnd(file.size() - 4));
  for (uint32_t i = 0; i < 1000; ++i) {
    uint32_t v = 0;
    if (!in.ReadValue(v) || v != i * 7 + 3) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

// A large file of bytes that repeat nowhere near a megabyte, the version first.
std::string PatternFile(size_t body) {
  std::string file(4 + body, '\0');
  const int32_t version = 790;
  std::memcpy(file.data(), &version, 4);
  for (size_t i = 0; i < body; ++i) file[4 + i] = static_cast<char>((i * 131 + i / 251 + i / 65537) & 0xFF);
  return file;
}

// Reads of odd sizes cross pages and the steps at which the bytes read past are given back, a
// read of several MB in one piece, a piece given out of more than a MB: every byte comes as the
// file holds it, and the count of bytes left is the file's from the start.
TEST_F(RecordReaderTest, ALargeFileReadInPiecesOfEverySizeGivesItsBytesInOrder) {
  const std::string file = PatternFile((size_t{8} << 20) + 12345);
  WriteFileBytes(Path("pieces.dat"), file);
  cRecordReader in;
  ASSERT_TRUE(in.OpenRecordFileRead(Path("pieces.dat").c_str()));
  EXPECT_EQ(in.Version(), 790);
  ASSERT_EQ(in.Left(), file.size() - 4);
  size_t at = 4;
  const size_t sizes[] = {1, 3, 7, 4101, 13, 65536, 2};
  std::string got;
  size_t mismatched = 0;
  // The first 2.5 MB in small pieces.
  for (size_t k = 0; at < (size_t{5} << 19); ++k) {
    const size_t n = sizes[k % std::size(sizes)];
    got.assign(n, '\0');
    ASSERT_TRUE(in.Read(got.data(), n)) << at;
    if (got != file.substr(at, n)) ++mismatched;
    at += n;
  }
  // 3 MB in one read, 1.5 MB given out in one piece.
  got.assign(size_t{3} << 20, '\0');
  ASSERT_TRUE(in.Read(got.data(), got.size()));
  if (got != file.substr(at, got.size())) ++mismatched;
  at += got.size();
  const size_t piece = size_t{3} << 19;
  const unsigned char* p = in.Take(piece);
  ASSERT_NE(p, nullptr);
  if (std::memcmp(p, file.data() + at, piece) != 0) ++mismatched;
  at += piece;
  EXPECT_EQ(mismatched, 0u);
  EXPECT_EQ(in.Left(), file.size() - at);
  // What is left and a byte more: nothing given out, and the reader failed at the end.
  EXPECT_EQ(in.Take(file.size() - at + 1), nullptr);
  EXPECT_TRUE(in.Failed());
  EXPECT_EQ(in.Left(), 0u);
}

// Pieces of a file that is cut shorter while it is read. The touch of the pages it lost neither
// ends the process nor passes: what was read before the cut reads right, a read of lost bytes
// fails and a piece given out of them reads as zeros and fails the reader; the bytes left are
// none from then on (never a count that wrapped), and the file's next reader reads it as it is.
TEST_F(RecordReaderTest, ALargeFileCutWhileReadFailsAtTheBytesItLost) {
  const std::string file = PatternFile(size_t{6} << 20);
  const std::string path = Path("cut.dat");
  const size_t cut = (size_t{5} << 19) + 100;  // 2.5 MB and 100 bytes
  const size_t lost = (size_t{3} << 20);       // a page well past the cut
  for (bool piece : {false, true}) {
    SCOPED_TRACE(piece ? "a piece given out" : "a read");
    WriteFileBytes(path, file);
    cRecordReader in;
    ASSERT_TRUE(in.OpenRecordFileRead(path.c_str()));
    std::string got(size_t{3} << 19, '\0');
    ASSERT_TRUE(in.Read(got.data(), got.size()));
    EXPECT_TRUE(got == file.substr(4, got.size()));
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(cut)), 0);
    // Before the cut: as the file holds it.
    got.assign(size_t{1} << 20, '\0');
    ASSERT_TRUE(in.Read(got.data(), got.size()));
    EXPECT_TRUE(got == file.substr(4 + (size_t{3} << 19), got.size()));
    const size_t at = 4 + (size_t{5} << 19);
    ASSERT_EQ(in.Left(), file.size() - at);
    const size_t n = lost - at;
    if (piece) {
      const unsigned char* p = in.Take(n + 4096);
      ASSERT_NE(p, nullptr);
      EXPECT_FALSE(in.Failed());
      EXPECT_EQ(std::memcmp(p, file.data() + at, cut - at), 0);
      EXPECT_EQ(p[n], 0) << "a lost byte";
      EXPECT_EQ(std::count(p + n, p + n + 4096, 0), 4096);
      // The touch failed the reader: nothing more is given out.
      EXPECT_EQ(in.Take(1), nullptr);
    } else {
      got.assign(n + 4096, '\x55');
      EXPECT_FALSE(in.Read(got.data(), got.size()));
    }
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(in.Left(), 0u);
    char one;
    EXPECT_FALSE(in.Read(&one, 1));
    EXPECT_EQ(in.Take(1), nullptr);
    EXPECT_FALSE(in.SeekFromEnd(1));
    EXPECT_EQ(in.Left(), 0u);
  }
  // Its next reader: the file as it is now, to its new end.
  cRecordReader again;
  ASSERT_TRUE(again.OpenRecordFileRead(path.c_str()));
  ASSERT_EQ(again.Left(), cut - 4);
  std::string body(cut - 4, '\0');
  ASSERT_TRUE(again.Read(body.data(), body.size()));
  EXPECT_TRUE(body == file.substr(4, cut - 4));
  EXPECT_FALSE(again.Failed());
}

// A bag of 300,000 items (4.8 MB) that another program cuts to 3 MB while the bag reads its
// items, at 2.4 MB: the load fails where the bytes are gone, every item before the cut holds what
// the file held, and the process lives on.
TEST_F(RecordReaderTest, ARecordFileCutWhileItsRecordsAreReadFailsToLoad) {
  constexpr uint32_t kCount = 300000;
  constexpr size_t kCut = size_t{3} << 20;
  const std::string path = Path("cutbag.dat");
  ByteWriter w;
  w.I32(790).I32(1).I32(7).I32(0).U32(kCount);
  for (uint32_t i = 0; i < kCount; ++i) w.I32(2).I32(static_cast<int32_t>(i)).I32(-1).I32(0);
  WriteFileBytes(path, w.str());
  // The bag's own list, read item by item, with the cut half-way.
  class cCutBag : public cSaveRecord {
   public:
    explicit cCutBag(std::string file) : m_strFile(std::move(file)) { Register(DATA_VERSION); }
    std::string m_strFile;
    int32_t m_nTag = 0;
    std::vector<cVersionedItem> m_vItem;
    void RegisterFields(int) override { AddField(&m_nTag); }
    void Load(cRecordReader& in) override {
      cSaveRecord::Load(in);
      uint32_t n = 0;
      if (!in.ReadCount(n, MIN_RECORD_BYTES)) return;
      m_vItem.resize(n);
      for (uint32_t i = 0; i < n; ++i) {
        if (i == n / 2 && truncate(m_strFile.c_str(), static_cast<off_t>(kCut)) != 0) return;
        m_vItem[i].Load(in);
        if (in.Failed()) return;
      }
    }
  };
  cCutBag bag(path);
  EXPECT_EQ(bag.LoadFile(path.c_str()), 0);
  EXPECT_EQ(bag.m_nTag, 7);
  // The items wholly before the cut (20 bytes of head, 16 bytes an item).
  const size_t whole = (kCut - 20) / 16;
  size_t wrong = 0;
  for (size_t i = 0; i < whole; ++i) {
    if (bag.m_vItem[i].m_nA != static_cast<int32_t>(i) || bag.m_vItem[i].m_nLate != -1) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

// A record file cut by another program inside the page read last while its records are read:
// the bytes it lost read as zeros without any sign, so the reader takes nothing it read as the
// file's once the file holds fewer bytes than it read (CutShort), and the load fails; a file that
// grows meanwhile, or is left as it was, loads. A bag of 300 items (4,820 bytes: two pages), the
// change half-way through its items.
TEST_F(RecordReaderTest, ARecordFileCutInsideThePageReadLastFailsToLoad) {
  const std::string path = Path("lastpage.dat");
  const std::string file = NewBag();
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  ASSERT_GT(file.size(), page);
  class cChangingBag : public cItemBag {
   public:
    std::function<void()> change;
    void Load(cRecordReader& in) override {
      cSaveRecord::Load(in);
      uint32_t n = 0;
      if (!in.ReadCount(n, MIN_RECORD_BYTES)) return;
      m_vItem.resize(n);
      for (uint32_t i = 0; i < n; ++i) {
        if (i == n / 2) change();
        m_vItem[i].Load(in);
        if (in.Failed()) return;
      }
    }
  };
  const struct {
    const char* what;
    std::function<void()> change;
    int loaded;
  } cases[] = {
      {"left as it was", [] {}, 1},
      {"grown", [&] { std::ofstream(path, std::ios::app | std::ios::binary) << "more"; }, 1},
      {"its last byte cut", [&] { ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(file.size() - 1)), 0); }, 0},
      {"cut inside its last page", [&] { ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(page + 16)), 0); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(path, file);
    cChangingBag bag;
    bag.change = c.change;
    EXPECT_EQ(bag.LoadFile(path.c_str()), c.loaded);
    ASSERT_EQ(bag.m_vItem.size(), static_cast<size_t>(kItems));
    EXPECT_EQ(bag.m_vItem[kItems / 2 - 1].m_nA, 1000 + kItems / 2 - 1) << "read before the change";
  }
  // The reader says why.
  WriteFileBytes(path, file);
  cRecordReader in;
  ASSERT_TRUE(in.OpenRecordFileRead(path.c_str()));
  std::string body(file.size() - 4, '\0');
  ASSERT_TRUE(in.Read(body.data(), body.size()));
  EXPECT_FALSE(in.CutShort());
  EXPECT_STREQ(in.Problem(), "");
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(page + 16)), 0);
  EXPECT_FALSE(in.Failed()) << "no sign of the cut in the bytes read";
  EXPECT_TRUE(in.CutShort());
  EXPECT_STREQ(in.Problem(), "cut short while it was read");
  // Bytes held in memory lose nothing.
  cRecordReader held(790, "abcd");
  EXPECT_FALSE(held.CutShort());
}

// Why a file does not read, in the words a failure's line gives: as the file is found at its
// open, then as its read went.
TEST_F(RecordReaderTest, TheProblemOfAFileThatDoesNotReadIsNamed) {
  WriteFileBytes(Path("short.dat"), "\x16\x03");
  WriteFileBytes(Path("new.dat"), ByteWriter().I32(791).I32(0).str());
  WriteFileBytes(Path("bag.dat"), NewBag());
  std::filesystem::create_directory(Path("folder.dat"));
  const struct {
    const char* name;
    bool opens;
    const char* problem;
  } cases[] = {
      {"missing.dat", false, "No such file or directory"},
      {"folder.dat", false, "not a file"},
      {"short.dat", false, "damaged or cut short"},
      {"new.dat", false, "made by a newer version of the program"},
      {"bag.dat", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cRecordReader in;
    EXPECT_EQ(in.OpenRecordFileRead(Path(c.name).c_str()), c.opens);
    EXPECT_STREQ(in.Problem(), c.problem);
    EXPECT_EQ(RecordFileProblem(Path(c.name).c_str()), c.opens ? "damaged or cut short" : c.problem);
  }
  cRecordReader in;
  ASSERT_TRUE(in.OpenRecordFileRead(Path("bag.dat").c_str()));
  EXPECT_TRUE(in.SeekFromEnd(2));
  int32_t past = 0;
  EXPECT_FALSE(in.ReadValue(past));
  EXPECT_STREQ(in.Problem(), "damaged or cut short");
}

// More readers open at once than there are mappings guarded, each over a file of three pages
// that is then cut to 8 bytes: each reads its body as it was (a file held whole) or fails (a file
// mapped, whose pages are gone), and the process lives on; some of each.
TEST_F(RecordReaderTest, ManyReadersOpenAtOnceEachReadTheirFileOrFailWhenItIsCut) {
  constexpr int kReaders = 100;
  const auto body = [](int i) { return std::string(3 * 4096, static_cast<char>('a' + i % 26)); };
  std::vector<std::unique_ptr<cRecordReader>> readers;
  for (int i = 0; i < kReaders; ++i) {
    const std::string path = Path(("many" + std::to_string(i) + ".dat").c_str());
    WriteFileBytes(path, ByteWriter().I32(790).Bytes(body(i)).str());
    readers.push_back(std::make_unique<cRecordReader>());
    ASSERT_TRUE(readers.back()->OpenRecordFileRead(path.c_str())) << i;
  }
  for (int i = 0; i < kReaders; ++i)
    ASSERT_EQ(truncate(Path(("many" + std::to_string(i) + ".dat").c_str()).c_str(), 8), 0);
  int held = 0, failed = 0, wrong = 0;
  for (int i = 0; i < kReaders; ++i) {
    cRecordReader& in = *readers[static_cast<size_t>(i)];
    std::string got(3 * 4096, '\0');
    if (!in.Read(got.data(), got.size())) {
      ++failed;
      if (!in.Failed() || in.Left() != 0) ++wrong;
    } else {
      ++held;
      if (got != body(i) || in.Left() != 0) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(held, 0);
  EXPECT_GT(failed, 0);
  EXPECT_EQ(held + failed, kReaders);
}

// A file whose size the system gives as 0 (as /proc does) is read to its end all the same.
TEST_F(RecordReaderTest, AFileLargerThanItsStatedSizeIsReadToItsEnd) {
  const char* path = "/proc/self/auxv";
  std::ifstream f(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (bytes.size() < 8) GTEST_SKIP() << path << " cannot be read here";
  int32_t version;
  std::memcpy(&version, bytes.data(), 4);
  if (static_cast<uint32_t>(version) > DATA_VERSION) GTEST_SKIP() << path << " does not begin as a record file";
  cRecordReader in;
  ASSERT_TRUE(in.OpenRecordFileRead(path));
  EXPECT_EQ(in.Version(), version);
  ASSERT_EQ(in.Left(), bytes.size() - 4);
  std::string body(bytes.size() - 4, '\0');
  ASSERT_TRUE(in.Read(body.data(), body.size()));
  EXPECT_EQ(Hex(body), Hex(bytes.substr(4)));
}

}  // namespace
