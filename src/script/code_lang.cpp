#include "script/code_lang.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/rand_range.h"
#include "core/text.h"
#include "engine/chara.h"
#include "engine/object.h"
#include "engine/play_objects.h"
#include "engine/play_scene.h"
#include "engine/player.h"
#include "platform/thread.h"
#include "platform/thread_scratch.h"
#include "project/save_data.h"
#include "project/stage.h"
#include "script/conditions.h"

int32_t g_bCodeError = 0;

namespace {

enum { TOKEN_CONSTANT = 0, TOKEN_VARIABLE = 1, TOKEN_FIELD = 2, TOKEN_SYSTEM = 3, TOKEN_OPERATOR = 4 };
enum { OP_ASSIGN = 0, OP_ADD = 1, OP_SUB = 2, OP_MUL = 3, OP_DIV = 4, OP_MOD = 5 };
enum { FIELD_HP = 8, FIELD_SP = 9, FIELD_MHP = 10, FIELD_MSP = 11, FIELD_SIGHT = 15 };
enum { SYS_TIME = 0, SYS_SCRLX = 1, SYS_SCRLY = 2, SYS_SCORE = 3, SYS_LIFE = 4 };

const char* const kOperatorName[] = {"=", "+", "-", "*", "/", "%", ""};
const int kOperatorPass[] = {2, 1, 1, 0, 0, 0};
const char* const kObjectName[] = {"my", "tg", "tg1", "tg2", "tg3", "tg4", "pl", "sys", ""};
const char* const kFieldName[] = {"v1",  "v2",    "v3",  "v4",   "v5",  "v6",  "v7",  "v8",
                                  "hp",  "sp",    "mhp", "msp",  "cid", "z",   "mark", "sight",
                                  "power", "imp", "def", "impd", "stop", "getsc", ""};
const char* const kSystemName[] = {"time", "scrlx", "scrly", "score", "life", ""};

int FindName(const char* const* table, const std::string& word) {
  for (int i = 0; table[i][0]; ++i)
    if (word == table[i]) return i;
  return -1;
}

void Fail() { g_bCodeError = 1; }

// The decimal number at the start of text as atoi reads it (leading blanks, one sign, digits
// up to the first other character), held to the int range instead of overflowing.
int ParseInt(const char* p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v <= 0x80000000LL) v = v * 10 + (*p - '0');
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int Wrap(long long v) { return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

cChara* OwnerOf(cPlayScene& scene, int object, cChara& chara, bool& missing) {
  missing = false;
  cChara* owner = nullptr;
  if (object == 0) return &chara;
  if (object >= 1 && object <= 5) {
    owner = chara.Target(object == 1 ? 0 : object - 2);
  } else if (object == 6) {
    owner = scene.Objects().Hero();
  } else {
    return nullptr;
  }
  missing = owner == nullptr;
  return owner;
}

void MakeField(cCodeToken& t, int field, cChara& owner) {
  cCharaData& d = owner.m_Data;
  t.m_nTokenKind = TOKEN_FIELD;
  t.m_nField = field;
  t.m_pOwner = &owner;
  t.m_nStorageWidth = 4;
  t.m_nLow = -999999;
  t.m_nHigh = 999999;
  auto set = [&t](void* storage, int width, int value, int low, int high) {
    t.m_pStorage = storage;
    t.m_nStorageWidth = width;
    t.m_nTokenValue = value;
    t.m_nLow = low;
    t.m_nHigh = high;
  };
  if (field < 8) {
    int32_t& v = owner.m_vVar.CheckedAt(field + 1);
    set(&v, 4, v, -999999, 999999);
    return;
  }
  switch (field) {
    case FIELD_HP: set(&owner.m_nHp, 4, owner.m_nHp, 0, d.m_nMaxHp); break;
    case FIELD_SP: set(&owner.m_nSp, 4, owner.m_nSp, 0, d.m_nMaxSp); break;
    case FIELD_MHP: set(&d.m_nMaxHp, 4, d.m_nMaxHp, 1, 999999); break;
    case FIELD_MSP: set(&d.m_nMaxSp, 4, d.m_nMaxSp, 1, 999999); break;
    case 12: set(&d.m_byCharaId, 1, d.m_byCharaId, 0, 99); break;
    case 13: set(&d.m_byZ, 1, d.m_byZ, 0, 7); break;
    case 14: set(&d.m_wMark, 2, d.m_wMark, 0, 119); break;
    case FIELD_SIGHT: set(&d.m_bySight, 1, d.m_bySight, 0, 40); break;
    case 16: set(&d.m_nPower, 4, d.m_nPower, -999999, 999999); break;
    case 17: set(&d.m_cImpact, 1, d.m_cImpact, -20, 20); break;
    case 18: set(&d.m_nDefence, 4, d.m_nDefence, 0, 999999); break;
    case 19: set(&d.m_byImpactResist, 1, d.m_byImpactResist, 0, 20); break;
    case 20: set(&d.m_sStop, 2, d.m_sStop, 0, 200); break;
    default: set(&d.m_nScore, 4, d.m_nScore, -999999, 999999); break;
  }
}

void MakeSystem(cCodeToken& t, int index, cPlayScene& scene) {
  t.m_nTokenKind = TOKEN_SYSTEM;
  t.m_nSystem = index;
  t.m_nStorageWidth = 4;
  switch (index) {
    case SYS_TIME:
      t.m_pStorage = &scene.m_nTime;
      t.m_nTokenValue = scene.m_bTimeStop ? 999 : scene.m_nTime;
      t.m_nLow = 0;
      t.m_nHigh = 999;
      break;
    case SYS_SCRLX:
    case SYS_SCRLY:
      ReadSystemValue(scene, index, t.m_nTokenValue);
      t.m_nLow = -480;
      t.m_nHigh = 480;
      break;
    case SYS_SCORE:
      t.m_pStorage = &g_SaveData.m_nTotalScore;
      t.m_nTokenValue = g_SaveData.m_nTotalScore;
      t.m_nLow = 0;
      t.m_nHigh = 999999;
      break;
    default: {
      bool unlimited = g_SaveData.m_nLives == UNLIMITED_LIVES;
      t.m_pStorage = &g_SaveData.m_nLives;
      t.m_nTokenValue = unlimited ? 0 : g_SaveData.m_nLives;
      t.m_nLow = unlimited ? UNLIMITED_LIVES : 0;
      t.m_nHigh = unlimited ? UNLIMITED_LIVES : 99;
      break;
    }
  }
}

void Store(const cCodeToken& t, int w) {
  if (!t.m_pStorage) return;
  if (t.m_nStorageWidth == 1) {
    uint8_t b = static_cast<uint8_t>(w);
    std::memcpy(t.m_pStorage, &b, 1);
  } else if (t.m_nStorageWidth == 2) {
    uint16_t h = static_cast<uint16_t>(w);
    std::memcpy(t.m_pStorage, &h, 2);
  } else {
    int32_t v = w;
    std::memcpy(t.m_pStorage, &v, 4);
  }
}

// The effects of an assignment beyond the stored value.
void AfterAssign(cPlayScene& scene, const cCodeToken& t, cChara& running) {
  cChara* owner = t.m_pOwner;
  cSafeVector<cPlayer>& heroes = scene.Objects().m_vPlayer;
  if (t.m_nTokenKind == TOKEN_FIELD && owner) {
    if (t.m_nField == FIELD_MHP) ClampInt(owner->m_nHp, 1, owner->m_Data.m_nMaxHp);
    if (t.m_nField == FIELD_MSP) ClampInt(owner->m_nSp, 1, owner->m_Data.m_nMaxSp);
    if ((t.m_nField == FIELD_HP || t.m_nField == FIELD_MHP) && owner != &running && owner->m_nHp < 1)
      scene.m_bCheckHp = 1;
    if (t.m_nField == FIELD_SIGHT && !heroes.empty() && owner == &heroes[0]) heroes[0].UpdateSight(scene);
  }
  if (t.m_nTokenKind == TOKEN_SYSTEM) {
    if (t.m_nSystem == SYS_SCRLX) scene.m_ScrollX.SetAutoSpeed(g_StageData.m_nScrollModeX, t.m_nTokenValue);
    if (t.m_nSystem == SYS_SCRLY) scene.m_ScrollY.SetAutoSpeed(g_StageData.m_nScrollModeY, t.m_nTokenValue);
  }
}

// One operator applied to its neighbours; false after an error.
bool Reduce(cPlayScene& scene, int op, const cCodeToken& left, const cCodeToken& right, const std::string& statement,
            cChara& running, int& w) {
  long long a = left.m_nTokenValue;
  long long b = right.m_nTokenValue;
  switch (op) {
    case OP_ADD: w = Wrap(a + b); return true;
    case OP_SUB: w = Wrap(a - b); return true;
    case OP_MUL: w = Wrap(a * b); return true;
    case OP_DIV:
    case OP_MOD:
      // INT_MIN / -1 has no int result either: it is refused like a division by zero.
      if (b == 0 || (a == INT_MIN && b == -1)) {
        ErrorBoxF("0除算が行われました！(%s)", statement.c_str());
        Fail();
        return false;
      }
      w = static_cast<int>(op == OP_DIV ? a / b : a % b);
      return true;
    default: {
      if (left.m_nTokenKind == TOKEN_CONSTANT || left.m_nTokenKind == TOKEN_OPERATOR) {
        ErrorBox("代入先が不正です！");
        Fail();
        return false;
      }
      int v = right.m_nTokenValue;
      ClampInt(v, left.m_nLow, left.m_nHigh);
      w = v;
      Store(left, w);
      cCodeToken assigned = left;
      assigned.m_nTokenValue = w;
      AfterAssign(scene, assigned, running);
      return true;
    }
  }
}

// A code text under evaluation: the text, the ")" that closes each of its "(" (found once, for
// every level to look up), the scene it runs in and the running character.
struct cCodeText {
  cCodeText(cPlayScene& scene, const std::string& text, cChara& chara)
      : text(text), partner(text.size(), std::string::npos), scene(scene), chara(chara) {
    std::vector<size_t> open;
    for (size_t k = 0; k < text.size(); ++k) {
      if (text[k] == '(') {
        open.push_back(k);
      } else if (text[k] == ')' && !open.empty()) {
        partner[open.back()] = k;
        open.pop_back();
      }
    }
  }
  const std::string& text;
  // For a "(": the index of its ")", or npos when the text ends first.
  std::vector<size_t> partner;
  cPlayScene& scene;
  cChara& chara;
};

// The text of one level (the whole statement, a group or an argument of a call) as the
// substitutions have made it so far: what the level has written itself (m_Built), then the
// original text from m_nRest to m_nEnd. Everything after the last substitution is still the
// original's, so a level holds only what it wrote, never a copy of what is left to read, and
// the groups inside it are read in place.
class cCodeLevelText {
 public:
  cCodeLevelText(const std::string& text, size_t from, size_t to) : m_Text(text), m_nRest(from), m_nEnd(to) {}

  size_t Size() const { return m_Built.size() + (m_nEnd - m_nRest); }
  char At(size_t k) const { return k < m_Built.size() ? m_Built[k] : m_Text[Original(k)]; }
  // The index in the original text of a character after what the level wrote.
  size_t Original(size_t k) const { return m_nRest + (k - m_Built.size()); }
  // The end of the level's text, as an index in the original.
  size_t End() const { return m_nEnd; }

  // The call or group that runs from the word start w to the ")" at close (an index in the
  // original) replaced by its value, as FormatString writes "%s%d%s" (the text before and the
  // text after each up to a NUL byte, the whole cut at the buffer's size). The word start lies
  // beyond what the level wrote: a substitution leaves the scan on the digits it wrote, and only a
  // blank after them starts the next word that can be replaced.
  void Substitute(size_t w, size_t close, int value) {
    AppendOriginal(m_nRest, Original(w));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    m_Built += digits;
    if (m_Built.size() >= kTextMax) {
      m_Built.resize(kTextMax);
      m_nRest = m_nEnd;
      return;
    }
    m_nRest = close + 1;
    m_nEnd = std::min(m_nEnd, m_nRest + (kTextMax - m_Built.size()));
    m_nEnd = UpToNul(m_nRest, m_nEnd);
  }

  // The flat statement.
  std::string Whole() const { return m_Built + m_Text.substr(m_nRest, m_nEnd - m_nRest); }

 private:
  // The longest text FormatString writes (its buffer less the terminator).
  static constexpr size_t kTextMax = 5119;

  size_t UpToNul(size_t from, size_t to) const {
    const void* nul = std::memchr(m_Text.data() + from, '\0', to - from);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - m_Text.data()) : to;
  }
  void AppendOriginal(size_t from, size_t to) { m_Built.append(m_Text, from, UpToNul(from, to) - from); }

  const std::string& m_Text;
  std::string m_Built;
  size_t m_nRest;
  size_t m_nEnd;
};

// Whether the level's characters from w up to k spell "rand".
bool NamesRandCall(const cCodeLevelText& s, size_t w, size_t k) {
  static const char kRand[] = "rand";
  if (k - w != 4) return false;
  for (size_t j = 0; j < 4; ++j)
    if (s.At(w + j) != kRand[j]) return false;
  return true;
}

// One level of the evaluation under way: the text of the statement, of a group or of an
// argument of a call, at its depth of parentheses (0 for the statement), with its scan, and the
// group or call whose value it waits for.
struct cCodeLevel {
  cCodeLevel(const std::string& text, size_t from, size_t to, int depth) : s(text, from, to), nDepth(depth) {}

  cCodeLevelText s;
  int nDepth;
  // The start of the current word and the scan position, as indexes into s.
  size_t w = 0;
  size_t i = 0;
  enum { NOTHING, GROUP, CALL } waiting = NOTHING;
  // The ")" of the group or call waited for (an index in the original).
  size_t close = 0;
  // A call: where its next argument starts and where the search for its end goes on (indexes
  // in the original), and the arguments so far.
  size_t argStart = 0;
  size_t argScan = 0;
  int count = 0;
  int a = 0;
  int b = 0;
};

// The next argument of the call the level waits for, split at the commas outside nested
// parentheses and passed over when empty: true with its text in [from, to); false when the
// call's ")" has been reached.
bool NextCodeArgument(const cCodeText& code, cCodeLevel& l, size_t& from, size_t& to) {
  for (size_t k = l.argScan; k <= l.close; ++k) {
    // A nested pair holds no comma of this call: the search goes on after its ")".
    if (k < l.close && code.text[k] == '(') {
      k = code.partner[k];
      continue;
    }
    if (k < l.close && code.text[k] != ',') continue;
    const size_t start = l.argStart;
    l.argStart = k + 1;
    if (k > start) {
      l.argScan = k + 1;
      from = start;
      to = k;
      return true;
    }
  }
  return false;
}

// Goes on with the level: true when it needs the value of the original text [from, to) first
// (a group or an argument; the value comes back through TakeCodeValue), false when the level has
// ended with its value.
bool ContinueCodeLevel(const cCodeText& code, cCodeLevel& l, size_t& from, size_t& to, int& value) {
  for (;;) {
    if (l.waiting == cCodeLevel::CALL) {
      if (NextCodeArgument(code, l, from, to)) return true;
      l.waiting = cCodeLevel::NOTHING;
      if (l.count != 2) {
        ErrorBoxF("関数 %s の引数が不正です！", "rand");
        Fail();
        value = 0;
        return false;
      }
      l.s.Substitute(l.w, l.close, RandRange(l.a < l.b ? l.a : l.b, l.a < l.b ? l.b : l.a));
      l.i = l.w;
    }
    if (l.i >= l.s.Size()) break;
    const char c = l.s.At(l.i);
    if (c == ' ') {
      l.w = ++l.i;
      continue;
    }
    if (c != '(') {
      ++l.i;
      continue;
    }
    // A "(" is never among what the level wrote (digits), so it is the original's.
    const size_t open = l.s.Original(l.i);
    const size_t close = code.partner[open];
    if (close == std::string::npos || close >= l.s.End()) {
      ErrorBox("\")\"が見つかりません！");
      Fail();
      value = 0;
      return false;
    }
    l.close = close;
    if (l.i == l.w) {
      l.waiting = cCodeLevel::GROUP;
      from = open + 1;
      to = close;
      return true;
    }
    if (!NamesRandCall(l.s, l.w, l.i)) {
      ++l.i;
      continue;
    }
    l.waiting = cCodeLevel::CALL;
    l.argStart = l.argScan = open + 1;
    l.count = 0;
  }
  value = EvalCodeStatement(code.scene, l.s.Whole(), code.chara);
  return false;
}

// The value of the group or argument the level waited for.
void TakeCodeValue(cCodeLevel& l, int value) {
  if (l.waiting == cCodeLevel::GROUP) {
    l.waiting = cCodeLevel::NOTHING;
    l.s.Substitute(l.w, l.close, value);
    l.i = l.w;
    return;
  }
  if (l.count == 0) l.a = value;
  if (l.count == 1) l.b = value;
  ++l.count;
}

// The tokens of the statements, kept from one statement to the next: a statement of a few
// thousand bytes takes a vector of a hundred kilobytes, which the C library would give back to
// the system after each statement and take from it again for the next.
cThreadScratch<std::vector<cCodeToken>> s_keptTokens;
// Room for more tokens than this is not kept.
constexpr size_t kKeptTokens = 1 << 16;

// The kept vector, emptied, for the length of a statement's evaluation; a statement evaluated
// meanwhile (there is none today) would make its own.
class cStatementTokens {
 public:
  cStatementTokens() {
    tokens.swap(s_keptTokens.Get());
    tokens.clear();
  }
  cStatementTokens(const cStatementTokens&) = delete;
  cStatementTokens& operator=(const cStatementTokens&) = delete;
  ~cStatementTokens() {
    if (tokens.capacity() > kKeptTokens) return;
    tokens.clear();
    tokens.swap(s_keptTokens.Get());
  }

  std::vector<cCodeToken> tokens;
};

}  // namespace

void cCodeToken::Init(int value, void* storage, int kind) {
  m_nTokenKind = kind;
  m_nTokenValue = value;
  m_pStorage = storage;
  m_nStorageWidth = 4;
  m_nLow = -999999;
  m_nHigh = 999999;
  m_pOwner = nullptr;
}

void ClampInt(int& value, int low, int high) {
  if (value < low) value = low;
  if (value > high) value = high;
}

int ExecCode(cPlayScene& scene, const std::string& text, cChara& chara) {
  g_bCodeError = 0;
  int hp = chara.m_nHp;
  int sp = chara.m_nSp;
  EvalCodeText(scene, text, chara);
  if (g_bCodeError) return 0;
  if (chara.m_nHp != hp) chara.StartGaugeAnim(chara.m_nHp - hp);
  if (chara.m_nSp != sp) chara.StartSpGaugeAnim(chara.m_nSp - sp);
  return 1;
}

int EvalCodeText(cPlayScene& scene, const std::string& text, cChara& chara) {
  // The levels stand in a list of their own, not on the stack: a text nested as deep as the
  // bound takes no more stack than a flat one.
  const cCodeText code(scene, text, chara);
  std::vector<cCodeLevel> levels;
  levels.emplace_back(text, 0, text.size(), 0);
  for (;;) {
    size_t from = 0;
    size_t to = 0;
    int value = 0;
    if (ContinueCodeLevel(code, levels.back(), from, to, value)) {
      const int depth = levels.back().nDepth + 1;
      if (depth <= MAX_CODE_DEPTH) {
        levels.emplace_back(text, from, to, depth);
        continue;
      }
      // Nested deeper than the bound: a bad expression, whose part reads 0.
      ReportLog("Code command: parentheses nested deeper than %d levels; that part reads as 0", MAX_CODE_DEPTH);
      ErrorBoxF("括弧の入れ子が深すぎます！(%d段まで)", MAX_CODE_DEPTH);
      Fail();
      TakeCodeValue(levels.back(), 0);
      continue;
    }
    levels.pop_back();
    if (levels.empty()) return value;
    TakeCodeValue(levels.back(), value);
  }
}

int EvalCodeStatement(cPlayScene& scene, const std::string& statement, cChara& chara) {
  cStatementTokens kept;
  std::vector<cCodeToken>& tokens = kept.tokens;
  std::string word;
  int object = 0;
  // A close reaches a long statement between its tokens.
  cStopPoints stops;

  // Completes the pending word into a token; false when the statement ends.
  auto complete = [&]() -> bool {
    if (word.empty()) return true;
    stops.Next();
    cCodeToken t;
    int op = FindName(kOperatorName, word);
    if (op >= 0) {
      t.Init(op, nullptr, TOKEN_OPERATOR);
      t.m_nField = op;
    } else {
      bool missing = false;
      cChara* owner = OwnerOf(scene, object, chara, missing);
      if (missing) {
        Fail();
        return false;
      }
      int field = FindName(kFieldName, word);
      int system = FindName(kSystemName, word);
      if (word[0] == 'C' || word[0] == 'S') {
        cSafeVector<int32_t>& bank = word[0] == 'C' ? g_SaveData.m_vCommonVar : scene.m_vStageVar;
        int32_t& v = bank.CheckedAt(ParseInt(word.c_str() + 1));
        t.Init(v, &v, TOKEN_VARIABLE);
      } else if (field >= 0) {
        if (!owner) {
          ErrorBox("オブジェクトの設定エラー!");
          Fail();
          return false;
        }
        MakeField(t, field, *owner);
      } else if (system >= 0) {
        MakeSystem(t, system, scene);
      } else {
        t.Init(ParseInt(word.c_str()), nullptr, TOKEN_CONSTANT);
      }
    }
    tokens.push_back(t);
    word.clear();
    object = 0;
    return true;
  };

  for (size_t i = 0; i <= statement.size(); ++i) {
    char c = i < statement.size() ? statement[i] : ' ';
    if (c == '.') {
      int found = FindName(kObjectName, word);
      if (found < 0) {
        // An unknown prefix is reported wherever it stands, so that a misspelt object never
        // silently reads or writes the running character.
        ErrorBoxF("オブジェクト \"%s.\" が認識できません！", word.c_str());
        Fail();
        return 0;
      }
      object = found;
      word.clear();
      continue;
    }
    if (c == ' ') {
      if (!complete()) return 0;
      continue;
    }
    word += c;
  }

  // Each pass reduces its operators from the left: the leftmost operator of the pass takes its
  // two neighbours, and the constant that replaces the three is the left neighbour of the
  // pass's next operator. One sweep does it: tokens[0, kept) are the tokens the pass is done
  // with, the operators of the pass among them already reduced.
  int result = tokens.empty() ? 0 : tokens.back().m_nTokenValue;
  for (int pass = 0; pass < 3; ++pass) {
    size_t kept = 0;
    for (size_t k = 0; k < tokens.size(); ++k) {
      if (!(tokens[k].m_nTokenKind == TOKEN_OPERATOR && kOperatorPass[tokens[k].m_nField] == pass)) {
        tokens[kept++] = tokens[k];
        continue;
      }
      // An operator needs a value on each side.
      if (kept == 0 || k + 1 == tokens.size() || tokens[kept - 1].m_nTokenKind == TOKEN_OPERATOR ||
          tokens[k + 1].m_nTokenKind == TOKEN_OPERATOR) {
        ErrorBox("演算子のエラー（未定義？）");
        Fail();
        return 0;
      }
      int w = 0;
      if (!Reduce(scene, tokens[k].m_nField, tokens[kept - 1], tokens[k + 1], statement, chara, w)) return 0;
      cCodeToken t;
      t.Init(w, nullptr, TOKEN_CONSTANT);
      tokens[kept - 1] = t;
      ++k;
      result = w;
    }
    tokens.resize(kept);
  }
  return result;
}
