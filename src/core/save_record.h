// The record base of every persistent record, and the record file.
//
// A record kind describes its members to the base in RegisterFields, for a given data version:
// the plain fields (runs of equally sized little-endian elements) and the string members. The
// description is the same for every record of a kind, so it is taken once per kind and version:
// the first record that needs it runs RegisterFields in a recording mode, which turns each member
// into its offset from the record, and every record of the kind then shares that layout (a record
// holds only a pointer to it). On the layout the base reads and writes the record's body, clears
// it and copies it. A record file is an int32 data version followed by the body of one top-level
// record:
//
//   int32 N, then the N registered fields' bytes in registration order,
//   int32 M, then per string an int32 length that counts the terminating zero
//   (1 = empty, no bytes follow) and the text with its zero,
//   then whatever the derived class appends (lists as a uint32 count and the elements,
//   optional sub-records as a uint32 presence flag and the body).
//
// RegisterFields may name only members at a fixed place in the record: no storage on the heap,
// no member of another object, no count or choice that depends on the record's values. The
// debug builds check that on every use: each time a record takes its layout, its own
// RegisterFields is run again and must name exactly the members the shared layout holds.
//
// A record is read from its file through the file's reader (core/record_reader.h), which holds
// the file's bytes and its data version: every record nested in the file is read with that
// version. Reading is bounded by the bytes the file holds: a read past the end fails the
// reader, the record being read stops there and keeps its remaining members, and a count
// larger than the bytes left could hold is refused the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/record_reader.h"
#include "core/safe_container.h"

class cSaveRecord;

// The program's current data version.
constexpr int DATA_VERSION = 790;

// The data version of the program (790).
extern int g_nDataVersion;
// When set, carriage returns are removed from loaded strings.
extern int g_bStripCR;

// One plain field of a record kind: its place as an offset from the record, the number of
// elements and the size of one element (1, 2, 4 or 8 bytes).
struct cLayoutField {
  int32_t nOffset = 0;
  int32_t nCount = 0;
  int32_t nSize = 0;
};

// What a record kind registers for one data version, shared by every record of the kind.
struct cRecordLayout {
  // The kind (the record's dynamic class) and the data version; null and INT32_MIN for the
  // empty layout a record starts with.
  const std::type_info* lpType = nullptr;
  int32_t nVersion = 0;
  // The plain fields in registration (file) order, and the offsets of the string members.
  std::vector<cLayoutField> vField;
  std::vector<int32_t> vString;
  // The bytes the fields take in a file.
  int32_t nFieldBytes = 0;
  // The bytes the fields cover in the record, as ascending ranges {offset, length} that neither
  // touch nor overlap: what Clear sets to zero and a copy between records of one kind copies.
  std::vector<std::pair<int32_t, int32_t>> vSpan;
};

class cSaveRecord {
 public:
  cSaveRecord() = default;
  // A copy describes its members as the source did until its first use asks again.
  cSaveRecord(const cSaveRecord& src);
  cSaveRecord& operator=(const cSaveRecord& src);
  virtual ~cSaveRecord() = default;

  // Called on the source of every copy with the current data version; empty everywhere.
  virtual void PreCopy(int version) const {}
  // Names, with AddField and AddStringField, the members that files of that data version hold,
  // in file order. It runs once per kind and version to build the kind's layout, and (in the
  // debug builds) again on every use to check it.
  virtual void RegisterFields(int version) {}
  // Reads the record's body, as files of the reader's version hold it; writes it.
  virtual void Load(cRecordReader& in);
  virtual void Save(FILE* fp);

  // Every registered field to zero bytes and every registered string to the empty text.
  void Clear();
  // Copies the registered fields and strings of a record of the same class.
  void CopyFrom(const cSaveRecord& src);

  void LoadStrings(cRecordReader& in);
  void SaveStrings(FILE* fp);
  // Removes every carriage return from every registered string.
  void StripCR();

  // Reads or writes a whole record file; 1 or 0. A file that cannot be opened or is newer than
  // the program gives 0 and leaves the record as it was; one that ends early, holds counts it
  // cannot hold, or was cut shorter while it was read (cRecordReader::CutShort) reads as far as
  // it goes and gives 0.
  // Asked why (lpstrProblem), a load that gives 0 puts there its reader's reason
  // (cRecordReader::Problem), and memory that runs out while the record is read (std::bad_alloc)
  // is one of them: 0 and "out of memory", the record's members each whole (a copy, a write and
  // its end are safe) as far as the read came, but not made complete by its own load, so that a
  // caller going on with it sets it again. Not asked, std::bad_alloc passes to the caller.
  int LoadFile(const char* path, std::string* lpstrProblem = nullptr);
  int SaveFile(const char* path);

  // Makes the record describe its members as files of that version hold them: it takes its kind's
  // layout of the version. The record operations do it themselves (the program's version, and
  // the reader's while a body is read); the counts below tell the last one taken.
  void Register(int version);
  int GetFieldCount() const { return static_cast<int>(m_pLayout->vField.size()); }
  int GetStringCount() const { return static_cast<int>(m_pLayout->vString.size()); }
  // The number of bytes the registered fields take in a file.
  int GetFieldBytes() const { return m_pLayout->nFieldBytes; }
  // The layout the record describes its members by (empty until it first takes one).
  const cRecordLayout& GetLayout() const { return *m_pLayout; }

  // True when this record's own RegisterFields for the version names exactly the members of its
  // kind's shared layout (the same fields at the same places, sizes and counts, the same
  // strings): false for a registration of storage outside the record or one that depends on the
  // record's values, once two records differ in it.
  bool RegistersAsItsKind(int version) const;

 protected:
  // Registration primitives, for RegisterFields.
  template <class T>
  void AddField(T* member, int count = 1) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "fields are plain numbers");
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "fields are 1, 2, 4 or 8 bytes");
    AddFieldRaw(member, count, static_cast<int>(sizeof(T)));
  }
  void AddStringField(std::string* member);

 private:
  void AddFieldRaw(void* data, int count, int size);
  // The kind's layout of the version (made on its first use).
  const cRecordLayout& Find(int version) const;
  // The same, taken as the record's own.
  const cRecordLayout& Use(int version) const;
  void ReadFields(cRecordReader& in, const cRecordLayout& layout);
  std::string& StringAt(int32_t offset) { return *reinterpret_cast<std::string*>(reinterpret_cast<char*>(this) + offset); }

  mutable const cRecordLayout* m_pLayout = &EmptyLayout();

  static const cRecordLayout& EmptyLayout();
};

// Record files. Paths are held whole, whatever their length. A file is read with
// cRecordReader::OpenRecordFileRead.
// Why a record file could not be read, in a few words for a person (English), as the file is
// found when opened again (cRecordReader::Problem): the system's reason it does not open ("No
// such file or directory", "out of memory" when it cannot be held), "not a file" (a folder,
// FIFO, device or socket under its name), "made by a newer version of the program", or
// "damaged or cut short". For a place that has only the file's name: a load that failed knows
// its own reason (LoadFile), which a second open may not find again (memory that ran out).
std::string RecordFileProblem(const char* path);
// Creates the file and writes g_nDataVersion. The bytes go to a temporary file in the file's
// folder, the first free name ".record-N.tmp" (N = 0, 1, ...) created exclusively, which
// CloseRecordFile renames into the file's place only when everything was written: a file of
// any name the disk allows is written whole, and a crash leaves at most a stray temporary,
// never a lost file. A name taken by a folder, FIFO, device or socket is refused (null, errno
// FILE_ERROR_NOT_A_FILE) and left as it is.
FILE* OpenRecordFileWrite(const char* path);
// Closes a non-null stream; 0 when a file being written could not be completed (the old
// file is then left as it was, and the temporary removed).
int CloseRecordFile(FILE* fp);

// Writing, for the Save overrides of derived classes.
void WriteRecordBytes(FILE* fp, const void* data, size_t n);
template <class T>
void WriteRecordValue(FILE* fp, const T& value) {
  WriteRecordBytes(fp, &value, sizeof value);
}

// Tests: the record files being written may take this many more bytes in all; the write that
// would go beyond is cut there and its file then fails to close (the old file stays), as on a
// full disk. A negative number (the start) lifts the limit.
void SetRecordWriteLimitForTests(long long bytes);

// The smallest size of a record body in a file (the field count and the string count), for
// the counts of lists of records.
constexpr size_t MIN_RECORD_BYTES = 8;
