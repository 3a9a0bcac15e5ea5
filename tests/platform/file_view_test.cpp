// The bus-error handler that the file views put in takes only the faults of their own mappings:
// every other bus error ends the process as the handler before it would have had it. Each case
// runs in a process of its own (a death test), whose first view puts the handler in after the
// one the case sets.
#include "platform/file_view.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

}  // namespace
