/*
 * Runs the replay save and open file dialogs and answers the window request that asked for them.
 * Saving proposes a free name from the progress's current stage, copies it into a fixed path
 * buffer and runs the save dialog in the replay folder. Loading runs the open dialog with a fixed
 * filter. Each dialog runs between BeginDialogMode and EndDialogMode. The Answer functions then
 * write the chosen attempt's replay or read a replay for playback, report a failed file through
 * ReportFatalLine, and call AnswerWindowRequest once on every path, with 1 only on success.
 */
#include "project/replay_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/save_record.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "project/replay.h"
#include "project/save_data.h"
#include "project/shell_state.h"
#include "project/stage.h"
#include "ui/file_dialog.h"

int SelectReplaySaveFile(std::string& path, const char* name, int english) {
  const std::string proposed = ProposeReplayFileName(name, g_SaveData);
  std::vector<char> buffer(FILE_DIALOG_PATH_BYTES);
  // The copy stops one byte short of the buffer, so the zero the vector was filled with always
  // ends the string; a proposed name longer than the buffer is cut.
  proposed.copy(buffer.data(), std::min(proposed.size(), buffer.size() - 1));
  std::string folder, description, pattern;
  FormatString(folder, "%s\\", g_lpszReplayFolder);
  FormatString(description, "ReplayFile ( *.%s )", ReplayExtension());
  FormatString(pattern, "*.%s", ReplayExtension());
  const std::string filter = MakeFileFilter(description.c_str(), pattern.c_str());
  BeginDialogMode();
  const int chosen = SaveFileDialog(GetActiveWindow(), buffer.data(), FILE_DIALOG_PATH_BYTES, folder.c_str(),
                                    english ? "Save replay file" : "リプレイファイルの保存", filter.c_str(),
                                    ReplayExtension(), 1);
  EndDialogMode();
  // A cancelled dialog leaves path empty, so callers test the return value and not the path.
  path = chosen ? buffer.data() : "";
  return chosen;
}

int SelectReplayLoadFile(HWND hOwner, std::string& path, int english) {
  const std::string filter = MakeFileFilter("ReplayFile ( *.rpl4_* )", "*.rpl4_*");
  std::vector<char> buffer(FILE_DIALOG_PATH_BYTES);
  BeginDialogMode();
  const int chosen = OpenFileDialog(hOwner, buffer.data(), FILE_DIALOG_PATH_BYTES, g_lpszReplayFolder,
                                    english ? "Load replay file" : "リプレイファイルの読み込み", filter.c_str(),
                                    "rpl4_*", 0, nullptr);
  EndDialogMode();
  path = chosen ? buffer.data() : "";
  return chosen;
}

void AnswerReplaySaveRequest(WPARAM attempt, int english) {
  std::string path;
  int written = 0;
  if (SelectReplaySaveFile(path, g_SaveData.m_strStage.c_str(), english)) {
    // Any nonzero wParam selects the previous attempt, so SaveAttemptReplay only ever sees 0 or 1.
    written = SaveAttemptReplay(attempt == 0 ? 0 : 1, path.c_str());
    if (!written) ReportFatalLine(("the replay file " + path + " cannot be written").c_str());
  }
  // Reached after a cancel too, with written still 0, so the requester is always answered.
  AnswerWindowRequest(written);
}

void AnswerReplayLoadRequest(HWND hOwner, int english) {
  std::string path;
  if (!SelectReplayLoadFile(hOwner, path, english)) {
    AnswerWindowRequest(0);
    return;
  }
  // A replay that cannot be read closes the program; the requester is told it did not load, so
  // that it does not go into playback.
  std::string problem;
  const bool loaded = LoadReplayForPlayback(path.c_str(), &problem);
  if (!loaded) {
    const std::string line = "the replay file " + path + " cannot be read: " + problem;
    ReportFatalLine(line.c_str());
  }
  // The path is stored before the answer whether or not the read succeeded.
  g_StageData.m_strPath = path;
  AnswerWindowRequest(loaded ? 1 : 0);
}
