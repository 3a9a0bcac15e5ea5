#include "core/safe_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::string> g_fatal;

// The lines of the failures told while it stands.
struct FatalLines {
  FatalLines() {
    g_fatal.clear();
    SetFatalTeller([](const char* line) {
      g_fatal.push_back(line);
      return true;
    });
  }
  ~FatalLines() { SetFatalTeller(nullptr); }
};

// An index outside the vector ends the program as a failure: the report's own line, the
// failure's line naming the index and the size, and the close; an index inside is no event.
TEST(SafeVector, OutOfRangeIndexesEndTheProgramAsAFailureAndYieldElementZero) {
  CoreTestEnv env(true);
  FatalLines fatal;
  cSafeVector<int> v{10, 20, 30};
  struct Case {
    int index;
    int value;
    const char* line;
    const char* failure;
  } cases[] = {{0, 10, nullptr, nullptr},
               {2, 30, nullptr, nullptr},
               {3, 10, "err V[3] ( 3 , 4 )\n", "an index out of range: vector index 3 of 3 elements"},
               {-1, 10, "err V[-1] ( 3 , 4 )\n", "an index out of range: vector index -1 of 3 elements"}};
  std::string expected;
  std::vector<std::string> failures;
  for (const Case& c : cases) {
    EXPECT_EQ(v.CheckedAt(c.index), c.value) << c.index;
    if (c.line) {
      expected += std::string(c.line) + "Failure : " + c.failure + "\n";
      failures.push_back(c.failure);
      EXPECT_EQ(env.TakeCloseRequests(), 1) << c.index;
    } else {
      EXPECT_EQ(env.TakeCloseRequests(), 0) << c.index;
    }
  }
  EXPECT_EQ(env.ReportText(), expected);
  EXPECT_EQ(g_fatal, failures);
  EXPECT_TRUE(env.Boxes().empty());
}

TEST(SafeVector, EmptyVectorGivesTheSpareInsteadOfThrowing) {
  CoreTestEnv env;
  cSafeVector<int> v;
  int& a = v.CheckedAt(0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(env.ReportText(), "err V[0] ( 0 , 4 )\nFailure : an index out of range: vector index 0 of 0 elements\n");
  EXPECT_EQ(env.TakeCloseRequests(), 1);
  // The error log is off: nothing there.
  EXPECT_EQ(env.ErrorText(), "");
}

struct Rec {
  int a;
  double b;
  char name[20];
};

TEST(SafeList, OutOfRangeGivesTheSameSpareEveryTime) {
  CoreTestEnv env;
  cSafeList<Rec> l(2);
  Rec& s1 = l.CheckedListAt(2);
  s1.a = 5;
  Rec& s2 = l.CheckedListAt(-3);
  EXPECT_EQ(&s1, &s2);
  EXPECT_EQ(s2.a, 5);
  std::string line = "err L[2] ( 2 , " + std::to_string(sizeof(Rec)) + " )\n" +
                     "Failure : an index out of range: list index 2 of 2 elements\n" + "err L[-3] ( 2 , " +
                     std::to_string(sizeof(Rec)) + " )\n" + "Failure : an index out of range: list index -3 of 2 elements\n";
  EXPECT_EQ(env.ReportText(), line);
  EXPECT_EQ(env.TakeCloseRequests(), 2);
  // In range: the element reached by walking from the first node.
  cSafeList<int> ints{7, 8, 9};
  EXPECT_EQ(ints.CheckedListAt(2), 9);
  cSafeList<int> empty;
  EXPECT_EQ(empty.CheckedListAt(0), 0);
}

TEST(SafeVector, FillSetsEveryElementAndIgnoresAnEmptyVector) {
  cSafeVector<char> bytes(3, 'x');
  bytes.Fill('a');
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "aaa");
  cSafeVector<int> empty;
  empty.Fill(5);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
