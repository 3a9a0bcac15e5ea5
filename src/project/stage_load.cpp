#include "project/stage_load.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "core/log.h"
#include "core/path.h"
#include "core/save_record.h"
#include "core/shell_link.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "project/data_folder.h"
#include "project/global_data.h"

namespace {

// One load on the loader thread: the record it reads, whether the thread's procedure came to
// its end (a thread asked to stop unwinds before), and why it failed when an error ended it.
struct StageLoadJob {
  cStage stage;
  std::atomic<bool> bFinished{false};
  // What the load threw (std::bad_alloc: "out of memory"); empty when it ended without. Written
  // by the loader before bFinished, read by the caller after the thread has ended.
  char szError[256] = "";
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
    result = LoadStageThreadProc(&job.stage);
  } catch (const std::bad_alloc&) {
    std::snprintf(job.szError, sizeof job.szError, "out of memory");
  } catch (const std::exception& e) {
    std::snprintf(job.szError, sizeof job.szError, "%s", e.what());
  } catch (const char* text) {
    std::snprintf(job.szError, sizeof job.szError, "%s", text ? text : "");
  }
  job.bFinished = true;
  return result;
}

}  // namespace

unsigned LoadStageThreadProc(void* lpStage) {
  cStage& stage = *static_cast<cStage*>(lpStage);
  const int loaded = stage.LoadFile(stage.m_strPath.c_str());
  if (loaded) stage.m_bLoaded = 1;
  return static_cast<unsigned>(loaded);
}

std::string StageLoadFailureLine(const char* name, int bFindNewest) {
  const std::string base = name ? name : "";
  std::string path = base;
  if (bFindNewest && !FindLastNumberedFileStr(path, base.c_str(), g_ExtTable[EXT_STAGE]))
    return "the stage file " + base + " cannot be loaded: there is no numbered file of it";
  return "the stage file " + path + " cannot be loaded: " + RecordFileProblem(path.c_str());
}

int CheckStageFileTrailer(const char* path) {
  cRecordReader in;
  if (!in.OpenRecordFileRead(path)) return 1;
  if (in.Version() < 174) return 1;
  int32_t trailer = 0;
  if (in.SeekFromEnd(4)) in.ReadValue(trailer);
  if (trailer == STAGE_TRAILER) return 1;
  char line[MAX_PATH + 64];
  std::snprintf(line, sizeof line, "the stage file %s is damaged: its end mark is missing", path);
  ReportFatal(line, "ステージファイル %s が破損しています！", path);
  return 0;
}

StageLoad LoadStageFile(const char* name, int bFindNewest, cStage* out) {
  // One load at a time: a load started from a message dispatched during a load would take
  // over the loader thread of the running one.
  if (thLoadStage.m_hThread.load()) {
    ErrorLog("LoadStageFile: a stage is already being loaded");
    return StageLoad::kFailed;
  }
  auto job = std::make_shared<StageLoadJob>();
  cStage& stage = job->stage;
  stage.m_bFindNewest = bFindNewest;
  if (bFindNewest) {
    if (!FindLastNumberedFileStr(stage.m_strPath, name, g_ExtTable[EXT_STAGE])) return StageLoad::kFailed;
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
