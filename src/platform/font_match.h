// Finds the installed font file for a Windows face name. The face names the system uses are
// Japanese and Latin Windows faces; each is mapped onto a Japanese face of the same kind
// (gothic or mincho, fixed or proportional pitch) and looked up with fontconfig.
#pragma once

#include <string>

struct _FcConfig;

namespace gfx {

// The kind of face a Windows face name stands for.
struct FaceKind {
  bool mincho = false;      // serif faces (明朝 and the like); otherwise gothic
  bool fixedPitch = false;  // every character one or two half-width cells
};
// face: Shift-JIS, as stored.
FaceKind ClassifyFaceName(const char* face);

// The fontconfig family asked for a kind: IPAGothic, IPAPGothic, IPAMincho or IPAPMincho.
const char* FamilyOfKind(const FaceKind& kind);

// A font file and the face's index in it (font collections hold several).
struct FontFileRef {
  std::string path;
  int index = 0;
  std::string family;
};

// The font file for a face name. fontconfig is asked for the kind's family with the Japanese
// language, and a match counts only when it is that family and its character set covers
// Japanese; otherwise the gothic face of the same pitch is used, with one report line per face
// name. False (with a report line) when not even that exists. Results are remembered.
bool MatchFontFace(const char* face, FontFileRef* out);
// The same with the family and pitch given: the family when it is installed and covers
// Japanese, otherwise the gothic face of that pitch with the report line.
bool MatchFontFamily(const char* face, const char* family, bool fixedPitch, FontFileRef* out);

// The choices above are report lines (platform/report_sink.h), and so are the messages that
// fontconfig writes while it reads its configuration ("Font : Fontconfig error: ..."), which
// without a sink stay on standard error.

// fontconfig's configuration is read once, at the first font asked for. When it cannot be made
// (memory refused while fontconfig reads it), no font is found for the rest of the process, and
// the teller is told so, once, with one line naming the fonts and the reason, on the thread that
// asked, after the lookup (the teller may ask for fonts itself). Null (the default) writes the
// line to standard error.
void SetFontFailureTeller(void (*teller)(const char* line));

// Tests: fontconfig's configuration is made by `load` in place of fontconfig's own loading
// (null: fontconfig's again). Only before the first font is asked for in the process.
void SetFontConfigLoaderForTests(_FcConfig* (*load)());

}  // namespace gfx
