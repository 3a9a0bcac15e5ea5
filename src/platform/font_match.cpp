#include "platform/font_match.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/report_sink.h"

namespace gfx {
namespace {

std::atomic<void (*)(const char*)> g_failureTeller{nullptr};
std::atomic<FcConfig* (*)()> g_configLoader{nullptr};
constinit cLibraryReport g_FontconfigReport("Font : ", "Fontconfig");

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool ContainsAny(const std::string& s, std::initializer_list<const char*> parts) {
  for (const char* p : parts) {
    if (Contains(s, p)) return true;
  }
  return false;
}

// Characters of kana, kanji and full-width forms that a Japanese face must have.
bool CoversJapanese(FcPattern* font) {
  FcCharSet* set = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &set) != FcResultMatch || !set) return false;
  for (FcChar32 c : {0x3042u, 0x30A2u, 0x6F22u, 0x5B57u, 0xFF10u, 0x3001u}) {
    if (!FcCharSetHasChar(set, c)) return false;
  }
  return true;
}

// fontconfig writes what it meets in its configuration's files, and memory refused while it
// reads them, with fprintf on the C library's standard error. While the configuration is read,
// standard error is a stream that hands each of those lines to the report (which, without a
// sink, writes them to standard error as they were). Another thread that writes to standard
// error meanwhile goes there too; the line is not lost.
class cFontconfigMessages {
 public:
  cFontconfigMessages() {
    // Made once and kept: a thread that took stderr while it was this stream may write to it later.
    static FILE* const s_lpStream = [] {
      cookie_io_functions_t io{};
      io.write = &Write;
      FILE* fp = fopencookie(nullptr, "w", io);
      if (fp) setvbuf(fp, nullptr, _IONBF, 0);
      return fp;
    }();
    if (!s_lpStream) return;
    m_lpStream = s_lpStream;
    m_lpSaved = stderr;
    stderr = s_lpStream;
  }
  ~cFontconfigMessages() {
    if (!m_lpSaved) return;
    stderr = m_lpSaved;
    // A last line without its end, under the stream's lock as the stream's own writes.
    flockfile(m_lpStream);
    Write(nullptr, "\n", 1);
    funlockfile(m_lpStream);
  }
  cFontconfigMessages(const cFontconfigMessages&) = delete;
  cFontconfigMessages& operator=(const cFontconfigMessages&) = delete;

 private:
  // The stream's writes come one at a time (the stream's lock); what is held is one line.
  static ssize_t Write(void*, const char* lpBuf, size_t nSize) {
    static char s_szLine[512];
    static size_t s_nUsed = 0;
    for (size_t i = 0; i < nSize; ++i) {
      const bool end = lpBuf[i] == '\n';
      if (!end) s_szLine[s_nUsed++] = lpBuf[i];
      if (end || s_nUsed == sizeof s_szLine - 1) {
        s_szLine[s_nUsed] = '\0';
        if (s_nUsed) g_FontconfigReport.Write(s_szLine);
        s_nUsed = 0;
      }
    }
    return static_cast<ssize_t>(nSize);
  }

  FILE* m_lpStream = nullptr;
  FILE* m_lpSaved = nullptr;
};

// Tells that the fonts cannot be set up: the failure teller, or standard error.
void TellSetUpFailure() {
  static const char kLine[] = "the fonts cannot be set up: fontconfig's configuration cannot be made: out of memory";
  if (auto teller = g_failureTeller.load()) {
    teller(kLine);
  } else {
    std::fprintf(stderr, "%s\n", kLine);
  }
}

// fontconfig's configuration, made once for the process and checked. fontconfig's own first use
// (FcInit, or any call given no configuration) makes it again and again while it cannot be made,
// and never returns then. Made here, it is the current one for every later call. It fails only
// where memory is refused: a configuration file that is missing or damaged gives fontconfig's
// built-in configuration. False when it cannot be made; bFirstFailure is set for the call that
// found it so.
bool ConfigurationReady(bool* bFirstFailure) {
  static std::once_flag s_Once;
  static bool s_bReady = false;
  std::call_once(s_Once, [bFirstFailure] {
    FcConfig* config = nullptr;
    {
      cFontconfigMessages messages;
      FcConfig* (*load)() = g_configLoader.load();
      config = load ? load() : FcInitLoadConfigAndFonts();
    }
    // The current configuration holds its own reference: ours goes.
    s_bReady = config && FcConfigSetCurrent(config);
    if (config) FcConfigDestroy(config);
    if (s_bReady) {
      // The configuration lives until the process ends; freed then so that nothing is left over.
      std::atexit(FcFini);
    } else {
      *bFirstFailure = true;
    }
  });
  return s_bReady;
}

// Asks fontconfig for a family with the Japanese language; true when the match is that family
// and covers Japanese. The configuration is ready.
bool FindFamily(const char* family, FontFileRef* out) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pat, FC_LANG, langs);
  FcLangSetDestroy(langs);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* font = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  bool ok = false;
  if (font) {
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    int index = 0;
    bool sameFamily = false;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
      if (FcStrCmpIgnoreCase(fam, reinterpret_cast<const FcChar8*>(family)) == 0) sameFamily = true;
    }
    if (sameFamily && CoversJapanese(font) && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      out->path = reinterpret_cast<const char*>(file);
      out->index = index;
      out->family = family;
      ok = true;
    }
    FcPatternDestroy(font);
  }
  return ok;
}

}  // namespace

FaceKind ClassifyFaceName(const char* face) {
  // Compared as Shift-JIS: the literals are compiled to it too.
  const std::string name = face ? face : "";
  FaceKind kind;
  const bool gothic = ContainsAny(name, {"ゴシック", "ｺﾞｼｯｸ", "Gothic", "Sans", "Gulim", "Dotum", "SimHei"});
  kind.mincho = !gothic && ContainsAny(name, {"明朝", "Mincho", "Times", "Roman", "Serif", "Century", "Garamond",
                                              "Georgia", "Book", "Palatino", "Batang", "Gungsuh", "SimSun",
                                              "MingLiU", "教科書", "楷書", "行書"});
  // Japanese faces are fixed-pitch unless their name marks them proportional (Ｐ, P, S or UI).
  const bool msFixed = name.rfind("ＭＳ ", 0) == 0 && !Contains(name, "Ｐ");
  const bool hgFixed = name.rfind("HG", 0) == 0 && name.size() > 2 && name[2] != 'P' && name[2] != 'S';
  kind.fixedPitch = msFixed || hgFixed ||
                    ContainsAny(name, {"Courier", "Console", "Terminal", "FixedSys", "Che", "NSimSun", "OCRB"}) ||
                    (name.rfind("MingLiU", 0) == 0);
  return kind;
}

const char* FamilyOfKind(const FaceKind& kind) {
  if (kind.mincho) return kind.fixedPitch ? "IPAMincho" : "IPAPMincho";
  return kind.fixedPitch ? "IPAGothic" : "IPAPGothic";
}

bool MatchFontFace(const char* face, FontFileRef* out) {
  const FaceKind kind = ClassifyFaceName(face);
  return MatchFontFamily(face, FamilyOfKind(kind), kind.fixedPitch, out);
}

bool MatchFontFamily(const char* face, const char* family, bool fixedPitch, FontFileRef* out) {
  static std::mutex mutex;
  static std::map<std::string, FontFileRef> known;
  const std::string key = face ? face : "";
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(key);
    if (it != known.end()) {
      *out = it->second;
      return !out->path.empty();
    }
    if (ConfigurationReady(&failed)) {
      FontFileRef ref;
      if (!FindFamily(family, &ref)) {
        const char* gothic = FamilyOfKind(FaceKind{false, fixedPitch});
        if (FindFamily(gothic, &ref)) {
          ReportPlatformLine(("Font face \"" + key + "\": " + family + " not found; " + gothic + " used").c_str());
        } else {
          const std::string line =
              "Font face \"" + key + "\": no Japanese font (" + family + ", " + gothic + ") found; text is not drawn";
          ReportPlatformLine(line.c_str());
          ref = FontFileRef{};
        }
      }
      known[key] = ref;
      *out = ref;
      return !ref.path.empty();
    }
  }
  // Told outside the lock: the teller may show a box, whose text asks for a font.
  if (failed) TellSetUpFailure();
  *out = FontFileRef{};
  return false;
}

void SetFontFailureTeller(void (*teller)(const char* line)) { g_failureTeller.store(teller); }

void SetFontConfigLoaderForTests(_FcConfig* (*load)()) { g_configLoader.store(load); }

}  // namespace gfx
