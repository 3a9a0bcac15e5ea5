#include "project/stage_load.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "core/log.h"
#include "core/record_reader.h"
#include "core/path.h"
#include "core/save_record.h"
#include "core/shell_link.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "project/data_folder.h"
#include "project/global_data.h"

namespace {

// Files of this data version and later end with the trailer.
constexpr int kFirstVersionWithTrailerChecked = 174;

// One load on the loader thread: the record it reads, whether the thread's procedure came to
// its end (a thread asked to stop unwinds before), and why it failed. Written by the loader
// before bFinished, read by the caller after the thread has ended.
struct StageLoadJob {
  cStage stage;
  std::atomic<bool> bFinished{false};
  // What ended the load and ends the program with it: an error it threw (std::bad_alloc: "out of
  // memory"), or memory the system could not give to hold the file; empty when none did.
  char szError[256] = "";
  // Why the file did not read (ReadStageFile); empty when it read.
  char szProblem[256] = "";
};

// The loader thread holds a share of its job, so the record it reads lives until the thread has
// ended, even when the calling thread is stopped first (the program closing while it loads). An
// error thrown by the load (memory that runs out for a huge list) ends the load, kept for the
// caller to tell; the stop of a closing program passes through.
unsigned RunStageLoadJob(void* lpShare) {
  std::unique_ptr<std::shared_ptr<StageLoadJob>> share(static_cast<std::shared_ptr<StageLoadJob>*>(lpShare));
  StageLoadJob& job = **share;
  unsigned result = 0;
  try {
    const std::string problem = ReadStageFile(job.stage);
    if (problem.empty()) {
      job.stage.m_bLoaded = 1;
      result = 1;
    }
    if (problem == kOutOfMemoryProblem) {
      std::snprintf(job.szError, sizeof job.szError, "%s", problem.c_str());
    } else {
      std::snprintf(job.szProblem, sizeof job.szProblem, "%s", problem.c_str());
    }
  } catch (const std::bad_alloc&) {
    std::snprintf(job.szError, sizeof job.szError, "%s", kOutOfMemoryProblem);
  } catch (const std::exception& e) {
    std::snprintf(job.szError, sizeof job.szError, "%s", e.what());
  } catch (const char* text) {
    std::snprintf(job.szError, sizeof job.szError, "%s", text ? text : "");
  }
  job.bFinished = true;
  return result;
}

}  // namespace

std::string ReadStageFile(cStage& stage) {
  cRecordReader in;
  if (!in.OpenRecordFileRead(stage.m_strPath.c_str())) return in.Problem();
  // A thread asked to stop leaves a long read at one of its stop points, by an exception: the
  // reader gives back the file's bytes then too.
  stage.Load(in);
  // The end mark that the trailer check found, read again from this read's own bytes: a file
  // that changed after the check, or lost its end while it was read, does not end with it.
  int32_t mark = STAGE_TRAILER;
  if (in.Version() >= kFirstVersionWithTrailerChecked && in.SeekFromEnd(sizeof mark)) in.ReadValue(mark);
  if (const char* problem = in.Problem(); *problem) return problem;
  if (mark != STAGE_TRAILER) return "damaged: its end mark is missing";
  return "";
}

unsigned LoadStageThreadProc(void* lpStage) {
  cStage& stage = *static_cast<cStage*>(lpStage);
  if (!ReadStageFile(stage).empty()) return 0;
  stage.m_bLoaded = 1;
  return 1;
}

int CheckStageFileTrailer(const char* path) {
  cRecordReader in;
  if (!in.OpenRecordFileRead(path)) return 1;
  if (in.Version() < kFirstVersionWithTrailerChecked) return 1;
  int32_t trailer = 0;
  if (in.SeekFromEnd(4)) in.ReadValue(trailer);
  if (trailer == STAGE_TRAILER) return 1;
  char line[MAX_PATH + 64];
  std::snprintf(line, sizeof line, "the stage file %s is damaged: its end mark is missing", path);
  ReportFatal(line, "ステージファイル %s が破損しています！", path);
  return 0;
}

StageLoad LoadStageFile(const char* name, int bFindNewest, cStage* out, std::string* lpUntold) {
  std::string untold;
  if (!lpUntold) lpUntold = &untold;
  lpUntold->clear();
  const std::string base = name ? name : "";
  // One load at a time: a load started from a message dispatched during a load would take
  // over the loader thread of the running one.
  if (thLoadStage.m_hThread.load()) {
    ErrorLog("LoadStageFile: a stage is already being loaded");
    *lpUntold = "the stage file " + base + " cannot be loaded: another stage is being loaded";
    return StageLoad::kFailed;
  }
  auto job = std::make_shared<StageLoadJob>();
  cStage& stage = job->stage;
  stage.m_bFindNewest = bFindNewest;
  if (bFindNewest) {
    if (!FindLastNumberedFileStr(stage.m_strPath, name, g_ExtTable[EXT_STAGE])) {
      *lpUntold = "the stage file " + base + " cannot be loaded: there is no numbered file of it";
      return StageLoad::kFailed;
    }
  } else {
    stage.m_strPath = name ? name : "";
  }
  MakeRelativePathStr(stage.m_strPath);
  if (!CheckStageFileTrailer(stage.m_strPath.c_str())) return StageLoad::kFailed;

  stage.m_bLoaded = 0;
  bool quit = false;
  WPARAM quitCode = 0;
  bool endedElsewhere = false;
  auto* share = new std::shared_ptr<StageLoadJob>(job);
  if (thLoadStage.Start(&RunStageLoadJob, share)) {
    const HANDLE h = thLoadStage.m_hThread.load();
    MSG msg;
    while (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Nothing to pass on: wait for the loader, at most a millisecond.
        WaitForSingleObject(h, 1);
        continue;
      }
      if (msg.message == WM_QUIT) {
        ErrorLog("msg.message == WM_QUIT");
        quit = true;
        quitCode = msg.wParam;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The window thread ends the loader thread when the program closes.
    endedElsewhere = thLoadStage.m_hThread.load() != h;
    if (!endedElsewhere) thLoadStage.Exit();
  } else {
    delete share;
    job->bFinished = true;
    // The system could not give the thread (its stack is memory too): the program cannot go on.
    std::snprintf(job->szError, sizeof job->szError,
                  "its loader thread cannot be started: out of memory or threads (Resource temporarily unavailable)");
  }
  // The loader bound the record it read as the stage palette; the working stage is it again.
  g_StageData.SetDefContext();

  if (quit) {
    PostQuitMessage(static_cast<int>(quitCode));
    return StageLoad::kClosed;
  }
  // A loader stopped before its end was ended by the closing program: nothing to report.
  if (endedElsewhere || !job->bFinished) return StageLoad::kClosed;
  char line[MAX_PATH + 320];
  if (job->szError[0]) {
    // The load could not go on (a list too large for the memory): the program cannot either.
    std::snprintf(line, sizeof line, "the stage file %s cannot be loaded: %s", stage.m_strPath.c_str(), job->szError);
    ReportFatal(line, "ステージファイル %s の読み込みに失敗しました！", stage.m_strPath.c_str());
    return StageLoad::kFailed;
  }
  if (!stage.m_bLoaded) {
    ErrorBoxF("ステージファイル %s の読み込みに失敗しました！", stage.m_strPath.c_str());
    *lpUntold = "the stage file " + stage.m_strPath + " cannot be loaded: " + job->szProblem;
    return StageLoad::kFailed;
  }
  if (!stage.HasPlayer()) {
    std::snprintf(line, sizeof line, "the stage file %s cannot be played: it has no hero", stage.m_strPath.c_str());
    ReportFatal(line, "主人公が配置されていないのでプレイできません！");
    return StageLoad::kFailed;
  }
  g_StageData = std::move(stage);
  if (out && out != &g_StageData) {
    out->CopyHeaderFrom(g_StageData);
    out->ClearObjectLists();
  }
  return StageLoad::kLoaded;
}
