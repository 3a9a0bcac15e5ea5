// The bus-error handler that the file views put in takes only the faults of their own mappings:
// every other bus error ends the process as the handler before it would have had it. Each case
// runs in a process of its own (a death test), whose first view puts the handler in after the
// one the case sets.
#include "platform/file_view.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/bytes.h"
#include "support/temp_dir.h"

namespace {

void ExitThree(int) { _exit(3); }
void ExitFour(int, siginfo_t*, void*) { _exit(4); }

enum class Before { kDefault, kPlain, kWithInfo };

// Sets the handler of SIGBUS that comes before the views', opens a view of a file in `dir` and
// checks that the views' handler is in. The process ends without removing its temporary folder:
// it is removed here, the view open.
void ViewAfter(Before before, const std::string& dir) {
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
}

// A mapping of the test's own of a file that is then cut (and removed), and a touch past the
// cut.
void TouchACutMappingOfOurOwn() {
  FILE* fp = std::tmpfile();
  if (!fp || std::fwrite(std::string(3 * 65536, 'x').data(), 1, 3 * 65536, fp) != 3 * 65536 || std::fflush(fp) != 0)
    _exit(12);
  void* p = mmap(nullptr, 3 * 65536, PROT_READ, MAP_PRIVATE, fileno(fp), 0);
  if (p == MAP_FAILED || ftruncate(fileno(fp), 10) != 0) _exit(13);
  const volatile char* bytes = static_cast<const char*>(p);
  if (bytes[2 * 65536] == 'x') _exit(14);
  _exit(15);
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

TEST_F(FileViewDeathTest, ABusErrorSentEndsTheProcessByDefault) {
  EXPECT_EXIT(
      {
        ViewAfter(Before::kDefault, path);
        raise(SIGBUS);
        _exit(0);
      },
      testing::KilledBySignal(SIGBUS), "");
}

TEST_F(FileViewDeathTest, AFaultInAMappingNotAViewsEndsTheProcessByDefault) {
  EXPECT_EXIT(
      {
        ViewAfter(Before::kDefault, path);
        TouchACutMappingOfOurOwn();
      },
      testing::KilledBySignal(SIGBUS), "");
}

TEST_F(FileViewDeathTest, AFaultInAMappingNotAViewsGoesToTheHandlerBefore) {
  EXPECT_EXIT(
      {
        ViewAfter(Before::kPlain, path);
        TouchACutMappingOfOurOwn();
      },
      testing::ExitedWithCode(3), "");
}

}  // namespace
