#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/disk_name.h"
#include "platform/sjis.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits a Shift-JIS path into its components. A byte that follows a lead byte belongs to
// that character, even when it is 0x5C (the backslash), so it never separates.
std::vector<std::string> SplitSjisPath(std::string_view p, bool* absolute) {
  std::vector<std::string> comps;
  *absolute = !p.empty() && IsSeparator(p[0]);
  std::string cur;
  for (size_t i = 0; i < p.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (IsSjisLeadByte(c) && i + 1 < p.size()) {
      cur.push_back(p[i]);
      cur.push_back(p[++i]);
    } else if (IsSeparator(p[i])) {
      if (!cur.empty()) comps.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(p[i]);
    }
  }
  if (!cur.empty()) comps.push_back(std::move(cur));
  return comps;
}

// True when the last character of a Shift-JIS path is a separator (a trail byte 0x5C is not).
bool EndsWithSeparator(std::string_view p) {
  bool last = false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (IsSjisLeadByte(static_cast<unsigned char>(p[i])) && i + 1 < p.size()) {
      ++i;
      last = false;
    } else {
      last = IsSeparator(p[i]);
    }
  }
  return last;
}

std::string JoinPath(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The names of a folder's entries ("." and ".." left out); false when it cannot be read.
bool ReadFolder(const std::string& dir, std::vector<std::string>* entries) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string_view n(e->d_name);
    if (n != "." && n != "..") entries->emplace_back(n);
  }
  closedir(d);
  return true;
}

// The entry of folder dir that is the system's name `name` without regard to case, compared as
// the system sees the entries; the smallest such entry when there are several, so the choice
// does not depend on the folder's order. The folder is read once.
bool FindNoCase(const std::string& dir, std::string_view name, std::string* found) {
  std::vector<std::string> entries;
  if (!ReadFolder(dir, &entries)) return false;
  const std::u32string want = FoldedName(name);
  bool any = false;
  for (const std::string& entry : entries) {
    if ((!any || entry < *found) && FoldedName(DiskNameToSjis(entry)) == want) {
      *found = entry;
      any = true;
    }
  }
  return any;
}

// Folds "." and ".." out of a list of components.
std::vector<std::string> Normalize(const std::vector<std::string>& comps) {
  std::vector<std::string> out;
  for (const std::string& c : comps) {
    if (c == ".") continue;
    if (c == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(c);
  }
  return out;
}

// Copies text with its zero into a caller's buffer, with the Windows result convention.
DWORD CopyOut(const std::string& text, DWORD size, char* buf) {
  if (text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

// The working folder as components of a Shift-JIS path.
// Each folder of the way takes the name that reaches it, so that a raw Shift-JIS folder beside
// its UTF-8 twin is named by its bytes and a path made from it leads back to it.
bool CurrentComponents(std::vector<std::string>* comps) {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return false;
  comps->clear();
  std::string folder = "/";
  std::string_view rest(buf);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty()) continue;
    comps->push_back(EntryNameToSjis(folder, name));
    folder = JoinPath(folder, std::string(name));
  }
  return true;
}

// Joins components with backslashes; rooted adds a leading backslash.
std::string JoinSjis(const std::vector<std::string>& comps, size_t from = 0, bool rooted = false) {
  std::string out;
  if (rooted) out += '\\';
  for (size_t i = from; i < comps.size(); ++i) {
    if (i > from) out += '\\';
    out += comps[i];
  }
  return out;
}

}  // namespace

namespace {

// ResolvePath; *last receives what stat says of the path found when its last name was looked up
// by stat (*lastKnown tells whether it was).
std::string ResolvePathStat(std::string_view sjisPath, struct stat* last, bool* lastKnown) {
  *lastKnown = false;
  if (sjisPath.empty()) return std::string();
  bool absolute;
  std::vector<std::string> comps = SplitSjisPath(sjisPath, &absolute);
  std::string cur = absolute ? "/" : "";
  bool missing = false;
  for (size_t i = 0; i < comps.size(); ++i) {
    const std::string& c = comps[i];
    if (c == "." || c == "..") {
      cur = JoinPath(cur, c);
      continue;
    }
    const std::string name = SjisNameToDisk(c);
    if (!missing) {
      // The name as this system writes it, then as an archive made on Windows unpacks it, then
      // any entry that is the same name without regard to case.
      std::string exact = JoinPath(cur, name);
      if (stat(exact.c_str(), last) == 0) {
        *lastKnown = i + 1 == comps.size();
        cur = exact;
        continue;
      }
      const std::string raw = SjisNameToRawDisk(c);
      if (raw != name && Exists(JoinPath(cur, raw))) {
        cur = JoinPath(cur, raw);
        continue;
      }
      std::string found;
      if (FindNoCase(cur, c, &found)) {
        cur = JoinPath(cur, found);
        continue;
      }
      missing = true;
    }
    cur = JoinPath(cur, name);
  }
  return cur.empty() ? std::string(".") : cur;
}

}  // namespace

std::string ResolvePath(std::string_view sjisPath) {
  struct stat st;
  bool known;
  return ResolvePathStat(sjisPath, &st, &known);
}

FILE* FileOpen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  char m[8];
  size_t n = 0;
  int access = -1;
  bool plus = false, exclusive = false;
  for (const char* p = mode; *p && n + 1 < sizeof m; ++p) {
    if (*p == 't') continue;
    m[n++] = *p;
    if (access < 0 && (*p == 'r' || *p == 'w' || *p == 'a')) access = *p;
    if (*p == '+') plus = true;
    if (*p == 'x') exclusive = true;
  }
  m[n] = 0;
  if (access < 0) {
    errno = EINVAL;
    return nullptr;
  }
  struct stat st;
  bool known;
  std::string resolved = ResolvePathStat(path, &st, &known);
  if (resolved.empty()) return nullptr;
  // What the name holds is looked at first (the path's resolution looked already, mostly): a
  // FIFO or a device is never opened.
  if ((known || stat(resolved.c_str(), &st) == 0) && !S_ISREG(st.st_mode)) {
    errno = FILE_ERROR_NOT_A_FILE;
    return nullptr;
  }
  int flags = plus ? O_RDWR : access == 'r' ? O_RDONLY : O_WRONLY;
  if (access != 'r') flags |= O_CREAT;
  if (access == 'a') flags |= O_APPEND;
  if (exclusive) flags |= O_EXCL;
  // Should the name have changed since, the open still does not wait (a FIFO without its other
  // end), and what it opened is looked at again before anything is read, written or cut.
  const int fd = open(resolved.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = FILE_ERROR_NOT_A_FILE;
    return nullptr;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  if (access == 'w' && ftruncate(fd, 0) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  FILE* fp = fdopen(fd, m);
  if (!fp) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return fp;
}

const char* FileErrorText(int error) {
  return error == FILE_ERROR_NOT_A_FILE ? "not a file" : std::strerror(error);
}

DWORD GetFileAttributesA(const char* path) {
  if (!path || !*path) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (stat(ResolvePath(path).c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  if (!S_ISREG(st.st_mode)) return FILE_ATTRIBUTE_DEVICE;
  return FILE_ATTRIBUTE_ARCHIVE;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, char* lpBuffer) {
  std::vector<std::string> comps;
  if (!CurrentComponents(&comps)) return 0;
  return CopyOut(JoinSjis(comps, 0, true), nBufferLength, lpBuffer);
}

DWORD GetFullPathNameA(const char* lpFileName, DWORD nBufferLength, char* lpBuffer, char** lpFilePart) {
  if (!lpFileName || !*lpFileName) return 0;
  bool absolute;
  std::vector<std::string> comps = SplitSjisPath(lpFileName, &absolute);
  if (!absolute) {
    std::vector<std::string> cwd;
    if (!CurrentComponents(&cwd)) return 0;
    cwd.insert(cwd.end(), comps.begin(), comps.end());
    comps = std::move(cwd);
  }
  comps = Normalize(comps);
  std::string full = JoinSjis(comps, 0, true);
  // A folder named with a trailing separator keeps it, and has no file part.
  const bool folder = EndsWithSeparator(lpFileName) && !comps.empty();
  if (folder) full += '\\';
  DWORD r = CopyOut(full, nBufferLength, lpBuffer);
  if (lpFilePart && r < nBufferLength) {
    *lpFilePart = comps.empty() || folder ? nullptr : lpBuffer + (full.size() - comps.back().size());
  }
  return r;
}

BOOL PathIsRelativeA(const char* path) {
  if (!path || !*path) return TRUE;
  if (IsSeparator(path[0])) return FALSE;
  unsigned char c = static_cast<unsigned char>(path[0]);
  bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (letter && path[1] == ':') return FALSE;
  return TRUE;
}

BOOL PathIsDirectoryA(const char* path) {
  return GetFileAttributesA(path) == FILE_ATTRIBUTE_DIRECTORY ? TRUE : FALSE;
}

BOOL CreateDirectoryA(const char* lpPathName, LPSECURITY_ATTRIBUTES) {
  if (!lpPathName || !*lpPathName) return FALSE;
  return mkdir(ResolvePath(lpPathName).c_str(), 0777) == 0 ? TRUE : FALSE;
}

BOOL RelativePathTo(std::string* out, const char* from, DWORD attrFrom, const char* to, DWORD) {
  if (!out || !from || !to) return FALSE;
  if (PathIsRelativeA(from) || PathIsRelativeA(to)) return FALSE;
  // Both must start at the same root: a separator, or the same drive letter.
  auto root = [](const char* p) -> std::string {
    if (IsSeparator(p[0])) return "\\";
    return std::string(1, static_cast<char>(p[0] | 0x20)) + ":";
  };
  if (root(from) != root(to)) return FALSE;
  auto strip = [](const char* p) { return IsSeparator(p[0]) ? p : p + 2; };
  bool absolute;
  std::vector<std::string> fromComps = Normalize(SplitSjisPath(strip(from), &absolute));
  std::vector<std::string> toComps = Normalize(SplitSjisPath(strip(to), &absolute));
  if (!(attrFrom & FILE_ATTRIBUTE_DIRECTORY) && !fromComps.empty()) fromComps.pop_back();
  size_t common = 0;
  while (common < fromComps.size() && common < toComps.size() &&
         FoldedName(fromComps[common]) == FoldedName(toComps[common])) {
    ++common;
  }
  std::string rel;
  size_t ups = fromComps.size() - common;
  if (ups == 0) {
    rel = common == toComps.size() ? "." : ".\\";
  } else {
    for (size_t i = 0; i < ups; ++i) rel += i + 1 < ups || common < toComps.size() ? "..\\" : "..";
  }
  rel += JoinSjis(toComps, common);
  *out = std::move(rel);
  return TRUE;
}

BOOL PathRelativePathToA(char* pszPath, const char* pszFrom, DWORD dwAttrFrom, const char* pszTo, DWORD dwAttrTo) {
  if (!pszPath) return FALSE;
  std::string out;
  if (!RelativePathTo(&out, pszFrom, dwAttrFrom, pszTo, dwAttrTo)) return FALSE;
  if (out.size() + 1 > static_cast<size_t>(MAX_PATH)) return FALSE;
  std::memcpy(pszPath, out.c_str(), out.size() + 1);
  return TRUE;
}

std::string EntryNameToSjis(const std::string& diskFolder, std::string_view diskName) {
  const std::string sjis = DiskNameToSjis(diskName);
  const std::string reached = SjisNameToDisk(sjis);
  if (reached == diskName || !Exists(JoinPath(diskFolder, reached))) return sjis;
  return DiskNameToSjisBytes(diskName);
}

std::vector<std::string> EntryNamesToSjis(const std::vector<std::string>& diskNames) {
  std::vector<std::string> sorted = diskNames;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> out;
  out.reserve(diskNames.size());
  for (const std::string& name : diskNames) {
    std::string sjis = DiskNameToSjis(name);
    const std::string reached = SjisNameToDisk(sjis);
    if (reached != name && std::binary_search(sorted.begin(), sorted.end(), reached)) sjis = DiskNameToSjisBytes(name);
    out.push_back(std::move(sjis));
  }
  return out;
}

std::vector<std::string> ListFolder(const char* sjisFolder) {
  std::vector<std::string> entries;
  if (!ReadFolder(ResolvePath(sjisFolder ? sjisFolder : ""), &entries)) return entries;
  return EntryNamesToSjis(entries);
}

bool SameFileName(std::string_view a, std::string_view b) {
  return FoldedName(a) == FoldedName(b);
}
