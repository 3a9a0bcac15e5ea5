/*
 * A file open and save dialog standing in for GetOpenFileNameA and GetSaveFileNameA. RunChooser
 * reads the filter and the first folder into a Chooser on its own stack, points g_chooser at it
 * and runs a modal dialog built from kItems. ChooserProc handles the messages: Fill lists the
 * current folder, Navigate moves to another one, and Choose checks the chosen name and writes the
 * result into the caller's OPENFILENAMEA. All of these reach the shared state only through
 * g_chooser, which is set only while the dialog runs, so only one chooser can be open at a time.
 */
#include "platform/file_chooser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dialog.h"
#include "platform/disk_name.h"
#include "platform/file.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kNameLabel = 1090;
constexpr int kFilterLabel = 1089;

// The rows are the folder line, the list, the name edit with its label, the type line with its
// label, and OK and Cancel; ChooserProc reads the controls back by the FILE_DIALOG_* ids.
const DialogItemTemplate kItems[] = {
    {"static", "", WS_CHILD | WS_VISIBLE | SS_LEFT, FILE_DIALOG_FOLDER, 7, 6, 359, 10},
    {"listbox", nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY, FILE_DIALOG_LIST, 7, 18, 359,
     160},
    {"static", "ファイル名:", WS_CHILD | WS_VISIBLE | SS_LEFT, kNameLabel, 7, 187, 50, 10},
    {"edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, FILE_DIALOG_NAME, 60, 185, 236, 12},
    {"static", "ファイルの種類:", WS_CHILD | WS_VISIBLE | SS_LEFT, kFilterLabel, 7, 205, 50, 10},
    {"static", "", WS_CHILD | WS_VISIBLE | SS_LEFT, FILE_DIALOG_FILTER, 60, 205, 236, 10},
    {"button", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 306, 184, 60, 14},
    {"button", "キャンセル", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 306, 202, 60, 14},
};

// name is what Navigate joins to the folder; shown is what the list displays and what Choose
// resolves.
struct Entry {
  std::string name;   // on the disk
  std::string shown;  // as the system sees it: the name that opens this entry (EntryNamesToSjis)
  bool folder = false;
};

// entries is kept in list row order, so a row index from LB_GETCURSEL indexes it directly.
struct Chooser {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  fs::path folder;
  std::vector<std::string> patterns;
  std::string filterText;
  std::vector<Entry> entries;
};

// This points at RunChooser's local Chooser and is non-null only while its dialog runs.
Chooser* g_chooser = nullptr;

std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// '*' any run, '?' any one byte; compared without regard to case.
bool Matches(const std::string& pattern, const std::string& name) {
  // A star first matches nothing; on a mismatch the last star takes one more byte and matching
  // resumes. For example, "*.txt" against "a.txt" fails at '.' against 'a', then retries with the
  // star holding "a", and matches.
  const std::string p = LowerCase(pattern), n = LowerCase(name);
  size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// The filter's n-th pair (1-based; 0 is the first): its description and its patterns.
void ReadFilter(Chooser& c) {
  const char* f = c.ofn->lpstrFilter;
  // A filter index of 0 is taken as the first pair.
  const DWORD want = c.ofn->nFilterIndex ? c.ofn->nFilterIndex : 1;
  // The filter is a list of description and pattern strings, each with its zero, and it ends at an
  // empty string.
  for (DWORD i = 1; f && *f; ++i) {
    const char* desc = f;
    const char* pat = desc + std::strlen(desc) + 1;
    // The first pair is kept while no later pair equals want, so an index past the list falls back
    // to it.
    if (i == want || c.filterText.empty()) {
      c.filterText = desc;
      c.patterns.clear();
      // Patterns are turned into disk names because Fill matches them against disk names.
      std::string all = SjisNameToDisk(pat);
      size_t start = 0;
      // The test is <= so the piece after the last ';' is also taken. For example, "*.txt;*.log"
      // gives "*.txt" (end 5), then "*.log" (end 11), then start 12 stops the loop.
      while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string one = all.substr(start, end - start);
        one.erase(0, one.find_first_not_of(' '));
        one.erase(one.find_last_not_of(' ') + 1);
        if (!one.empty()) c.patterns.push_back(one);
        start = end + 1;
      }
      if (i == want) break;
    }
    // An empty pattern string is the end of the list, so nothing past it is read.
    if (!*pat) break;
    f = pat + std::strlen(pat) + 1;
  }
  if (c.patterns.empty()) c.patterns.push_back("*");
}

// The program's form of a path on the disk: Shift-JIS with backslashes, relative to the
// working folder below it, else absolute with a leading backslash. Each name is the one that
// reaches its own entry of the folder above it.
std::string ProgramPath(const fs::path& p) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // Taking p as /w/g/save with cwd /w/g gives rel "save", which is below. /tmp gives "../../tmp",
  // which is not below and comes out absolute as "\tmp". cwd itself gives ".", which is also
  // written out absolute.
  const fs::path rel = p.lexically_relative(cwd);
  std::string out;
  const bool below = !ec && !rel.empty() && *rel.begin() != ".." && rel != ".";
  fs::path folder = below ? cwd : p.root_path();
  for (const fs::path& part : below ? rel : p.relative_path()) {
    // A relative result has no separator before its first name; an absolute one has one before
    // every name.
    if (!out.empty() || !below) out += '\\';
    out += EntryNameToSjis(folder.string(), part.string());
    folder /= part;
  }
  return out;
}

void Fill(HWND hDlg) {
  Chooser& c = *g_chooser;
  c.entries.clear();
  std::vector<Entry> all, folders, files;
  std::error_code ec;
  // An error ends the listing, so an unreadable folder shows only what was read. A failed type
  // test counts as not a folder.
  for (fs::directory_iterator it(c.folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    all.push_back(Entry{it->path().filename().string(), std::string(), it->is_directory(typeError)});
  }
  // Each entry under the name that opens it: of a raw Shift-JIS name and its UTF-8 twin, the
  // twin takes the plain name and the raw one is shown by its bytes, not as a second copy.
  std::vector<std::string> names;
  names.reserve(all.size());
  for (const Entry& e : all) names.push_back(e.name);
  // Names are mapped over the whole folder before filtering, so a twin that is hidden by the
  // filter still decides which name gets the bytes; shown[i] belongs to all[i].
  const std::vector<std::string> shown = EntryNamesToSjis(names);
  for (size_t i = 0; i < all.size(); ++i) {
    Entry& e = all[i];
    // Folders are always listed; files only when their disk name matches one of the patterns.
    if (!e.folder && !std::any_of(c.patterns.begin(), c.patterns.end(), [&](const std::string& p) { return Matches(p, e.name); })) {
      continue;
    }
    e.shown = shown[i];
    (e.folder ? folders : files).push_back(std::move(e));
  }
  // The sort key is the lowercased disk name, not the shown name.
  auto byName = [](const Entry& a, const Entry& b) { return LowerCase(a.name) < LowerCase(b.name); };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  // The ".." row is added unless the folder is a root; Activate maps it to parent_path.
  if (c.folder.has_relative_path()) c.entries.push_back(Entry{"..", "..", true});
  c.entries.insert(c.entries.end(), folders.begin(), folders.end());
  c.entries.insert(c.entries.end(), files.begin(), files.end());
  HWND list = GetDlgItem(hDlg, FILE_DIALOG_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < c.entries.size(); ++i) {
    const Entry& e = c.entries[i];
    const std::string row = e.folder ? "[" + e.shown + "]" : e.shown;
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  // The first row is selected, so that the arrows start from the top.
  if (!c.entries.empty()) SendMessageA(list, LB_SETCURSEL, 0, 0);
  const std::string shownFolder = ProgramPath(c.folder);
  SetDlgItemTextA(hDlg, FILE_DIALOG_FOLDER, shownFolder.empty() ? "." : shownFolder.c_str());
}

void Navigate(HWND hDlg, const fs::path& to) {
  std::error_code ec;
  // A path that cannot be made canonical, or that is not a folder, leaves the dialog as it was.
  fs::path next = fs::weakly_canonical(to, ec);
  if (ec || !fs::is_directory(next, ec)) return;
  g_chooser->folder = next;
  // Only the open dialog clears the name; a save keeps the name typed.
  if (!g_chooser->save) SetDlgItemTextA(hDlg, FILE_DIALOG_NAME, "");
  Fill(hDlg);
}

void Message(HWND hDlg, const std::string& text) {
  MessageBoxA(hDlg, text.c_str(), g_chooser->ofn->lpstrTitle ? g_chooser->ofn->lpstrTitle : "", MB_OK | MB_ICONWARNING);
}

// Takes the name typed or chosen (Shift-JIS): a folder opens, a file ends the dialog.
void Choose(HWND hDlg, const std::string& sjisName) {
  Chooser& c = *g_chooser;
  if (sjisName.empty()) return;
  // Through the resolver, as every name the system gives: relative names from the folder shown.
  const std::string folder = ProgramPath(c.folder);
  const bool absolute = sjisName[0] == '\\' || sjisName[0] == '/';
  fs::path path = ResolvePath(absolute ? sjisName : folder + "\\" + sjisName);
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    Navigate(hDlg, path);
    return;
  }
  // The default extension is added only when the name has no dot at all: "slot1" with "dat"
  // becomes "slot1.dat", while "v1.2" gets none.
  if (c.save && c.ofn->lpstrDefExt && *c.ofn->lpstrDefExt && path.filename().string().find('.') == std::string::npos) {
    std::string extension = SjisNameToDisk(c.ofn->lpstrDefExt);
    extension.insert(extension.begin(), '.');
    path += extension;
  }
  // The name as chosen, before a link in it is followed.
  const std::string chosen = DiskNameToSjis(path.filename().string());
  path = fs::weakly_canonical(path, ec);
  const fs::file_status status = fs::status(path, ec);
  const bool exists = fs::exists(status);
  const std::string shown = EntryNameToSjis(path.parent_path().string(), path.filename().string());
  if (!c.save && !exists) {
    Message(hDlg, shown + "\nファイルが見つかりません。\nThe file was not found.");
    return;
  }
  // A FIFO, device or socket under the name can be neither read nor written as a file.
  if (exists && !fs::is_regular_file(status)) {
    Message(hDlg, chosen + "\nファイルではありません。\nThis is not a file.");
    return;
  }
  // The overwrite question is asked only for a save whose flags ask for it; any answer but Yes
  // keeps the dialog open.
  if (c.save && exists && (c.ofn->Flags & OFN_OVERWRITEPROMPT)) {
    const std::string ask = shown + " は既に存在します。\n上書きしますか？\n" + shown + " already exists. Replace it?";
    if (MessageBoxA(hDlg, ask.c_str(), c.ofn->lpstrTitle ? c.ofn->lpstrTitle : "", MB_YESNO | MB_ICONWARNING) != IDYES) {
      return;
    }
  }
  const std::string out = ProgramPath(path);
  // With multiselect the result needs a second zero. For example, "save\a.dat" (10 bytes) needs 11
  // bytes, or 12 with multiselect.
  const size_t need = out.size() + ((!c.save && (c.ofn->Flags & OFN_ALLOWMULTISELECT)) ? 2 : 1);
  if (!c.ofn->lpstrFile || need > c.ofn->nMaxFile) {
    Message(hDlg, out + "\nパスが長すぎます。\nThe path is too long.");
    return;
  }
  // Clearing need bytes also writes the closing zero or zeros.
  std::memset(c.ofn->lpstrFile, 0, need);
  std::memcpy(c.ofn->lpstrFile, out.data(), out.size());
  const size_t slash = out.rfind('\\');
  const size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = out.rfind('.');
  // For "save\a.dat": the slash is at 4, fileStart 5 and the dot 6, giving offsets 5 and 7. A dot
  // only inside a folder name gives an extension offset of 0.
  c.ofn->nFileOffset = static_cast<WORD>(fileStart);
  c.ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= fileStart ? dot + 1 : 0);
  if (c.ofn->lpstrFileTitle && c.ofn->nMaxFileTitle > 0) {
    // snprintf cuts the title to nMaxFileTitle, zero included.
    std::snprintf(c.ofn->lpstrFileTitle, c.ofn->nMaxFileTitle, "%s", out.c_str() + fileStart);
  }
  // The result 1 is the only one RunChooser turns into TRUE.
  EndDialog(hDlg, 1);
}

void Activate(HWND hDlg, int index) {
  Chooser& c = *g_chooser;
  if (index < 0 || index >= static_cast<int>(c.entries.size())) return;
  const Entry& e = c.entries[static_cast<size_t>(index)];
  if (e.folder) {
    Navigate(hDlg, e.name == ".." ? c.folder.parent_path() : c.folder / e.name);
  } else {
    // A listed file goes through Choose by its shown name, just as a typed name does.
    Choose(hDlg, e.shown);
  }
}

LRESULT ChooserProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  Chooser& c = *g_chooser;
  // A nonzero result from the hook ends handling of the message here.
  if ((c.ofn->Flags & OFN_ENABLEHOOK) && c.ofn->lpfnHook) {
    if (LRESULT r = c.ofn->lpfnHook(hDlg, msg, wParam, lParam)) return r;
  }
  switch (msg) {
    case WM_INITDIALOG: {
      if (c.ofn->lpstrTitle) SetWindowTextA(hDlg, c.ofn->lpstrTitle);
      SetDlgItemTextA(hDlg, IDOK, c.save ? "保存" : "開く");
      SetDlgItemTextA(hDlg, FILE_DIALOG_FILTER, c.filterText.c_str());
      Fill(hDlg);
      HWND list = GetDlgItem(hDlg, FILE_DIALOG_LIST);
      HWND name = GetDlgItem(hDlg, FILE_DIALOG_NAME);
      // A name typed here may hold any character a name on the disk can.
      dialog_internal::MarkFileNameField(name);
      if (c.save) {
        SetDlgItemTextA(hDlg, FILE_DIALOG_NAME, c.ofn->lpstrFile ? c.ofn->lpstrFile : "");
        SetFocus(name);
        SendMessageA(name, EM_SETSEL, 0, -1);
      } else {
        SetFocus(list);
      }
      // FALSE keeps the focus set above instead of the default one.
      return FALSE;
    }
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam), code = HIWORD(wParam);
      HWND list = GetDlgItem(hDlg, FILE_DIALOG_LIST);
      // Selecting a file copies its name into the edit; selecting a folder leaves the edit as it
      // is.
      if (id == FILE_DIALOG_LIST && code == LBN_SELCHANGE) {
        const LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (i >= 0 && i < static_cast<LRESULT>(c.entries.size())) {
          const Entry& e = c.entries[static_cast<size_t>(i)];
          if (!e.folder) SetDlgItemTextA(hDlg, FILE_DIALOG_NAME, e.shown.c_str());
        }
      } else if (id == FILE_DIALOG_LIST && code == LBN_DBLCLK) {
        Activate(hDlg, static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)));
      } else if (id == IDOK && code == BN_CLICKED) {
        // OK (or Enter) acts on the selected row while the list has focus, and on the typed name
        // otherwise.
        if (GetFocus() == list) {
          Activate(hDlg, static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)));
        } else {
          // The name typed, whole.
          const LRESULT length = SendMessageA(GetDlgItem(hDlg, FILE_DIALOG_NAME), WM_GETTEXTLENGTH, 0, 0);
          // The buffer is one byte longer than the text for its zero; the max keeps a negative
          // length from wrapping.
          std::vector<char> name(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1);
          GetDlgItemTextA(hDlg, FILE_DIALOG_NAME, name.data(), static_cast<int>(name.size()));
          Choose(hDlg, name.data());
        }
      } else if (id == IDCANCEL && code == BN_CLICKED) {
        EndDialog(hDlg, 0);
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL RunChooser(OPENFILENAMEA* ofn, bool save) {
  // A call made while a chooser is open fails instead of replacing the shared state.
  if (!ofn || g_chooser) return FALSE;
  Chooser c;
  c.ofn = ofn;
  c.save = save;
  ReadFilter(c);
  std::error_code ec;
  // The initial folder goes through the resolver like any stored name; with none the working
  // folder is used.
  const std::string initial = ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? ResolvePath(ofn->lpstrInitialDir) : ".";
  c.folder = fs::weakly_canonical(fs::absolute(initial, ec), ec);
  // A folder that cannot be resolved, or is not a folder, falls back to the working folder.
  if (ec || !fs::is_directory(c.folder, ec)) c.folder = fs::current_path(ec);
  const DialogTemplate t = {WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, ofn->lpstrTitle, 373, 226,
                            kItems, static_cast<int>(sizeof kItems / sizeof kItems[0])};
  g_chooser = &c;
  const LRESULT r = DialogBoxIndirectParamA(nullptr, &t, ofn->hwndOwner, &ChooserProc, 0);
  // This is cleared at once, because c goes out of scope when RunChooser returns.
  g_chooser = nullptr;
  return r == 1 ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return RunChooser(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return RunChooser(ofn, true); }
