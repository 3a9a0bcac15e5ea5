#include "core/save_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/file.h"

int g_nDataVersion = DATA_VERSION;
int g_bStripCR = 0;

namespace {

// Temporary names tried in a folder before a write gives up.
constexpr int kMaxTempNames = 10000;

// Files being written: the temporary file's stream and the name it takes on success.
struct PendingWrite {
  std::string temp;
  std::string final;
  // A write was cut short (the test limit below): the file is not complete.
  bool failed = false;
};
std::mutex g_writeMutex;
std::map<FILE*, PendingWrite> g_pendingWrites;
// Bytes the files being written may still take; negative: no limit.
std::atomic<long long> g_writeLimit{-1};

// The folder part of a path on disk, with its separator ("" for a name in the working folder).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// True when something other than a regular file (a folder, FIFO, device or socket, or a link to
// one) stands at the name: a record file is never written over it.
bool TakenByNonFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Creates the temporary file a record file is written to, in the file's own folder so that the
// rename that puts it in place stays within one file system: the first free name
// ".record-N.tmp" (N = 0, 1, ...), short whatever the file's own name. Each is created
// exclusively and without following a link, so the bytes never go into a file this write did
// not create, whatever stands at a name already (a link, another writer's temporary, or one a
// crash left, which stays as it is).
FILE* CreateTempFile(const std::string& folder, std::string* path) {
  for (int n = 0; n < kMaxTempNames; ++n) {
    std::string name = folder + ".record-" + std::to_string(n) + ".tmp";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* fp = fdopen(fd, "wb");
    if (!fp) {
      const int error = errno;
      close(fd);
      unlink(name.c_str());
      errno = error;
      return nullptr;
    }
    *path = std::move(name);
    return fp;
  }
  errno = EEXIST;
  return nullptr;
}

// Re-registers a record read as files of another version hold it for the program's version
// when it leaves scope, whatever path its reading took.
struct RegisterOnExit {
  cSaveRecord* record;
  int version;
  ~RegisterOnExit() {
    if (version != g_nDataVersion) record->Register(g_nDataVersion);
  }
};

void CutAtZero(std::string& s) {
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
}

}  // namespace

// ---- Writing ----

void WriteRecordBytes(FILE* fp, const void* data, size_t n) {
  if (!n) return;
  long long limit = g_writeLimit.load();
  if (limit >= 0) {
    if (static_cast<long long>(n) > limit) {
      // The disk is full: what fits is written, the rest is lost, the file is not complete.
      if (limit > 0) std::fwrite(data, 1, static_cast<size_t>(limit), fp);
      g_writeLimit = 0;
      std::lock_guard<std::mutex> lock(g_writeMutex);
      auto it = g_pendingWrites.find(fp);
      if (it != g_pendingWrites.end()) it->second.failed = true;
      return;
    }
    g_writeLimit = limit - static_cast<long long>(n);
  }
  std::fwrite(data, 1, n, fp);
}

void SetRecordWriteLimitForTests(long long bytes) { g_writeLimit = bytes < 0 ? -1 : bytes; }

// ---- Record files ----

std::string RecordFileProblem(const char* path) {
  cRecordReader in;
  if (!in.OpenRecordFileRead(path)) return in.Problem();
  return "damaged or cut short";
}

FILE* OpenRecordFileWrite(const char* path) {
  if (!path || !*path) return nullptr;
  PendingWrite pending;
  pending.final = ResolvePath(path);
  if (TakenByNonFile(pending.final)) {
    errno = FILE_ERROR_NOT_A_FILE;
    return nullptr;
  }
  FILE* fp = CreateTempFile(FolderOf(pending.final), &pending.temp);
  if (!fp) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_writeMutex);
    g_pendingWrites[fp] = std::move(pending);
  }
  int32_t version = g_nDataVersion;
  WriteRecordValue(fp, version);
  return fp;
}

int CloseRecordFile(FILE* fp) {
  if (!fp) return 0;
  PendingWrite pending;
  bool writing = false;
  {
    std::lock_guard<std::mutex> lock(g_writeMutex);
    auto it = g_pendingWrites.find(fp);
    if (it != g_pendingWrites.end()) {
      pending = std::move(it->second);
      g_pendingWrites.erase(it);
      writing = true;
    }
  }
  if (!writing) {
    std::fclose(fp);
    return 1;
  }
  bool ok = !pending.failed && std::fflush(fp) == 0 && !std::ferror(fp);
  ok = std::fclose(fp) == 0 && ok;
  // A FIFO or device put at the name while the file was written stays as it is.
  if (ok && TakenByNonFile(pending.final)) {
    ok = false;
    errno = FILE_ERROR_NOT_A_FILE;
  }
  if (ok) ok = std::rename(pending.temp.c_str(), pending.final.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    std::remove(pending.temp.c_str());
    errno = error;
  }
  return ok ? 1 : 0;
}

// ---- Layouts ----

namespace {

// RegisterFields runs with a recorder: it either builds a kind's layout from the members the
// record names, or (the check) compares them with a layout built before.
struct cLayoutRecorder {
  const cSaveRecord* owner = nullptr;
  // Building: the layout being filled.
  cRecordLayout* building = nullptr;
  // Checking: the layout compared with, the entries compared so far, and whether all matched.
  const cRecordLayout* checking = nullptr;
  size_t fieldAt = 0;
  size_t stringAt = 0;
  bool matches = true;
  // A member's place is not an offset a layout can hold.
  bool outOfReach = false;

  // Runs the record's RegisterFields for the version with this recorder.
  void Run(int version);
  bool Offset(const void* member, int32_t* offset);
  void Field(const void* data, int count, int size);
  void String(const std::string* member);
};

thread_local cLayoutRecorder* t_recorder = nullptr;

// The layouts of every kind and version, made on first use and kept for the whole run.
struct LayoutRegistry {
  std::recursive_mutex mutex;
  std::unordered_map<std::type_index, std::map<int, std::unique_ptr<cRecordLayout>>> kinds;
};

LayoutRegistry& Registry() {
  // Never destroyed: records in static storage may outlive any other static.
  static LayoutRegistry* registry = new LayoutRegistry;
  return *registry;
}

// The layouts this thread used last, by kind and version, to spare the lock.
struct LayoutCacheSlot {
  const std::type_info* type;
  int version;
  const cRecordLayout* layout;
};
constexpr size_t kLayoutCacheSlots = 64;
thread_local LayoutCacheSlot t_layoutCache[kLayoutCacheSlots];

LayoutCacheSlot& CacheSlot(const std::type_info& type, int version) {
  const uintptr_t key = reinterpret_cast<uintptr_t>(&type) >> 4 ^ static_cast<uintptr_t>(version) * 0x9E3779B1u;
  return t_layoutCache[(key ^ key >> 7) % kLayoutCacheSlots];
}

// The ranges of the record that the fields cover, ascending and merged.
void MakeSpans(cRecordLayout& layout) {
  std::vector<std::pair<int32_t, int32_t>> ranges;
  for (const cLayoutField& f : layout.vField) {
    const int32_t bytes = f.nCount * f.nSize;
    if (bytes > 0) ranges.emplace_back(f.nOffset, f.nOffset + bytes);
  }
  std::sort(ranges.begin(), ranges.end());
  for (const auto& r : ranges) {
    if (!layout.vSpan.empty()) {
      auto& last = layout.vSpan.back();
      if (r.first <= last.first + last.second) {
        last.second = std::max(last.second, r.second - last.first);
        continue;
      }
    }
    layout.vSpan.emplace_back(r.first, r.second - r.first);
  }
}

// A record kind whose registration does not keep to members at fixed places is a fault of the
// program, not of a file: it is reported and the program stops.
[[noreturn]] void LayoutFault(const cSaveRecord& record, int version, const char* what) {
  std::fprintf(stderr, "record layout of %s (version %d): %s\n", typeid(record).name(), version, what);
  std::fflush(stderr);
  std::abort();
}

#ifndef NDEBUG
constexpr bool kCheckLayouts = true;
#else
constexpr bool kCheckLayouts = false;
#endif

}  // namespace

void cLayoutRecorder::Run(int version) {
  cLayoutRecorder* outer = t_recorder;
  t_recorder = this;
  const_cast<cSaveRecord*>(owner)->RegisterFields(version);
  t_recorder = outer;
}

bool cLayoutRecorder::Offset(const void* member, int32_t* offset) {
  const ptrdiff_t d = static_cast<const char*>(member) - reinterpret_cast<const char*>(owner);
  if (d < 0 || d > INT32_MAX) {
    outOfReach = true;
    matches = false;
    return false;
  }
  *offset = static_cast<int32_t>(d);
  return true;
}

void cLayoutRecorder::Field(const void* data, int count, int size) {
  cLayoutField f;
  if (!Offset(data, &f.nOffset)) return;
  f.nCount = count;
  f.nSize = size;
  if (building) {
    building->vField.push_back(f);
    return;
  }
  if (fieldAt >= checking->vField.size()) {
    matches = false;
    return;
  }
  const cLayoutField& g = checking->vField[fieldAt++];
  if (g.nOffset != f.nOffset || g.nCount != f.nCount || g.nSize != f.nSize) matches = false;
}

void cLayoutRecorder::String(const std::string* member) {
  int32_t offset;
  if (!Offset(member, &offset)) return;
  if (building) {
    building->vString.push_back(offset);
    return;
  }
  if (stringAt >= checking->vString.size() || checking->vString[stringAt++] != offset) matches = false;
}

const cRecordLayout& cSaveRecord::EmptyLayout() {
  static const cRecordLayout empty{nullptr, INT32_MIN, {}, {}, 0, {}};
  return empty;
}

void cSaveRecord::AddFieldRaw(void* data, int count, int size) {
  // Outside a recorder's run (a registration not made in RegisterFields) there is nothing to
  // describe: the layouts come from RegisterFields alone.
  if (t_recorder) t_recorder->Field(data, count, size);
}

void cSaveRecord::AddStringField(std::string* member) {
  if (t_recorder) t_recorder->String(member);
}

const cRecordLayout& cSaveRecord::Find(int version) const {
  const std::type_info& type = typeid(*this);
  const cRecordLayout* layout = m_pLayout;
  if (layout->nVersion == version && layout->lpType == &type) return *layout;
  LayoutCacheSlot& slot = CacheSlot(type, version);
  if (slot.type == &type && slot.version == version) return *slot.layout;
  LayoutRegistry& registry = Registry();
  std::lock_guard<std::recursive_mutex> lock(registry.mutex);
  std::unique_ptr<cRecordLayout>& made = registry.kinds[std::type_index(type)][version];
  if (!made) {
    auto fresh = std::make_unique<cRecordLayout>();
    fresh->lpType = &type;
    fresh->nVersion = version;
    cLayoutRecorder recorder;
    recorder.owner = this;
    recorder.building = fresh.get();
    recorder.Run(version);
    if (recorder.outOfReach) LayoutFault(*this, version, "a registered member lies outside the record");
    for (const cLayoutField& f : fresh->vField) fresh->nFieldBytes += f.nCount * f.nSize;
    MakeSpans(*fresh);
    made = std::move(fresh);
  }
  slot = {&type, version, made.get()};
  return *made;
}

const cRecordLayout& cSaveRecord::Use(int version) const {
  const cRecordLayout& layout = Find(version);
  m_pLayout = &layout;
  if (kCheckLayouts && !RegistersAsItsKind(version))
    LayoutFault(*this, version, "RegisterFields names other members than the kind's layout");
  return layout;
}

bool cSaveRecord::RegistersAsItsKind(int version) const {
  const cRecordLayout& layout = Find(version);
  cLayoutRecorder recorder;
  recorder.owner = this;
  recorder.checking = &layout;
  recorder.Run(version);
  return recorder.matches && recorder.fieldAt == layout.vField.size() && recorder.stringAt == layout.vString.size();
}

// ---- The record base ----

cSaveRecord::cSaveRecord(const cSaveRecord& src) : m_pLayout(src.m_pLayout) { src.PreCopy(g_nDataVersion); }

cSaveRecord& cSaveRecord::operator=(const cSaveRecord& src) {
  // The layout keeps describing this record's own members.
  src.PreCopy(g_nDataVersion);
  return *this;
}

void cSaveRecord::Register(int version) { Use(version); }

void cSaveRecord::Clear() {
  const cRecordLayout& layout = Use(g_nDataVersion);
  char* base = reinterpret_cast<char*>(this);
  for (const auto& span : layout.vSpan) std::memset(base + span.first, 0, static_cast<size_t>(span.second));
  for (int32_t s : layout.vString) StringAt(s).clear();
}

void cSaveRecord::CopyFrom(const cSaveRecord& src) {
  const cRecordLayout& mine = Use(g_nDataVersion);
  const cRecordLayout& theirs = src.Use(g_nDataVersion);
  if (&src == this) return;
  char* to = reinterpret_cast<char*>(this);
  const char* from = reinterpret_cast<const char*>(&src);
  if (&mine == &theirs) {
    for (const auto& span : mine.vSpan) std::memmove(to + span.first, from + span.first, static_cast<size_t>(span.second));
  } else {
    // Records of two kinds: entry by entry, as many as both have, with this record's sizes.
    const size_t n = std::min(mine.vField.size(), theirs.vField.size());
    for (size_t i = 0; i < n; ++i) {
      const cLayoutField& f = mine.vField[i];
      std::memmove(to + f.nOffset, from + theirs.vField[i].nOffset, static_cast<size_t>(f.nCount) * f.nSize);
    }
  }
  const size_t m = std::min(mine.vString.size(), theirs.vString.size());
  cSaveRecord& source = const_cast<cSaveRecord&>(src);
  for (size_t i = 0; i < m; ++i) StringAt(mine.vString[i]) = source.StringAt(theirs.vString[i]);
}

void cSaveRecord::ReadFields(cRecordReader& in, const cRecordLayout& layout) {
  int32_t count;
  if (!in.ReadValue(count)) return;
  if (count <= 0) return;
  const size_t n = std::min(static_cast<size_t>(count), layout.vField.size());
  // The fields are given out field by field from the file's bytes; a file that ends inside a
  // field gives the fields before it, the rest keep their values.
  size_t bytes = 0;
  for (size_t i = 0; i < n; ++i) bytes += static_cast<size_t>(layout.vField[i].nCount) * layout.vField[i].nSize;
  if (bytes > 0) {
    // As many as the file holds (the count was read: the reader has not failed), whole fields
    // only; fewer than all of them fail the reader.
    const size_t got = std::min(bytes, in.Left());
    const unsigned char* buf = in.Take(got);
    char* base = reinterpret_cast<char*>(this);
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
      const cLayoutField& f = layout.vField[i];
      const size_t size = static_cast<size_t>(f.nCount) * f.nSize;
      if (at + size > got) break;
      std::memcpy(base + f.nOffset, buf + at, size);
      at += size;
    }
    // Fewer: the reader is at the file's end, and its next read (the strings' count) fails it.
    if (got != bytes) return;
  }
  if (static_cast<size_t>(count) > layout.vField.size()) {
    // More entries than this version has: the fatal path of a checked access, and the rest of
    // this record is not read.
    ReportVectorIndexError(static_cast<int>(layout.vField.size()), layout.vField.size(), sizeof(cLayoutField));
    in.Fail();
  }
}

void cSaveRecord::Load(cRecordReader& in) {
  const int version = in.Version();
  const cRecordLayout& layout = Use(version);
  RegisterOnExit reregister{this, version};
  ReadFields(in, layout);
  LoadStrings(in);
  if (g_bStripCR) StripCR();
}

void cSaveRecord::LoadStrings(cRecordReader& in) {
  const cRecordLayout& layout = *m_pLayout;
  int32_t count;
  if (!in.ReadValue(count)) return;
  for (int32_t i = 0; i < count; ++i) {
    if (i >= static_cast<int32_t>(layout.vString.size())) {
      ReportVectorIndexError(i, layout.vString.size(), sizeof(int32_t));
      in.Fail();
      return;
    }
    int32_t length;
    if (!in.ReadValue(length)) return;
    std::string& text = StringAt(layout.vString[i]);
    if (length <= 1) {
      text.clear();
      continue;
    }
    // A length beyond the bytes left fails the reader before any memory is taken for it.
    const unsigned char* bytes = in.Take(static_cast<size_t>(length));
    if (!bytes) return;
    text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    CutAtZero(text);
  }
}

void cSaveRecord::Save(FILE* fp) {
  const cRecordLayout& layout = Use(g_nDataVersion);
  // The count and the fields go out in one piece.
  const size_t bytes = 4 + static_cast<size_t>(layout.nFieldBytes);
  unsigned char small[512];
  std::vector<unsigned char> large;
  unsigned char* buf = small;
  if (bytes > sizeof small) {
    large.resize(bytes);
    buf = large.data();
  }
  const int32_t count = static_cast<int32_t>(layout.vField.size());
  std::memcpy(buf, &count, 4);
  const char* base = reinterpret_cast<const char*>(this);
  size_t at = 4;
  for (const cLayoutField& f : layout.vField) {
    const size_t size = static_cast<size_t>(f.nCount) * f.nSize;
    std::memcpy(buf + at, base + f.nOffset, size);
    at += size;
  }
  WriteRecordBytes(fp, buf, bytes);
  SaveStrings(fp);
}

void cSaveRecord::SaveStrings(FILE* fp) {
  const cRecordLayout& layout = *m_pLayout;
  int32_t count = static_cast<int32_t>(layout.vString.size());
  WriteRecordValue(fp, count);
  for (int32_t s : layout.vString) {
    std::string& text = StringAt(s);
    CutAtZero(text);
    int32_t length = static_cast<int32_t>(text.size() + 1);
    WriteRecordValue(fp, length);
    if (length > 1) WriteRecordBytes(fp, text.c_str(), text.size() + 1);
  }
}

void cSaveRecord::StripCR() {
  for (int32_t s : m_pLayout->vString) {
    std::string& text = StringAt(s);
    CutAtZero(text);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  }
}

int cSaveRecord::LoadFile(const char* path, std::string* lpstrProblem) {
  cRecordReader in;
  bool read = false;
  try {
    // A thread asked to stop leaves a long read at one of its stop points, by an exception: the
    // reader gives back the file's bytes then too.
    if (in.OpenRecordFileRead(path)) {
      Load(in);
      read = !in.Failed() && !in.CutShort();
    }
  } catch (const std::bad_alloc&) {
    if (!lpstrProblem) throw;
    *lpstrProblem = kOutOfMemoryProblem;
    return 0;
  }
  if (read) return 1;
  if (lpstrProblem) *lpstrProblem = in.Problem();
  return 0;
}

int cSaveRecord::SaveFile(const char* path) {
  FILE* fp = OpenRecordFileWrite(path);
  if (!fp) return 0;
  Save(fp);
  return CloseRecordFile(fp);
}
