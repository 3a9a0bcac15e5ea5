// Reading and writing record files: the base every data file of a game rests on. Making,
// copying and clearing records of a kind shaped like the shot record (the record a summon copies
// most), and the heap a record of that kind holds beyond its members. A request of
// the game thread to the window thread (a sound, for each hit of a frame), served by the window
// thread's loop of the program (a turn of its messages, then a millisecond's sleep). And a folder
// of thousands of names of any characters, listed as the program sees it and searched without
// regard to case, beside the bare reading of the folder that both need. And the pixel block
// store beside plain allocation, as a change of screen uses its surfaces.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/save_record.h"
#include "platform/byte_buffer.h"
#include "platform/disk_name.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/sjis.h"
#include "platform/time.h"

namespace {

// A record shaped like a palette entry: a few dozen fields of mixed sizes and two texts.
class cBenchRec : public cSaveRecord {
 public:
  int32_t m_anInt[20] = {};
  int16_t m_asShort[10] = {};
  uint8_t m_abyByte[16] = {};
  double m_dValue = 0;
  std::string m_strName = "name";
  std::string m_strText = "some text of a record";
  cBenchRec() { Register(DATA_VERSION); }
  void RegisterFields(int) override {
    for (auto& v : m_anInt) AddField(&v);
    for (auto& v : m_asShort) AddField(&v);
    AddField(m_abyByte, 16);
    AddField(&m_dValue);
    AddStringField(&m_strName);
    AddStringField(&m_strText);
  }
};

void BM_RecordSaveLoad(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  cSafeVector<cBenchRec> records(count);
  FILE* fp = std::tmpfile();
  std::string bytes;
  for (auto _ : state) {
    std::rewind(fp);
    for (cBenchRec& r : records) r.Save(fp);
    std::fflush(fp);
    bytes.resize(static_cast<size_t>(std::ftell(fp)));
    std::rewind(fp);
    if (std::fread(bytes.data(), 1, bytes.size(), fp) != bytes.size()) {
      state.SkipWithError("the records written could not be read back");
      break;
    }
    cRecordReader in(DATA_VERSION, bytes);
    for (cBenchRec& r : records) r.Load(in);
  }
  std::fclose(fp);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RecordSaveLoad)->Arg(1000)->Arg(10000);

// A record shaped like the shot record: 66 registered fields of one and two bytes with two
// arrays of three, one four-byte field, a version gate, non-zero defaults after the clear.
class cShotShaped : public cSaveRecord {
 public:
  uint8_t m_abyFlag[40] = {};
  int16_t m_asValue[20] = {};
  int16_t m_asFormation[3] = {};
  int16_t m_asTrajectory[3] = {};
  int32_t m_nPower = 0;
  uint8_t m_byLate = 0;
  cShotShaped() {
    Register(DATA_VERSION);
    Clear();
    m_abyFlag[3] = 1;
    m_abyFlag[9] = 1;
  }
  void RegisterFields(int version) override {
    for (uint8_t& f : m_abyFlag) AddField(&f);
    AddField(m_asFormation, 3);
    for (int16_t& v : m_asValue) AddField(&v);
    AddField(m_asTrajectory, 3);
    AddField(&m_nPower);
    if (version >= 767) AddField(&m_byLate);
  }
};

size_t HeapInUse() { return mallinfo2().uordblks; }

// BM_RecordMake/n: n records made as a summon makes its sub-records (a new record, then the
// source's values assigned), held together; "heap_per_record" the heap each takes, its own
// allocation (of "record_bytes") included.
void BM_RecordMake(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  cShotShaped source;
  source.m_nPower = 7;
  size_t heap = 0;
  for (auto _ : state) {
    std::vector<std::unique_ptr<cShotShaped>> made;
    made.reserve(count);
    const size_t before = HeapInUse();
    for (int i = 0; i < count; ++i) {
      made.emplace_back(new cShotShaped);
      *made.back() = source;
    }
    heap = HeapInUse() - before;
    benchmark::DoNotOptimize(made.data());
  }
  state.counters["heap_per_record"] = static_cast<double>(heap) / count;
  state.counters["record_bytes"] = sizeof(cShotShaped);
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RecordMake)->Arg(10000);

// BM_RecordCopyClear: a copy made of a record (as a character's definition is copied with its
// flows), then cleared and given another record's registered members.
// A change of screen's surfaces: 24 blocks of a 640 × 480 frame at 32 bits (1.2 MB), made
// zeroed, drawn into (range 0: a tenth of their rows, as most surfaces stay mostly undrawn;
// range 1: written whole, as a render target cleared or a texture filled from a picture), then
// let go. "store": the pixel block store (ByteBuffer, fresh blocks for the first kind, reused
// ones for the second); "plain": calloc and free of the same bytes, the same writes. A tree
// built with TW_PLAIN_PIXEL_BLOCKS runs plain allocation under both names.
constexpr size_t kScreenBlock = size_t{640} * 480 * 4;
constexpr int kScreenBlocks = 24;

void DrawInto(uint8_t* p, bool whole) {
  const size_t n = whole ? kScreenBlock : kScreenBlock / 10;
  std::memset(p, 0x5A, n);
  benchmark::DoNotOptimize(p);
}

void BM_PixelBlocks_Store(benchmark::State& state) {
  const bool whole = state.range(0) != 0;
  const auto pages = whole ? gfx::ByteBuffer::Pages::kReused : gfx::ByteBuffer::Pages::kFresh;
  for (auto _ : state) {
    std::vector<gfx::ByteBuffer> blocks(kScreenBlocks);
    for (gfx::ByteBuffer& b : blocks) {
      b.assign(kScreenBlock, 0, pages);
      DrawInto(b.data(), whole);
    }
  }
  state.SetItemsProcessed(state.iterations() * kScreenBlocks);
}
BENCHMARK(BM_PixelBlocks_Store)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PixelBlocks_Plain(benchmark::State& state) {
  const bool whole = state.range(0) != 0;
  for (auto _ : state) {
    std::vector<uint8_t*> blocks(kScreenBlocks);
    for (uint8_t*& p : blocks) {
      p = static_cast<uint8_t*>(std::calloc(kScreenBlock, 1));
      DrawInto(p, whole);
    }
    for (uint8_t* p : blocks) std::free(p);
  }
  state.SetItemsProcessed(state.iterations() * kScreenBlocks);
}
BENCHMARK(BM_PixelBlocks_Plain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RecordCopyClear(benchmark::State& state) {
  cShotShaped source;
  source.m_nPower = 7;
  cShotShaped other;
  for (auto _ : state) {
    cShotShaped copy(source);
    copy.Clear();
    copy.CopyFrom(other);
    benchmark::DoNotOptimize(copy.m_nPower);
  }
}
BENCHMARK(BM_RecordCopyClear);

void BM_CheckedAt(benchmark::State& state) {
  cSafeVector<int> v(1024, 1);
  long long sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) sum += v.CheckedAt(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_CheckedAt);

// The requests of the game thread, one at a time, to a window thread idling as the program's
// does: the time a request takes to be served.
LRESULT AnswerProc(HWND, UINT, WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam + 1); }

void BM_RequestToIdleWindowThread(benchmark::State& state) {
  std::atomic<HWND> window{nullptr};
  std::atomic<bool> stop{false};
  std::thread owner([&] {
    window = CreateWindowHandle(&AnswerProc);
    MSG msg{};
    while (!stop.load()) {
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
        Sleep(1);
        continue;
      }
      Sleep(1);
    }
  });
  while (!window.load()) std::this_thread::yield();
  WPARAM n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(window.load(), WM_USER + 5, n++, 0));
  stop = true;
  owner.join();
}
BENCHMARK(BM_RequestToIdleWindowThread)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A folder of n files: UTF-8 names of characters with and without codes of code page 932, and
// raw Shift-JIS names; removed at the end. With TW_BENCH_SMOKE (CTest's run of every benchmark)
// it holds a tenth as many.
class NameFolder {
 public:
  explicit NameFolder(int n) {
    if (std::getenv("TW_BENCH_SMOKE")) n = n / 10 + 1;
    char templ[] = "/tmp/tw_names_XXXXXX";
    path_ = mkdtemp(templ) ? templ : "";
    for (int i = 0; i < n; ++i) {
      std::string name = "stage ";
      AppendUtf8(name, (i % 3 == 0 ? 0x20000 : i % 3 == 1 ? 0x4E00 : 0xE9) + static_cast<char32_t>(i));
      if (i % 7 == 0) name = "\x83\x58" + std::to_string(i) + "\x95\x5C";  // raw Shift-JIS
      if (FILE* fp = std::fopen((path_ + "/" + name + ".stg4_000").c_str(), "wb")) std::fclose(fp);
    }
    count_ = n;
  }
  ~NameFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  int count() const { return count_; }

 private:
  std::string path_;
  int count_ = 0;
};

// Only reading the folder's entries: what listing and searching cannot do without.
void BM_ReadFolder(benchmark::State& state) {
  NameFolder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    size_t bytes = 0;
    DIR* d = opendir(folder.path().c_str());
    while (dirent* e = readdir(d)) bytes += std::char_traits<char>::length(e->d_name);
    closedir(d);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * folder.count());
}
BENCHMARK(BM_ReadFolder)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The folder's names as the program sees them, each the name that opens its own file.
void BM_ListFolderNames(benchmark::State& state) {
  NameFolder folder(static_cast<int>(state.range(0)));
  const std::string sjis = DiskPathToSjis(folder.path());
  for (auto _ : state) benchmark::DoNotOptimize(ListFolder(sjis.c_str()));
  state.SetItemsProcessed(state.iterations() * folder.count());
}
BENCHMARK(BM_ListFolderNames)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A stored name found only without regard to case ("STAGE Ë" for the file "stage ë"): the
// folder is read and compared once.
void BM_ResolveWithoutRegardToCase(benchmark::State& state) {
  NameFolder folder(static_cast<int>(state.range(0)));
  std::string last;
  AppendUtf8(last, 0xCB);
  const std::string stored = DiskPathToSjis(folder.path()) + "\\STAGE " + DiskNameToSjis(last) + ".STG4_000";
  for (auto _ : state) benchmark::DoNotOptimize(ResolvePath(stored));
  state.SetItemsProcessed(state.iterations() * folder.count());
}
BENCHMARK(BM_ResolveWithoutRegardToCase)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
