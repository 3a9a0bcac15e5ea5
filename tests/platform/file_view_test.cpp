// The bus-error handler that the file views put in takes only the faults of their own mappings:
// every other bus error ends the process as the handler before it would have had it. Each case
// runs in a process of its own (a death test), whose first view puts the handler in after the
// one the case sets.
#include "platform/file_view.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/bytes.h"
#include "support/temp_dir.h"

namespace {

void ExitThree(int) { _exit(3); }
// 4 when handed the signal's information, 5 when not.
void ExitFour(int, siginfo_t* info, void*) { _exit(info && info->si_signo == SIGBUS ? 4 : 5); }

enum class Before { kDefault, kPlain, kWithInfo };

// Sets the handler of SIGBUS that comes before the views', opens a view of a file in `dir` and
// checks that the views' handler is in; the view's bytes. The process ends without removing its
// temporary folder: it is removed here, the view open.
const unsigned char* ViewAfter(Before before, const std::string& dir) {
  const std::string path = dir + "/view.dat";
  WriteFileBytes(path, std::string(100, 'v'));
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (before == Before::kWithInfo) {
    action.sa_sigaction = ExitFour;
    action.sa_flags = SA_SIGINFO;
  } else {
    action.sa_handler = before == Before::kPlain ? ExitThree : SIG_DFL;
  }
  sigaction(SIGBUS, &action, nullptr);
  static cFileView view;
  if (!view.Open(path.c_str())) _exit(10);
  std::filesystem::remove_all(dir);
  struct sigaction now {};
  sigaction(SIGBUS, nullptr, &now);
  if (!(now.sa_flags & SA_SIGINFO) || now.sa_sigaction == ExitFour) _exit(11);
  return view.Data();
}

// A mapping of the test's own of a file of three pages of 64 KiB (a temporary file, removed),
// a gigabyte above or below the view's bytes.
struct OurMapping {
  FILE* file;
  const volatile char* bytes;
};
OurMapping MapOurOwn(const unsigned char* view, bool above) {
  FILE* fp = std::tmpfile();
  const std::string bytes(3 * 65536, 'x');
  if (!fp || std::fwrite(bytes.data(), 1, bytes.size(), fp) != bytes.size() || std::fflush(fp) != 0) _exit(12);
  const unsigned char* at = above ? view + (size_t{1} << 30) : view - (size_t{1} << 30);
  void* p = mmap(const_cast<unsigned char*>(at), bytes.size(), PROT_READ, MAP_PRIVATE | MAP_FIXED_NOREPLACE,
                 fileno(fp), 0);
  if (p != at) _exit(13);
  return {fp, static_cast<const volatile char*>(p)};
}

// The file cut to 10 bytes, and a touch of its mapping past the cut.
[[noreturn]] void TouchPastTheCut(const OurMapping& ours) {
  if (ftruncate(fileno(ours.file), 10) != 0) _exit(14);
  if (ours.bytes[2 * 65536] == 'x') _exit(15);
  _exit(16);
}

class FileViewDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  TempDir dir;
  const std::string path = dir.path();
};

TEST_F(FileViewDeathTest, ABusErrorSentGoesToThePlainHandlerBefore) {
  EXPECT_EXIT(
      {
        ViewAfter(Before::kPlain, path);
        raise(SIGBUS);
        _exit(0);
      },
      testing::ExitedWithCode(3), "");
}

TEST_F(FileViewDeathTest, ABusErrorSentGoesToTheHandlerWithInformationBefore) {
  EXPECT_EXIT(
      {
        ViewAfter(Before::kWithInfo, path);
        raise(SIGBUS);
        _exit(0);
      },
      testing::ExitedWithCode(4), "");
}

// Sent with the address of a byte of the view, as a fault would name it: no fault, no cut.
TEST_F(FileViewDeathTest, ABusErrorSentWithTheAddressOfAViewsByteEndsTheProcessByDefault) {
  EXPECT_EXIT(
      {
        const unsigned char* view = ViewAfter(Before::kDefault, path);
        siginfo_t info{};
        info.si_signo = SIGBUS;
        info.si_code = SI_QUEUE;
        info.si_addr = const_cast<unsigned char*>(view + 10);
        syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGBUS, &info);
        _exit(0);
      },
      testing::KilledBySignal(SIGBUS), "");
}

TEST_F(FileViewDeathTest, ABusErrorSentEndsTheProcessByDefault) {
  EXPECT_EXIT(
      {
        ViewAfter(Before::kDefault, path);
        raise(SIGBUS);
        _exit(0);
      },
      testing::KilledBySignal(SIGBUS), "");
}

TEST_F(FileViewDeathTest, AFaultInAMappingAboveAViewEndsTheProcessByDefault) {
  EXPECT_EXIT(TouchPastTheCut(MapOurOwn(ViewAfter(Before::kDefault, path), true)), testing::KilledBySignal(SIGBUS), "");
}

TEST_F(FileViewDeathTest, AFaultInAMappingBelowAViewGoesToTheHandlerBefore) {
  EXPECT_EXIT(TouchPastTheCut(MapOurOwn(ViewAfter(Before::kPlain, path), false)), testing::ExitedWithCode(3), "");
}

// Two views of files cut while viewed, the one whose guard is looked at first lying below the
// other: a touch of the upper one's lost pages is its own cut, never the lower one's nor a crash.
TEST(FileView, ACutViewIsToldFromTheViewsBelowIt) {
  TempDir dir;
  const std::string small = dir / "small.dat", upper = dir / "upper.dat", lower = dir / "lower.dat";
  WriteFileBytes(small, std::string(100, 's'));
  WriteFileBytes(upper, std::string(3 * 65536, 'u'));
  WriteFileBytes(lower, std::string(16 << 20, 'l'));
  // The first view's guard, given back, goes to the third, which does not fit where the first
  // was: it lies below the second.
  auto first = std::make_unique<cFileView>();
  ASSERT_TRUE(first->Open(small.c_str()));
  cFileView second, third;
  ASSERT_TRUE(second.Open(upper.c_str()));
  first.reset();
  ASSERT_TRUE(third.Open(lower.c_str()));
  if (!(third.Data() + third.Size() <= second.Data())) GTEST_SKIP() << "the system placed the views otherwise";
  ASSERT_EQ(truncate(upper.c_str(), 10), 0);
  ASSERT_EQ(truncate(lower.c_str(), 10), 0);
  const volatile unsigned char* bytes = second.Data();
  EXPECT_EQ(bytes[2 * 65536], 0);
  EXPECT_TRUE(second.Cut());
  EXPECT_FALSE(third.Cut());
  EXPECT_EQ(bytes[0], 'u');
}

// The kilobytes of the process's memory that the mapping starting at `at` holds (its Rss in
// /proc/self/smaps); -1 when it is not found.
long MappingResidentKb(const void* at) {
  std::ifstream smaps("/proc/self/smaps");
  const uintptr_t start = reinterpret_cast<uintptr_t>(at);
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2) {
      inside = from == start;
      continue;
    }
    long kb = 0;
    if (inside && std::sscanf(line.c_str(), "Rss: %ld kB", &kb) == 1) return kb;
  }
  return -1;
}

// A 64 MB file read from its start to its end as a reader reads records: each read at the
// position the last one ended, rarely on a page's edge, telling the view where it has come.
// The pages behind the reading go back to the system all along the read, not only at its
// first step: the view holds no more than the step of the give-back and a little around the
// reading, never the file whole (about 65,600 KB).
TEST(FileView, ThePagesTheReadingHasPassedAreGivenBackAllAlongTheRead) {
  TempDir dir;
  const std::string path = dir / "large.dat";
  constexpr size_t kSize = size_t{64} << 20;
  {
    std::ofstream out(path, std::ios::binary);
    const std::string chunk(1 << 20, 'r');
    for (size_t i = 0; i < kSize; i += chunk.size()) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    ASSERT_TRUE(out.good());
  }
  cFileView view;
  ASSERT_TRUE(view.Open(path.c_str()));
  ASSERT_EQ(view.Size(), kSize);
  const volatile unsigned char* bytes = view.Data();
  long most = 0;
  size_t sum = 0, touched = 0;
  size_t measured = 0;
  // Reads of 4,099 bytes: the positions fall on a page's edge only once in 4,096 reads.
  for (size_t at = 0; at < kSize; at += 4099) {
    view.Passed(at);
    const size_t end = std::min(kSize, at + 4099);
    for (size_t i = at; i < end; i += 512, ++touched) sum += bytes[i];
    if (at >= measured) {
      const long kb = MappingResidentKb(view.Data());
      ASSERT_GE(kb, 0) << "the view's mapping is not in /proc/self/smaps";
      most = std::max(most, kb);
      measured += size_t{1} << 20;
    }
  }
  EXPECT_EQ(sum, touched * 'r');
  // The step of the give-back is 1 MB; twice that and a little, at most, stays.
  EXPECT_LE(most, 3 * 1024) << "the view kept " << most << " KB of a file of " << kSize / 1024 << " KB";
}

// A file that can be opened but not kept open beside its mapping (no descriptor left for it,
// which the view needs to ask the file's size once it has been read) is read whole into memory:
// another program's cut of it takes nothing from what the view holds.
TEST_F(FileViewDeathTest, AFileThatCannotBeKeptOpenBesideItsMappingIsHeldInMemory) {
  TempDir dir;
  const std::string path = dir / "kept.dat";
  const std::string bytes(3 * 4096 + 100, 'k');
  WriteFileBytes(path, bytes);
  EXPECT_EXIT(
      {
        // One descriptor left: the file's open takes it, and none is left to keep it open.
        struct rlimit limit {};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(10);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(11);
        int last = -1;
        for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) last = fd;
        if (last < 0 || close(last) != 0) _exit(12);
        cFileView view;
        if (!view.Open(path.c_str())) _exit(13);
        if (truncate(path.c_str(), 10) != 0) _exit(14);
        const std::string held(reinterpret_cast<const char*>(view.Data()), view.Size());
        _exit(held == bytes && !view.Cut() && !view.Shrunk() ? 0 : 15);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
