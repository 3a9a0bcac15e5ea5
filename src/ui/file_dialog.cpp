/*
 * Wraps the common open and save file dialogs. Fill builds the structure and adds the hook only in
 * the full-screen case. Run brackets the dialog call with the palette callback. The open form
 * empties its buffer first and can split a multi-file result into paths, while the save form can
 * keep text as a proposed name. SelectStageFile combines these steps in dialog mode for stage and
 * replay files.
 */
#include "ui/file_dialog.h"

#include <cstring>

#include "core/shell_link.h"
#include "platform/window.h"
#include "ui/windows_version.h"

void (*g_lpfnFileDialogPalette)(int restore) = nullptr;

namespace {

// Steps 1 to 3 of both dialogs: the structure, the hook, the palette.
OPENFILENAMEA Fill(HWND hOwner, char* buffer, int size, const char* initialDir, const char* title, const char* filter,
                   const char* defExt, DWORD flags) {
  // Starts from a zeroed structure with no file-title buffer. The hook is set only when all three
  // conditions hold.
  OPENFILENAMEA ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400;
  ofn.hwndOwner = hOwner;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.lpstrFileTitle = nullptr;
  ofn.nMaxFileTitle = MAX_PATH;
  ofn.lpstrInitialDir = initialDir;
  ofn.lpstrTitle = title;
  ofn.Flags = flags;
  ofn.lpstrDefExt = defExt;
  if (UseFileDialogHook(DDInitDone != 0, DDWindowMode == 0, IsWindowsAtLeast(6, 0))) {
    ofn.Flags |= OFN_ENABLEHOOK;
    ofn.lpfnHook = &OfnHookProc;
  }
  return ofn;
}

BOOL Run(OPENFILENAMEA& ofn, bool save) {
  // Called with 0 before the dialog and with 1 after it, whether or not a file was chosen.
  if (g_lpfnFileDialogPalette) g_lpfnFileDialogPalette(0);
  const BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (g_lpfnFileDialogPalette) g_lpfnFileDialogPalette(1);
  return chosen;
}

}  // namespace

bool UseFileDialogHook(bool hasDrawingContext, bool fullScreen, bool atLeastVersion6) {
  return hasDrawingContext && fullScreen && atLeastVersion6;
}

LRESULT OfnHookProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

std::string MakeFileFilter(const char* description, const char* patterns) {
  // ("Text", "*.txt") gives "Text\0*.txt\0\0", and a null argument counts as empty.
  std::string f = description ? description : "";
  f.push_back('\0');
  f += patterns ? patterns : "";
  f.push_back('\0');
  f.push_back('\0');
  return f;
}

void SplitMultiSelectBuffer(const char* buffer, size_t size, std::vector<std::string>& out) {
  std::vector<std::string> parts;
  size_t i = 0;
  // Reads parts until an empty one or the buffer's end, with each part bounded by strnlen.
  // "C:\d\0a\0b\0\0" gives "C:\d\a" and "C:\d\b".
  while (i < size && buffer[i]) {
    const size_t n = strnlen(buffer + i, size - i);
    parts.emplace_back(buffer + i, n);
    i += n + 1;
  }
  if (parts.empty()) return;
  if (parts.size() == 1) {
    out.push_back(parts[0]);
    return;
  }
  // Only the names of this choice are joined to its folder; entries the caller had stay.
  for (size_t k = 1; k < parts.size(); ++k) out.push_back(parts[0] + "\\" + parts[k]);
}

int OpenFileDialog(HWND hOwner, char* buffer, int size, const char* initialDir, const char* title,
                   const char* filter, const char* defExt, int multi, std::vector<std::string>* outPaths) {
  // A null buffer or a size of 0 or less returns 0 without showing a dialog. Zeroing the buffer
  // lets the split stop at the end of the result, and hInstance is taken from the owner window.
  if (!buffer || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  OPENFILENAMEA ofn = Fill(hOwner, buffer, size, initialDir, title, filter, defExt,
                           multi ? OPEN_FILES_FLAGS : OPEN_FILE_FLAGS);
  ofn.hInstance = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(GetWindowLongA(hOwner, GWL_HINSTANCE)));
  if (!Run(ofn, false)) return 0;
  if (outPaths) SplitMultiSelectBuffer(buffer, static_cast<size_t>(size), *outPaths);
  return 1;
}

int SaveFileDialog(HWND hOwner, char* buffer, int size, const char* initialDir, const char* title,
                   const char* filter, const char* defExt, int keep) {
  if (!buffer || size <= 0) return 0;
  if (!keep) buffer[0] = 0;
  // The last byte is zeroed so that kept text is always terminated.
  buffer[size - 1] = 0;
  OPENFILENAMEA ofn = Fill(hOwner, buffer, size, initialDir, title, filter, defExt, SAVE_FILE_FLAGS);
  return Run(ofn, true) ? 1 : 0;
}

void BeginDialogMode() {
  // Both functions do nothing while g_lpfnDDSetDialogMode is null.
  if (g_lpfnDDSetDialogMode) g_lpfnDDSetDialogMode(1);
}

void EndDialogMode() {
  if (g_lpfnDDSetDialogMode) g_lpfnDDSetDialogMode(0);
}

int SelectStageFile(HWND hOwner, std::string& path, int english) {
  // The patterns name the stage files "name.stg4_NNN" and the replays "name.rpl4_NNN".
  const std::string filter = MakeFileFilter("StageFile ( *.stg4_*;*.rpl4_* )", "*.stg4_*;*.rpl4_*");
  // Dialog mode ends even on a cancel, and the path is then empty.
  std::vector<char> buffer(FILE_DIALOG_PATH_BYTES);
  BeginDialogMode();
  const int chosen = OpenFileDialog(hOwner, buffer.data(), FILE_DIALOG_PATH_BYTES, "data\\stg4\\",
                                    english ? "Load stage file" : "ステージファイルの読み込み", filter.c_str(), nullptr,
                                    0, nullptr);
  EndDialogMode();
  path = chosen ? buffer.data() : "";
  return chosen;
}
