// Names on the disk and the Shift-JIS names the system uses: one mapping, lossless both ways,
// for every name a folder can hold, the same on every thread and in every run (it keeps no state).
//
// How codes are given. A name on the disk that is valid UTF-8 is read character by character:
//   - a character below 0x80 other than the backslash is its own byte;
//   - U+E000-U+E757 (private use) is the code 0xF040 + n of the user-defined area of code page 932
//     (0xF040-0xF9FC, 1880 codes, in order, trail bytes 0x40-0x7E and 0x80-0xFC), as Windows
//     maps that area;
//   - any other character that code page 932 has a code for takes that code (of the codes that
//     share a character, the one Windows writes);
//   - every other character (é, emoji, Chinese outside JIS, U+E758 and up) and the backslash
//     (which the system takes for a separator) are written as escapes.
// A name that is not valid UTF-8 is read as Shift-JIS, as an archive made on Windows unpacks it:
//   - a character of code page 932 (one byte, or a lead and trail byte pair, the user-defined
//     area included) keeps its bytes;
//   - the backslash as a character of its own, and a byte b that starts no character (0x80, 0xA0,
//     0xFD-0xFF, a lead byte alone or before a byte that cannot follow it) are escapes; b is the
//     unit 0xDC00 + b, a lone surrogate, which no character can be.
// An escape starts with a byte that begins no character of code page 932 and is followed by
// digit bytes, none of them a lead byte, so that no code of the system (lead and trail byte
// tests, separators, extensions) sees a separator or a two-byte character inside it:
//   - a unit below 0x40000: 0xFF and three digit bytes;
//   - a unit from 0x40000 to 0x10FFFF: 0xFE and four digit bytes;
// a digit byte is 0xA0 + six bits of the unit, the highest first (0xA0-0xDF: a byte of no
// character or a half-width katakana, single-byte either way). Only the canonical escape of a
// unit that is escaped is one: the shortest form, of a character that code page 932 has no code
// for, of the backslash, or of a byte 0x40-0xFF (the bytes a two-byte character can hold). A 0xFE
// or 0xFF not followed by one is a byte of its own.
//
// A user-defined code always means its private-use character: the file is found under the two
// bytes or under that character in UTF-8, and no other name is ever given the code. A raw
// Shift-JIS name and a UTF-8 name of the same characters (twins) have the same Shift-JIS name;
// the UTF-8 one is the file that name reaches, and a listing names the raw one by its bytes
// (DiskNameToSjisBytes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One name on the disk (no '/') as the system's Shift-JIS name.
std::string DiskNameToSjis(std::string_view disk);

// The same name written so that it names exactly its bytes on the disk: its ASCII characters as
// themselves (the backslash as its escape), each other byte as the escape of its byte unit.
// SjisNameToDisk gives the bytes back. What a listing shows for a raw Shift-JIS name whose UTF-8
// twin takes the plain name.
std::string DiskNameToSjisBytes(std::string_view disk);

// A path on the disk: each name between the '/' as DiskNameToSjis gives it, the '/' kept.
std::string DiskPathToSjis(std::string_view disk);

// A path a person gave on the command line, its separators kept. An argument that is valid UTF-8
// is split at '/' and '\', its names read as DiskNameToSjis reads them; any other is read as
// Shift-JIS character by character, and only a '/' or '\' that is a character of its own
// separates (the trail byte 0x5C of a two-byte character does not).
std::string ArgumentPathToSjis(std::string_view arg);

// A name or path from the disk or the command line as a person reads it: valid UTF-8.
std::string DiskNameToUtf8(std::string_view disk);

// One name of the system (no separator) as it is written to the disk: its characters in UTF-8
// (a user-defined code as its private-use character), an escape as its character or its byte, a
// byte that is no character as itself.
std::string SjisNameToDisk(std::string_view sjis);

// The same name as raw Shift-JIS on the disk: the characters of code page 932, the user-defined
// codes included, keep their bytes. Equal to SjisNameToDisk for a name of ASCII alone.
std::string SjisNameToRawDisk(std::string_view sjis);

// The name's characters folded to lower case (ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic
// and the full-width Latin letters), escaped ones as the others, for comparing names as a
// case-insensitive file system does; a byte that is no character is its byte unit.
std::u32string FoldedName(std::string_view sjis);

// The escape that starts at s[i], if one does: its length (4 or 5), and its unit in *unit (a
// character, or 0xDC00 + a byte). 0 when none starts there.
size_t NameEscapeAt(std::string_view s, size_t i, char32_t* unit);

// Whether an escape's unit stands for a byte (0xDC00 + the byte) rather than a character.
inline bool IsByteUnit(char32_t u) { return u >= 0xDC00 && u <= 0xDCFF; }
