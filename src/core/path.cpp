#include "core/path.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/text.h"
#include "platform/file.h"

namespace {

void CopyPath(char* dst, const char* src) { std::snprintf(dst, MAX_PATH, "%s", src ? src : ""); }

// Position of the last folder-separating backslash, skipping one that is the trail byte of a
// Shift-JIS pair; -1 when there is none.
long LastSeparator(const char* path) {
  for (long i = static_cast<long>(std::strlen(path)) - 1; i >= 0; --i) {
    if (path[i] != '\\') continue;
    if (i > 0 && IsDbcsPair(path + i - 1)) continue;
    return i;
  }
  return -1;
}

// The working folder in the program's form, whatever its length.
bool CurrentFolder(std::string& out) {
  // The size asked first; the folder may change between the two calls, so ask until it fits.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD need = GetCurrentDirectoryA(0, nullptr);
    if (need == 0) return false;
    std::vector<char> buf(need);
    const DWORD n = GetCurrentDirectoryA(need, buf.data());
    if (n == 0) return false;
    if (n < need) {
      out.assign(buf.data(), n);
      return true;
    }
  }
  return false;
}

}  // namespace

int MakeRelativePathStr(std::string& path) {
  if (PathIsRelativeA(path.c_str())) return 1;
  std::string cur;
  if (!CurrentFolder(cur)) return 0;
  std::string rel;
  if (!RelativePathTo(&rel, cur.c_str(), FILE_ATTRIBUTE_DIRECTORY, path.c_str(), 0)) return 0;
  path = std::move(rel);
  return 1;
}

int MakeRelativePath(char* path) {
  std::string s = path;
  if (!MakeRelativePathStr(s) || s.size() >= static_cast<size_t>(MAX_PATH)) return 0;
  CopyPath(path, s.c_str());
  return 1;
}

int MakeFullPathStr(std::string& path) {
  if (!PathIsRelativeA(path.c_str())) return 1;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD need = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (need == 0) return 0;
    std::vector<char> buf(need);
    const DWORD n = GetFullPathNameA(path.c_str(), need, buf.data(), nullptr);
    if (n == 0) return 0;
    if (n < need) {
      path.assign(buf.data(), n);
      return 1;
    }
  }
  return 0;
}

int MakeFullPath(char* path) {
  std::string s = path;
  if (!MakeFullPathStr(s) || s.size() >= static_cast<size_t>(MAX_PATH)) return 0;
  CopyPath(path, s.c_str());
  return 1;
}

void StripDirectory(char* path) {
  const long i = LastSeparator(path);
  if (i < 0) return;
  std::memmove(path, path + i + 1, std::strlen(path + i + 1) + 1);
}

void StripDirectoryStr(std::string& path) {
  const long i = LastSeparator(path.c_str());
  if (i >= 0) path.erase(0, static_cast<size_t>(i) + 1);
}

int ChangeExtensionStr(std::string& dst, const char* src, const char* ext) {
  std::string name = src ? src : "";
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    dst = std::move(name);
    return 0;
  }
  name.resize(ext ? dot + 1 : dot);
  if (ext) name += ext;
  dst = std::move(name);
  return 1;
}

int ChangeExtension(char* dst, const char* src, const char* ext) {
  std::string out;
  const int r = ChangeExtensionStr(out, src, ext);
  CopyPath(dst, out.c_str());
  return r;
}

int RemoveExtension(char* path) {
  char* dot = std::strrchr(path, '.');
  if (!dot) return 0;
  *dot = 0;
  return 1;
}

int RemoveExtensionStr(std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return 0;
  path.resize(dot);
  return 1;
}

int GetExtension(char* dst, const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot) return 0;
  CopyPath(dst, dot + 1);
  return 1;
}

int MakeNumberedNameStr(std::string& dst, const char* src, int a, int b) {
  const char* dot = std::strrchr(src, '.');
  if (!dot) return 0;
  dst.assign(src, static_cast<size_t>(dot - src));
  dst += '_';
  dst += static_cast<char>('0' + a);
  dst += static_cast<char>('0' + b);
  dst += dot;
  return 1;
}

int MakeNumberedName(char* dst, const char* src, int a, int b) {
  std::string out;
  if (!MakeNumberedNameStr(out, src, a, b)) return 0;
  CopyPath(dst, out.c_str());
  return 1;
}

// The highest-numbered existing regular file "name_000" .. "name_999", where name is the base
// with its extension changed. The folder is listed once instead of testing the thousand names one
// by one; the name returned is built from the base as the tests would have built it.
namespace {

// Whether the first n bytes of the text end on a whole character (not inside a lead and trail
// byte pair).
bool EndsOnCharacter(const std::string& text, size_t n) {
  size_t i = 0;
  while (i < n) i += IsDbcsPair(text.c_str() + i) ? 2 : 1;
  return i == n;
}

}  // namespace

int FindLastNumberedFileStr(std::string& out, const char* base, const char* ext) {
  std::string name;
  ChangeExtensionStr(name, base, ext);
  long sep = LastSeparator(name.c_str());
  // A "/" also separates folders for the file system.
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) sep = std::max(sep, static_cast<long>(slash));
  const std::string folder = sep >= 0 ? name.substr(0, static_cast<size_t>(sep) + 1) : std::string(".");
  const std::string file = name.substr(static_cast<size_t>(sep + 1));
  int best = -1;
  // The folder's names as the program sees them: "_" and three digits after a name that is the
  // same as this one without regard to case (whose bytes may differ in number: a byte that is no
  // character is listed as a code of two).
  for (const std::string& entry : ListFolder(folder.c_str())) {
    if (entry.size() < 4) continue;
    const size_t stem = entry.size() - 4;
    if (entry[stem] != '_' || !EndsOnCharacter(entry, stem)) continue;
    const char* d = entry.c_str() + stem + 1;
    if (d[0] < '0' || d[0] > '9' || d[1] < '0' || d[1] > '9' || d[2] < '0' || d[2] > '9') continue;
    if (!SameFileName(std::string_view(entry).substr(0, stem), file)) continue;
    int n = (d[0] - '0') * 100 + (d[1] - '0') * 10 + (d[2] - '0');
    if (n <= best) continue;
    // Only a regular file is a version: a folder or FIFO under such a name hides none.
    const std::string path = sep >= 0 ? folder + entry : entry;
    if (GetFileAttributesA(path.c_str()) != FILE_ATTRIBUTE_ARCHIVE) continue;
    best = n;
  }
  if (best < 0) return 0;
  out = name + "_" + static_cast<char>('0' + best / 100) + static_cast<char>('0' + best / 10 % 10) +
        static_cast<char>('0' + best % 10);
  return 1;
}

int FindLastNumberedFile(char* dst, const char* base, const char* ext) {
  std::string out;
  if (!FindLastNumberedFileStr(out, base, ext)) return 0;
  CopyPath(dst, out.c_str());
  return 1;
}
