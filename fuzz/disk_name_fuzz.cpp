// Fuzz target of the mapping between names on the disk and the system's Shift-JIS names: any
// bytes, cut at '/' and NUL into the names a folder can hold, go to a Shift-JIS name and back to
// the same bytes (a UTF-8 name in its UTF-8 form, any other in its raw form, and every name in
// the form of its bytes); no Shift-JIS name of a disk name holds a separator or a NUL. The whole
// input, read as the system's text, shows as valid UTF-8, and as a command-line path it keeps
// its slashes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/disk_name.h"
#include "platform/sjis.h"

namespace {

// Whether the system, splitting a path as it does (a byte after a lead byte belongs to it), finds
// a separator or a NUL in the name.
bool HoldsSeparator(std::string_view sjis) {
  for (size_t i = 0; i < sjis.size(); ++i) {
    if (IsSjisLeadByte(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size()) {
      if (sjis[++i] == '\0') return true;
    } else if (sjis[i] == '\\' || sjis[i] == '/' || sjis[i] == '\0') {
      return true;
    }
  }
  return false;
}

void CheckName(std::string_view name) {
  const std::string sjis = DiskNameToSjis(name);
  if (HoldsSeparator(sjis)) __builtin_trap();
  const std::string back = IsValidUtf8(name) ? SjisNameToDisk(sjis) : SjisNameToRawDisk(sjis);
  if (back != name) __builtin_trap();
  if (SjisNameToDisk(DiskNameToSjisBytes(name)) != name) __builtin_trap();
  if (FoldedName(sjis) != FoldedName(sjis)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && all[i] != '/' && all[i] != '\0') continue;
    CheckName(all.substr(start, i - start));
    start = i + 1;
  }
  if (!IsValidUtf8(SjisToUtf8(all))) __builtin_trap();
  if (!IsValidUtf8(DiskNameToUtf8(all))) __builtin_trap();
  // A '/' is never a byte of a two-byte character nor of an escape: every one is kept.
  const std::string argument = ArgumentPathToSjis(all);
  if (std::count(argument.begin(), argument.end(), '/') != std::count(all.begin(), all.end(), '/')) __builtin_trap();
  for (size_t i = 0; i < size; ++i) {
    char32_t unit;
    const size_t n = NameEscapeAt(all, i, &unit);
    if (n > size - i) __builtin_trap();
  }
  return 0;
}
