#include "platform/disk_name.h"

#include "platform/sjis.h"

namespace {

constexpr char32_t kByteUnit = 0xDC00;      // a byte b that is no character is the unit 0xDC00 + b
constexpr char32_t kPrivateFirst = 0xE000;  // the character of the first user-defined code
constexpr char32_t kLongEscape = 0x40000;   // the first unit written with four digits

constexpr unsigned char kShortMark = 0xFF;  // three digits follow
constexpr unsigned char kLongMark = 0xFE;   // four digits follow
constexpr unsigned char kDigitFirst = 0xA0;

bool IsPrivateUserChar(char32_t c) { return c >= kPrivateFirst && c < kPrivateFirst + kUserCodeCount; }

// Whether a character is written as an escape in a name: the backslash, and every character
// that has no code of code page 932 (the private-use characters of the user-defined area have
// theirs).
bool IsEscapedCharacter(char32_t c) {
  if (c == '\\') return true;
  if (c < 0x80 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  return !IsPrivateUserChar(c) && UnicodeToCp932(c) == 0;
}

// Whether a unit has an escape: an escaped character, or a byte a two-byte character can hold.
bool IsEscapedUnit(char32_t u) {
  if (IsByteUnit(u)) return u >= kByteUnit + 0x40;
  return IsEscapedCharacter(u);
}

void AppendEscape(std::string& out, char32_t u) {
  const int digits = u < kLongEscape ? 3 : 4;
  out.push_back(static_cast<char>(digits == 3 ? kShortMark : kLongMark));
  for (int k = digits - 1; k >= 0; --k) out.push_back(static_cast<char>(kDigitFirst + ((u >> (6 * k)) & 0x3F)));
}

void AppendCode(std::string& out, unsigned code) {
  if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

// What a piece of a Shift-JIS name is.
enum class NamePiece {
  kAscii,      // one byte below 0x80
  kEscape,     // an escape: a character or a byte unit
  kCharacter,  // a character of code page 932 (one byte or a pair), outside the user-defined area
  kUserCode,   // a pair of the user-defined area: its private-use character
  kStrayByte,  // a byte that starts no character: its byte unit
};

// Calls f(piece, unit, bytes) for each piece of the name, in order. With escapes off the name is
// read as Shift-JIS alone (a name of the disk).
template <class F>
void ForEachPiece(std::string_view sjis, bool escapes, F f) {
  for (size_t i = 0; i < sjis.size();) {
    const unsigned char b = static_cast<unsigned char>(sjis[i]);
    if (b < 0x80) {
      f(NamePiece::kAscii, static_cast<char32_t>(b), sjis.substr(i, 1));
      ++i;
      continue;
    }
    char32_t unit;
    if (escapes) {
      if (const size_t n = NameEscapeAt(sjis, i, &unit)) {
        f(NamePiece::kEscape, unit, sjis.substr(i, n));
        i += n;
        continue;
      }
    }
    if (IsSjisLeadByte(b) && i + 1 < sjis.size() && IsSjisTrailByte(static_cast<unsigned char>(sjis[i + 1]))) {
      const unsigned code = b << 8 | static_cast<unsigned char>(sjis[i + 1]);
      if (IsUserCode(code)) {
        f(NamePiece::kUserCode, kPrivateFirst + UserCodeIndex(code), sjis.substr(i, 2));
        i += 2;
        continue;
      }
      if (const char32_t c = Cp932ToUnicode(code)) {
        f(NamePiece::kCharacter, c, sjis.substr(i, 2));
        i += 2;
        continue;
      }
    } else if (const char32_t c = Cp932ToUnicode(b)) {
      f(NamePiece::kCharacter, c, sjis.substr(i, 1));
      ++i;
      continue;
    }
    f(NamePiece::kStrayByte, kByteUnit + b, sjis.substr(i, 1));
    ++i;
  }
}

// A name of the disk that is not valid UTF-8, read as Shift-JIS.
std::string RawNameToSjis(std::string_view disk) {
  std::string out;
  out.reserve(disk.size() + 8);
  ForEachPiece(disk, false, [&](NamePiece piece, char32_t u, std::string_view bytes) {
    if (piece == NamePiece::kStrayByte || u == '\\') {
      AppendEscape(out, u);
    } else {
      out.append(bytes);
    }
  });
  return out;
}

std::string Utf8NameToSjis(std::string_view disk) {
  std::string out;
  out.reserve(disk.size() + 8);
  for (size_t i = 0; i < disk.size();) {
    char32_t c;
    size_t n;
    DecodeUtf8(disk, i, &c, &n);
    i += n;
    if (c == '\\') {
      AppendEscape(out, c);
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (IsPrivateUserChar(c)) {
      AppendCode(out, UserCodeAt(c - kPrivateFirst));
    } else if (const unsigned code = UnicodeToCp932(c)) {
      AppendCode(out, code);
    } else {
      AppendEscape(out, c);
    }
  }
  return out;
}

std::string ToDisk(std::string_view sjis, bool raw) {
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  ForEachPiece(sjis, true, [&](NamePiece piece, char32_t u, std::string_view bytes) {
    switch (piece) {
      case NamePiece::kAscii:
      case NamePiece::kStrayByte:
        out.append(bytes);
        break;
      case NamePiece::kEscape:
        if (IsByteUnit(u)) {
          out.push_back(static_cast<char>(u - kByteUnit));
        } else {
          AppendUtf8(out, u);  // the backslash is a byte of ASCII in both forms
        }
        break;
      case NamePiece::kCharacter:
      case NamePiece::kUserCode:
        if (raw) {
          out.append(bytes);
        } else {
          AppendUtf8(out, u);
        }
        break;
    }
  });
  return out;
}

// Maps the names between separators with f, keeping the separators.
template <class IsSeparator, class F>
std::string EachName(std::string_view path, IsSeparator isSeparator, F f) {
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !isSeparator(path[i])) continue;
    out += f(path.substr(start, i - start));
    if (i < path.size()) out.push_back(path[i]);
    start = i + 1;
  }
  return out;
}

char32_t Fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // Latin Extended-A: capital and small letters in pairs (the dotted and dotless i, and kra and
  // the n with an apostrophe, which have none, stay).
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

}  // namespace

size_t NameEscapeAt(std::string_view s, size_t i, char32_t* unit) {
  if (i >= s.size()) return 0;
  const unsigned char mark = static_cast<unsigned char>(s[i]);
  const size_t digits = mark == kShortMark ? 3 : mark == kLongMark ? 4 : 0;
  if (!digits || s.size() - i - 1 < digits) return 0;
  char32_t u = 0;
  for (size_t k = 1; k <= digits; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if (d < kDigitFirst || d > kDigitFirst + 0x3F) return 0;
    u = u << 6 | (d - kDigitFirst);
  }
  // Only the shortest form of a unit that is escaped.
  if ((digits == 3) != (u < kLongEscape) || !IsEscapedUnit(u)) return 0;
  *unit = u;
  return digits + 1;
}

std::string DiskNameToSjis(std::string_view disk) {
  return IsValidUtf8(disk) ? Utf8NameToSjis(disk) : RawNameToSjis(disk);
}

std::string DiskNameToSjisBytes(std::string_view disk) {
  std::string out;
  out.reserve(disk.size() * 4);
  ForEachPiece(disk, false, [&](NamePiece piece, char32_t u, std::string_view bytes) {
    if (piece == NamePiece::kAscii && u != '\\') {
      out.append(bytes);
    } else if (piece == NamePiece::kAscii) {
      AppendEscape(out, u);
    } else {
      for (unsigned char b : bytes) AppendEscape(out, kByteUnit + b);
    }
  });
  return out;
}

std::string DiskPathToSjis(std::string_view disk) {
  return EachName(disk, [](char c) { return c == '/'; }, DiskNameToSjis);
}

std::string ArgumentPathToSjis(std::string_view arg) {
  if (IsValidUtf8(arg)) return EachName(arg, [](char c) { return c == '/' || c == '\\'; }, Utf8NameToSjis);
  // Shift-JIS: a name ends at a separator that is a character of its own.
  std::string out;
  size_t start = 0;
  ForEachPiece(arg, false, [&](NamePiece piece, char32_t u, std::string_view bytes) {
    if (piece != NamePiece::kAscii || (u != '/' && u != '\\')) return;
    const size_t at = static_cast<size_t>(bytes.data() - arg.data());
    out += RawNameToSjis(arg.substr(start, at - start));
    out.push_back(static_cast<char>(u));
    start = at + 1;
  });
  out += RawNameToSjis(arg.substr(start));
  return out;
}

std::string DiskNameToUtf8(std::string_view disk) { return SjisToUtf8(DiskPathToSjis(disk)); }

std::string SjisNameToDisk(std::string_view sjis) { return ToDisk(sjis, false); }

std::string SjisNameToRawDisk(std::string_view sjis) { return ToDisk(sjis, true); }

std::u32string FoldedName(std::string_view sjis) {
  std::u32string out;
  out.reserve(sjis.size());
  ForEachPiece(sjis, true, [&](NamePiece, char32_t u, std::string_view) { out.push_back(Fold(u)); });
  return out;
}
