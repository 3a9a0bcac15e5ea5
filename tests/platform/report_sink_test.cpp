#include "platform/report_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/bytes.h"
#include "support/temp_dir.h"

namespace {

std::mutex g_sinkMutex;
std::vector<std::string> g_vSunk;

void CollectSunkLine(const char* line) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  g_vSunk.emplace_back(line);
}

// The lines sunk while it lives.
class SunkLines {
 public:
  SunkLines() {
    g_vSunk.clear();
    SetReportSink(&CollectSunkLine);
  }
  ~SunkLines() { SetReportSink(nullptr); }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    std::vector<std::string> lines;
    lines.swap(g_vSunk);
    return lines;
  }
};

// Message i of a test library.
std::string NumberedMessage(int i) { return "message " + std::to_string(i); }

// A library's first 64 messages are written with its source's lead, the 65th gives way to one
// note, and nothing after it; another library keeps its own count, and the platform's own lines
// have no limit.
TEST(ReportSink, ALibraryWritesSixtyFourLinesThenOneNoteThenNothing) {
  SunkLines sunk;
  cLibraryReport noisy("Test : ", "noisylib");
  cLibraryReport other("Other : ", "otherlib");
  for (int i = 1; i <= 63; ++i) noisy.Write(NumberedMessage(i).c_str());
  std::vector<std::string> lines = sunk.Take();
  ASSERT_EQ(lines.size(), 63u);
  EXPECT_EQ(lines.front(), "Test : message 1");
  EXPECT_EQ(lines.back(), "Test : message 63");
  noisy.Write(NumberedMessage(64).c_str());
  EXPECT_EQ(sunk.Take(), std::vector<std::string>{"Test : message 64"});
  noisy.Write(NumberedMessage(65).c_str());
  EXPECT_EQ(sunk.Take(), std::vector<std::string>{"Test : noisylib: more messages follow, not written"});
  for (int i = 66; i <= 300; ++i) noisy.Write(NumberedMessage(i).c_str());
  EXPECT_EQ(sunk.Take(), std::vector<std::string>{});

  other.Write("its first");
  for (int i = 0; i < 200; ++i) ReportPlatformLine(("Own : line " + std::to_string(i)).c_str());
  lines = sunk.Take();
  ASSERT_EQ(lines.size(), 201u);
  EXPECT_EQ(lines[0], "Other : its first");
  EXPECT_EQ(lines[200], "Own : line 199");
}

// A message is one line of at most 511 characters, after the lead; a null message is an empty
// one.
TEST(ReportSink, ALongMessageIsCutAt511Characters) {
  SunkLines sunk;
  cLibraryReport library("Test : ", "testlib");
  const std::string text(600, 'x');
  library.Write(text.substr(0, 511).c_str());
  library.Write(text.substr(0, 512).c_str());
  library.Write(nullptr);
  const std::vector<std::string> want{"Test : " + text.substr(0, 511), "Test : " + text.substr(0, 511), "Test : "};
  EXPECT_EQ(sunk.Take(), want);
}

// Eight threads write at once to two libraries and as the platform: each library gets 64 of the
// messages sent to it, whole and none twice, and one note; every line of the platform's own
// arrives.
TEST(ReportSink, LinesOfSeveralSourcesAndThreadsAtOnce) {
  SunkLines sunk;
  cLibraryReport first("First : ", "firstlib");
  cLibraryReport second("Second : ", "secondlib");
  constexpr int kThreads = 8, kEach = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &first, &second] {
      for (int i = 0; i < kEach; ++i) {
        const std::string text = "t" + std::to_string(t) + " m" + std::to_string(i);
        first.Write(text.c_str());
        ReportPlatformLine(("Own : " + text).c_str());
        second.Write(text.c_str());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::map<std::string, std::vector<std::string>> bySource;
  for (const std::string& line : sunk.Take()) {
    const size_t lead = line.find(" : ");
    ASSERT_NE(lead, std::string::npos) << line;
    bySource[line.substr(0, lead)].push_back(line.substr(lead + 3));
  }
  ASSERT_EQ(bySource.size(), 3u);
  EXPECT_EQ(bySource["Own"].size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(std::set<std::string>(bySource["Own"].begin(), bySource["Own"].end()).size(),
            static_cast<size_t>(kThreads * kEach));
  const std::pair<std::string, std::string> libraries[] = {{"First", "firstlib"}, {"Second", "secondlib"}};
  for (const auto& [source, note] : libraries) {
    SCOPED_TRACE(source);
    const std::vector<std::string>& lines = bySource[source];
    ASSERT_EQ(lines.size(), 65u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), note + ": more messages follow, not written"), 1);
    std::set<std::string> messages;
    for (const std::string& line : lines) {
      if (line.find("more messages") != std::string::npos) continue;
      int t = -1, i = -1;
      EXPECT_EQ(std::sscanf(line.c_str(), "t%d m%d", &t, &i), 2) << line;
      EXPECT_EQ(line, "t" + std::to_string(t) + " m" + std::to_string(i));
      EXPECT_TRUE(t >= 0 && t < kThreads && i >= 0 && i < kEach) << line;
      messages.insert(line);
    }
    EXPECT_EQ(messages.size(), 64u);
  }
}

// Standard error, read from a file while the scope lives.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const std::string& path) : path_(path) {
    saved_ = dup(2);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~CapturedStandardError() { Restore(); }
  std::string Text() {
    Restore();
    return ReadFileBytes(path_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

// Without a sink a library's messages go to standard error as the library would write them
// (without the lead), within the same limit and with the same note; the platform's own lines go
// nowhere.
TEST(ReportSink, WithoutASinkALibraryWritesToStandardError) {
  SetReportSink(nullptr);
  TempDir dir;
  cLibraryReport library("Test : ", "testlib");
  std::string err;
  {
    CapturedStandardError captured(dir / "stderr.txt");
    ReportPlatformLine("Own : nowhere");
    for (int i = 1; i <= 70; ++i) library.Write(NumberedMessage(i).c_str());
    err = captured.Text();
  }
  std::string want;
  for (int i = 1; i <= 64; ++i) want += NumberedMessage(i) + "\n";
  want += "testlib: more messages follow, not written\n";
  EXPECT_EQ(err, want);
}

// A library's message is written inside the library's own frames: what the sink throws does not
// leave the write (it would end the program there), and the count goes on.
TEST(ReportSink, WhatTheSinkThrowsStaysInTheWrite) {
  static int s_nCalls = 0;
  s_nCalls = 0;
  SetReportSink([](const char*) {
    ++s_nCalls;
    throw std::runtime_error("the log is gone");
  });
  cLibraryReport library("Test : ", "testlib");
  for (int i = 0; i < 70; ++i) library.Write("a message");
  SetReportSink(nullptr);
  EXPECT_EQ(s_nCalls, 65);
}

}  // namespace
