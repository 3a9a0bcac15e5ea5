// The test runner (tests/support/runner) tried on a program with one test of each kind of
// outcome (sample_tests.cpp): the verdict it gives each test, what it names in its output, the
// results it writes, its exit status, and the share of the tests each of its runs takes.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/spawn.h"
#include "support/temp_dir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeaksReported = true;
#else
constexpr bool kLeaksReported = false;
#endif

struct RunnerRun {
  int status = -1;   // the runner's exit status
  std::string out;   // what it wrote
  std::map<std::string, std::string> verdict;  // its results file: name -> passed|failed
  std::vector<std::string> order;              // the names in that file, in order
};

// Runs the runner on the sample program with the environment given (the share, the choice,
// the sample's mode); the variables the suite's own run sets are replaced.
class RunnerTest : public ::testing::Test {
 protected:
  static int Wait(pid_t pid) {
    if (pid <= 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // A runner started and not yet waited for.
  struct Started {
    pid_t pid = -1;
    std::string out;      // its output file
    std::string results;  // its results file ("" without a results folder)
  };

  // Starts the runner on the sample's share, or on the test NAME alone; its results go to a
  // folder of its own, or to the one named (which other runs may share), or, with kNoResults,
  // nowhere.
  Started Start(const std::vector<std::string>& env, int limit = 120, std::string results = {},
                const std::string& name = {}) {
    const int n = ++runs_;
    if (results.empty()) results = "results" + std::to_string(n);
    SpawnSpec spec;
    spec.args = {TW_TEST_RUNNER, TW_RUNNER_SAMPLE, std::to_string(limit)};
    if (!name.empty()) spec.args.push_back(name);
    spec.env = {"TW_TEST_ARGS", "TW_TEST_CLAIM", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "TW_RUNNER_SAMPLE",
                "GTEST_OUTPUT"};
    Started started;
    if (results == kNoResults) {
      spec.env.push_back("TW_TEST_RESULTS");
    } else {
      if (!std::filesystem::is_directory(dir_ / results)) dir_.MakeDir(results);
      spec.env.push_back("TW_TEST_RESULTS=" + dir_ / results);
      std::string share = "1";
      for (const std::string& v : env)
        if (v.rfind("GTEST_SHARD_INDEX=", 0) == 0) share = std::to_string(std::stoi(v.substr(18)) + 1);
      if (!name.empty()) share = "each";
      started.results = dir_ / (results + "/" + TW_RUNNER_SAMPLE_NAME + "." + share);
    }
    spec.env.insert(spec.env.end(), env.begin(), env.end());
    spec.out = spec.err = started.out = dir_ / ("runner" + std::to_string(n) + ".out");
    started.pid = SpawnProgram(TW_TEST_RUNNER, spec);
    return started;
  }

  RunnerRun Finish(const Started& started) {
    RunnerRun run;
    run.status = Wait(started.pid);
    run.out = ReadFileBytes(started.out);
    if (started.results.empty()) return run;
    std::istringstream lines(ReadFileBytes(started.results));
    std::string verdict, ms, name;
    while (lines >> verdict >> ms >> name) {
      EXPECT_EQ(run.verdict.count(name), 0u) << name << " is written twice";
      run.verdict[name] = verdict;
      run.order.push_back(name);
    }
    return run;
  }

  RunnerRun Run(const std::vector<std::string>& env, int limit = 120, const std::string& results = {},
                const std::string& name = {}) {
    return Finish(Start(env, limit, results, name));
  }

  static constexpr const char* kNoResults = "-";

  // The runner's output indented, so that its marks are not taken for this program's own.
  static std::string Shown(const std::string& text) {
    std::string shown = "  ";
    for (char c : text) {
      shown += c;
      if (c == '\n') shown += "  ";
    }
    return shown;
  }

  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  TempDir dir_;
  int runs_ = 0;
};

// Every kind of outcome in one run: the failure named with its own words, the crash named and
// the tests after it run in a new process, the hang stopped at its limit and named, the leaks
// named (one by the line of its test's body in the report's stack, the one on a thread by
// running the other tests alone), the passes passed, and the run as a whole failed.
TEST_F(RunnerTest, NamesEachVerdictAndGoesOnAfterACrashAndAHang) {
  const RunnerRun run = Run({"TW_RUNNER_SAMPLE=misbehave"}, 2);
  SCOPED_TRACE(Shown(run.out));
  EXPECT_NE(run.status, 0);
  const char* leak = kLeaksReported ? "failed" : "passed";
  const std::map<std::string, std::string> expected = {
      {"Sample.Passes", "passed"},          {"Sample.Fails", "failed"},
      {"Sample.Crashes", "failed"},         {"Sample.RunsAfterACrash", "passed"},
      {"Sample.Hangs", "failed"},           {"Sample.RunsAfterAHang", "passed"},
      {"Sample.LeaksInItsBody", leak},      {"Sample.LeaksOnAThread", leak},
      {"Sample.LeavesItsLineOpen", "failed"}, {"Sample.FailsTheFirstTime", "failed"},
  };
  EXPECT_EQ(run.verdict, expected);
  EXPECT_TRUE(Has(run.out, "---- FAILED: Sample.Fails\n"));
  EXPECT_TRUE(Has(run.out, "the failure's own words"));
  EXPECT_TRUE(Has(run.out, "---- FAILED: Sample.Crashes (the program ended during it with status "));
  EXPECT_TRUE(Has(run.out, "---- FAILED: Sample.Hangs (ran past 2 s and was stopped)"));
  if (kLeaksReported) {
    EXPECT_TRUE(Has(run.out, "---- FAILED: Sample.LeaksInItsBody (the program's report at its exit shows it)"));
    EXPECT_TRUE(Has(run.out, "---- FAILED: Sample.LeaksOnAThread (the program's report at its exit shows no test; "
                             "run alone, it ends with status "));
    EXPECT_TRUE(Has(run.out, "\n3 passed, 7 failed\n"));
  } else {
    EXPECT_TRUE(Has(run.out, "\n5 passed, 5 failed\n"));
  }
  // A failure whose end mark shares a line with the test's own output.
  EXPECT_TRUE(Has(run.out, "---- FAILED: Sample.LeavesItsLineOpen\n"));
  EXPECT_FALSE(Has(run.out, "FAILED: Sample.Passes"));
  EXPECT_FALSE(Has(run.out, "FAILED: Sample.RunsAfter"));
}

// The limit is a test's: a run whose tests together take longer than it, each of them well
// within it, is not stopped (four tests of 1.5 s, a limit of 3 s).
TEST_F(RunnerTest, TestsThatTogetherRunPastTheLimitAreNotStopped) {
  const RunnerRun run = Run({"TW_RUNNER_SAMPLE=slow"}, 3);
  SCOPED_TRACE(Shown(run.out));
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(Has(run.out, "ran past"));
  EXPECT_EQ(run.verdict.size(), 10u);
  for (const auto& [name, verdict] : run.verdict) EXPECT_EQ(verdict, "passed") << name;
}

// A crash in a share other than the first: the tests of that share after it run in a new process
// (which is given them by name, not the share again) and keep their own verdicts. The third of
// three shares holds positions 2, 5 and 8 of the program's order.
TEST_F(RunnerTest, AfterACrashInALaterShareItsOtherTestsRun) {
  const RunnerRun run = Run({"TW_RUNNER_SAMPLE=misbehave", "GTEST_TOTAL_SHARDS=3", "GTEST_SHARD_INDEX=2"});
  SCOPED_TRACE(Shown(run.out));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.order, (std::vector<std::string>{"Sample.Crashes", "Sample.RunsAfterAHang", "Sample.LeavesItsLineOpen"}));
  EXPECT_EQ(run.verdict, (std::map<std::string, std::string>{{"Sample.Crashes", "failed"},
                                                             {"Sample.RunsAfterAHang", "passed"},
                                                             {"Sample.LeavesItsLineOpen", "failed"}}));
  EXPECT_TRUE(Has(run.out, "---- FAILED: Sample.Crashes (the program ended during it with status "));
  EXPECT_TRUE(Has(run.out, "---- FAILED: Sample.LeavesItsLineOpen\n"));
  EXPECT_TRUE(Has(run.out, "failed after an open line"));
  EXPECT_FALSE(Has(run.out, "began"));
  EXPECT_TRUE(Has(run.out, "\n1 passed, 2 failed\n"));
}

// A run of passing tests passes (also the one whose end mark shares a line with its output),
// and each share runs every second test from its own, as GoogleTest shares them out (positions
// 0, 2, 4, 6, 8 and 1, 3, 5, 7, 9 of the program's order).
TEST_F(RunnerTest, PassingSharesPassAndSplitTheTestsByTurns) {
  const RunnerRun first = Run({"GTEST_TOTAL_SHARDS=2", "GTEST_SHARD_INDEX=0"});
  const RunnerRun second = Run({"GTEST_TOTAL_SHARDS=2", "GTEST_SHARD_INDEX=1"});
  EXPECT_EQ(first.status, 0) << Shown(first.out);
  EXPECT_EQ(second.status, 0) << Shown(second.out);
  EXPECT_EQ(first.order, (std::vector<std::string>{"Sample.Passes", "Sample.Crashes", "Sample.Hangs",
                                                   "Sample.LeaksInItsBody", "Sample.LeavesItsLineOpen"}));
  EXPECT_EQ(second.order, (std::vector<std::string>{"Sample.Fails", "Sample.RunsAfterACrash", "Sample.RunsAfterAHang",
                                                    "Sample.LeaksOnAThread", "Sample.FailsTheFirstTime"}));
  for (const RunnerRun* run : {&first, &second}) {
    for (const auto& [name, verdict] : run->verdict) EXPECT_EQ(verdict, "passed") << name;
    EXPECT_TRUE(Has(run->out, "\n5 passed, 0 failed\n")) << Shown(run->out);
  }
}

// A failure in any of several runs of the tests (--gtest_repeat) stays a failure, though the
// last run passes.
TEST_F(RunnerTest, AFailureInAnEarlierRepetitionFails) {
  const RunnerRun run = Run({"TW_RUNNER_SAMPLE=misbehave", "TW_TEST_ARGS=--gtest_repeat=2"}, 120, {},
                            "Sample.FailsTheFirstTime");
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.verdict, (std::map<std::string, std::string>{{"Sample.FailsTheFirstTime", "failed"}})) << Shown(run.out);
  // Named as the failed test it is, with its words, not as a report at the exit.
  EXPECT_TRUE(Has(run.out, "---- FAILED: Sample.FailsTheFirstTime\n")) << Shown(run.out);
  EXPECT_TRUE(Has(run.out, "the first time")) << Shown(run.out);
  EXPECT_FALSE(Has(run.out, "report at its exit")) << Shown(run.out);
}

// A test named alone runs alone, however the others would end: a passing one passes, a crash
// is the crash of that test, and a name the program does not have (its list older than it)
// fails.
TEST_F(RunnerTest, ATestNamedAloneRunsAlone) {
  const RunnerRun passes = Run({"TW_RUNNER_SAMPLE=misbehave"}, 120, {}, "Sample.RunsAfterACrash");
  EXPECT_EQ(passes.status, 0) << Shown(passes.out);
  EXPECT_EQ(passes.verdict, (std::map<std::string, std::string>{{"Sample.RunsAfterACrash", "passed"}}));
  EXPECT_TRUE(Has(passes.out, "\n1 passed, 0 failed\n")) << Shown(passes.out);

  const RunnerRun crashes = Run({"TW_RUNNER_SAMPLE=misbehave"}, 120, {}, "Sample.Crashes");
  EXPECT_NE(crashes.status, 0);
  EXPECT_EQ(crashes.verdict, (std::map<std::string, std::string>{{"Sample.Crashes", "failed"}})) << Shown(crashes.out);
  EXPECT_TRUE(Has(crashes.out, "---- FAILED: Sample.Crashes (the program ended during it with status "));

  const RunnerRun missing = Run({}, 120, {}, "Sample.NoLongerThere");
  EXPECT_NE(missing.status, 0);
  EXPECT_EQ(missing.verdict, (std::map<std::string, std::string>{{"Sample.NoLongerThere", "failed"}}));
  EXPECT_TRUE(Has(missing.out, "---- FAILED: none of 1 tests began")) << Shown(missing.out);
}

// Shares that take their tests as they run (TW_TEST_CLAIM), one after the other in one results
// folder: the first takes every test, each in a process of its own (a leak at the exit of a run
// whose stacks show no test is the test's that ran alone in it), with the verdicts a run of the
// whole share gives; the second finds none left and passes.
TEST_F(RunnerTest, ClaimingSharesTakeEachTestOnceInAProcessOfItsOwn) {
  const std::vector<std::string> claim = {"TW_TEST_CLAIM=1", "TW_RUNNER_SAMPLE=misbehave", "GTEST_TOTAL_SHARDS=2"};
  std::vector<std::string> env = claim;
  env.push_back("GTEST_SHARD_INDEX=0");
  const RunnerRun first = Run(env, 2, "claimed");
  SCOPED_TRACE(Shown(first.out));
  EXPECT_NE(first.status, 0);
  EXPECT_EQ(first.order, (std::vector<std::string>{"Sample.Passes", "Sample.Fails", "Sample.Crashes",
                                                   "Sample.RunsAfterACrash", "Sample.Hangs", "Sample.RunsAfterAHang",
                                                   "Sample.LeaksInItsBody", "Sample.LeaksOnAThread",
                                                   "Sample.LeavesItsLineOpen", "Sample.FailsTheFirstTime"}));
  const char* leak = kLeaksReported ? "failed" : "passed";
  EXPECT_EQ(first.verdict, (std::map<std::string, std::string>{
                               {"Sample.Passes", "passed"}, {"Sample.Fails", "failed"},
                               {"Sample.Crashes", "failed"}, {"Sample.RunsAfterACrash", "passed"},
                               {"Sample.Hangs", "failed"}, {"Sample.RunsAfterAHang", "passed"},
                               {"Sample.LeaksInItsBody", leak},
                               {"Sample.LeaksOnAThread", leak}, {"Sample.LeavesItsLineOpen", "failed"},
                               {"Sample.FailsTheFirstTime", "failed"}}));
  EXPECT_TRUE(Has(first.out, "---- FAILED: Sample.Crashes (the program ended during it with status "));
  EXPECT_TRUE(Has(first.out, "---- FAILED: Sample.Hangs (ran past 2 s and was stopped)"));
  if (kLeaksReported) {
    EXPECT_TRUE(Has(first.out, "---- FAILED: Sample.LeaksOnAThread (the program's report at its exit, after this "
                               "test alone ran)"));
    EXPECT_FALSE(Has(first.out, "after its tests"));
    // A leak whose stack shows its test is named by it, as in a run of many.
    EXPECT_TRUE(Has(first.out, "---- FAILED: Sample.LeaksInItsBody (the program's report at its exit shows it)"));
    EXPECT_FALSE(Has(first.out, "Sample.LeaksInItsBody (the program's report at its exit, after"));
  }

  env.back() = "GTEST_SHARD_INDEX=1";
  const RunnerRun second = Run(env, 2, "claimed");
  EXPECT_EQ(second.status, 0) << Shown(second.out);
  EXPECT_TRUE(Has(second.out, "The other shares took every test.")) << Shown(second.out);
  EXPECT_TRUE(second.order.empty());
}

// Two claiming shares at once: no test runs twice and none is left out.
TEST_F(RunnerTest, ClaimingSharesAtOnceSplitTheTestsBetweenThem) {
  const Started a = Start({"TW_TEST_CLAIM=1", "TW_RUNNER_SAMPLE=slow", "GTEST_TOTAL_SHARDS=2", "GTEST_SHARD_INDEX=0"},
                          120, "together");
  const Started b = Start({"TW_TEST_CLAIM=1", "TW_RUNNER_SAMPLE=slow", "GTEST_TOTAL_SHARDS=2", "GTEST_SHARD_INDEX=1"},
                          120, "together");
  const RunnerRun first = Finish(a);
  const RunnerRun second = Finish(b);
  EXPECT_EQ(first.status, 0) << Shown(first.out);
  EXPECT_EQ(second.status, 0) << Shown(second.out);
  std::map<std::string, int> runs;
  for (const RunnerRun* run : {&first, &second})
    for (const auto& [name, verdict] : run->verdict) {
      ++runs[name];
      EXPECT_EQ(verdict, "passed") << name;
    }
  EXPECT_EQ(runs.size(), 10u);
  for (const auto& [name, count] : runs) EXPECT_EQ(count, 1) << name;
}

// Without a results folder to claim in, a claiming share takes its turns as any other.
TEST_F(RunnerTest, ClaimingWithoutAResultsFolderTakesTurns) {
  const RunnerRun turns =
      Run({"TW_TEST_CLAIM=1", "GTEST_TOTAL_SHARDS=2", "GTEST_SHARD_INDEX=1"}, 120, kNoResults);
  EXPECT_EQ(turns.status, 0) << Shown(turns.out);
  EXPECT_TRUE(Has(turns.out, "\n5 passed, 0 failed\n")) << Shown(turns.out);
}

}  // namespace
