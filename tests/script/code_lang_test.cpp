// The code language: precedence and passes, the blank rules of words, groups and rand calls,
// every error with its exact box text (answered through the message-box hook), the clamped
// and width-cut assignments of character fields and system values and their side effects; the
// substituted texts as the text buffer writes them; the bound on nested parentheses, and deep
// texts evaluated in little stack and memory.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fixture/fixture.h"
#include "platform/msgbox.h"
#include "script/code_lang.h"
#include "script_kit.h"
#include "support/temp_dir.h"
#include "support/test_thread.h"

// Under AddressSanitizer or ThreadSanitizer the heap is the sanitizer's, and it counts what it
// holds (the C library's figures then stay at nothing).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TW_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TW_HEAP_FROM_SANITIZER 1
#endif
#endif
#ifdef TW_HEAP_FROM_SANITIZER
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace scriptkit;

namespace {

class CodeLang : public ::testing::Test {
 protected:
  CodeLang() : w(1, {}), me(w.chara), other(w.world.AddChara(fixture::Chara(2), 5, 5)) {
    SetMessageBoxHook([this](const char* text, const char*, UINT) {
      boxes.push_back(text);
      return IDOK;
    });
    g_SaveData.m_vCommonVar.assign(1001, 0);
    me.m_Data.m_nMaxHp = 10;
    me.m_nHp = 5;
    other.m_Data.m_nMaxHp = 8;
    other.m_nHp = 8;
    me.SetTarget(0, &other);
    me.SetTarget(3, nullptr);
  }
  ~CodeLang() override { SetMessageBoxHook(nullptr); }

  int Run(const std::string& code) { return ExecCode(w.world.scene, code, me); }
  int32_t& C(int n) { return g_SaveData.m_vCommonVar[static_cast<size_t>(n)]; }

  ScriptWorld w;
  cStageChara& me;
  cStageChara& other;
  std::vector<std::string> boxes;
};

// The bytes the program holds on the heap now (every thread's).
size_t HeapBytesInUse() {
#ifdef TW_HEAP_FROM_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// A text of n nested groups around the core.
std::string Nested(int n, const std::string& core) {
  return std::string(static_cast<size_t>(n), '(') + core + std::string(static_cast<size_t>(n), ')');
}

using Vars = std::vector<std::pair<int, int>>;
const struct {
  const char* code;
  Vars before;
  Vars after;
  const char* error;  // null: no box and success
} kTable[] = {
    {"C1 = 2 + 3 * 4", {}, {{1, 14}}, nullptr},
    {"C1 = (2 + 3) * 4", {}, {{1, 20}}, nullptr},
    {"C1 = 10 - 2 - 3", {}, {{1, 5}}, nullptr},
    {"C1 = 7 / -2", {}, {{1, -3}}, nullptr},
    {"C1 = -7 % 3", {}, {{1, -1}}, nullptr},
    {"C1 = 7 % -3", {}, {{1, 1}}, nullptr},
    {"C1 = C2 + C3 * 2", {{2, 5}, {3, -4}}, {{1, -3}}, nullptr},
    // "%" and "/" reduce in the first pass, before "+" and "-" on either side of them.
    {"C1 = 2 + 7 % 3", {}, {{1, 3}}, nullptr},
    {"C1 = 10 - 7 % 4", {}, {{1, 7}}, nullptr},
    {"C1 = 2 + 9 / 3", {}, {{1, 5}}, nullptr},
    {"C1 = 9 / 3 - 8 % 5 + 1", {}, {{1, 1}}, nullptr},
    {"C1 = 2 * (1 + (4 - 2))", {}, {{1, 6}}, nullptr},
    // Words are split at blanks only.
    {"C1 = 2+3", {}, {{1, 2}}, nullptr},
    {"C2 = C1=5", {{1, 4}}, {{1, 4}, {2, 4}}, nullptr},
    {"C1 = 2 *(1 + 2)", {{1, 9}}, {{1, 2}}, nullptr},
    {"C1 = abc(1)", {{1, 9}}, {{1, 0}}, nullptr},
    {"C1 = x7", {{1, 9}}, {{1, 0}}, nullptr},
    {"C1 = 12ab", {}, {{1, 12}}, nullptr},
    // Assignments clamp to -999999..999999; arithmetic wraps in 32 bits.
    {"C1 = 2147483647 + 1", {}, {{1, -999999}}, nullptr},
    {"C1 = 65536 * 65536 + 3", {}, {{1, 3}}, nullptr},
    {"C1 = 99999999999", {}, {{1, 999999}}, nullptr},
    {"C1 = -99999999999", {}, {{1, -999999}}, nullptr},
    {"S3 = 7", {}, {}, nullptr},
    {"", {{1, 9}}, {{1, 9}}, nullptr},
    // Errors: assignments made before the error stay.
    {"C1 = C2 = 5", {{1, 9}, {2, 3}}, {{1, 3}, {2, 3}}, "代入先が不正です！"},
    {"5 = 3", {}, {}, "代入先が不正です！"},
    {"C1 = 10 / 0", {{1, 9}}, {{1, 9}}, "0除算が行われました！(C1 = 10 / 0)"},
    {"C1 = 10 % 0", {{1, 9}}, {{1, 9}}, "0除算が行われました！(C1 = 10 % 0)"},
    {"C1 = (10 / 0)", {{1, 9}}, {{1, 0}}, "0除算が行われました！(10 / 0)"},
    {"C1 = -2147483648 / -1", {{1, 9}}, {{1, 9}}, "0除算が行われました！(C1 = -2147483648 / -1)"},
    {"C1 = -2147483648 % -1", {{1, 9}}, {{1, 9}}, "0除算が行われました！(C1 = -2147483648 % -1)"},
    {"C1 = 5 +", {{1, 9}}, {{1, 9}}, "演算子のエラー（未定義？）"},
    {"= 5", {}, {}, "演算子のエラー（未定義？）"},
    {"C1 = * 5", {{1, 9}}, {{1, 9}}, "演算子のエラー（未定義？）"},
    {"C1 = 5 * + 3", {{1, 9}}, {{1, 9}}, "演算子のエラー（未定義？）"},
    {"C1 = (2 + 3", {{1, 9}}, {{1, 9}}, "\")\"が見つかりません！"},
    // A ")" that closes nothing is a character of its word ("3)" reads 3), and pairs with no "(".
    {"C1 = 3) + (4)", {{1, 9}}, {{1, 7}}, nullptr},
    // The ")" is looked for before the name: a "(" that closes nowhere is an error wherever it stands.
    {"C1 = abc(1", {{1, 9}}, {{1, 9}}, "\")\"が見つかりません！"},
    // The scan goes on inside the pair of a word that is no call: a group there is replaced
    // ("C1 = abc(1 3)", whose words abc(1 and 3) read 0 and 3).
    {"C1 = abc(1 (C2 = 3))", {{1, 9}}, {{1, 0}, {2, 3}}, nullptr},
    // After a group has been replaced the word starts with its value: a "(" later in the word is
    // neither a group nor a call ("C1 = 4(C2 = 5)": 4(C2 reads 4, and the second "=" has the
    // value of the first on its left).
    {"C1 = (4)(C2 = 5)", {{1, 9}}, {{1, 4}, {2, 0}}, "代入先が不正です！"},
    {"C1 = (1)rand(2, 2)", {{1, 9}}, {{1, 1}}, nullptr},
    // Only "rand" itself is a call.
    {"C1 = rank(1, 1)", {{1, 9}}, {{1, 0}}, nullptr},
    {"C1 = randx(1, 1)", {{1, 9}}, {{1, 0}}, nullptr},
    {"C1 = rand(1, 1) + rand(2, 2)", {{1, 9}}, {{1, 3}}, nullptr},
    {"C1 = 5 (", {{1, 9}}, {{1, 9}}, "\")\"が見つかりません！"},
    // Commas inside nested pairs belong to them: the first argument is the group "(2, 5)",
    // whose words 2, and 5 read 2 and 5, the value the last one.
    {"C1 = rand((2, 5), 5)", {{1, 9}}, {{1, 5}}, nullptr},
    // Empty arguments are passed over.
    {"C1 = rand(,6,,6,)", {{1, 9}}, {{1, 6}}, nullptr},
    {"C1 = rand(1)", {{1, 9}}, {{1, 9}}, "関数 rand の引数が不正です！"},
    {"C1 = rand(1, 2, 3)", {{1, 9}}, {{1, 9}}, "関数 rand の引数が不正です！"},
    {"C1 = (rand(1))", {{1, 9}}, {{1, 0}}, "関数 rand の引数が不正です！"},
    {"C1 = xx.v1", {{1, 9}}, {{1, 9}}, "オブジェクト \"xx.\" が認識できません！"},
    {"C1 = 3 + xx.v1", {{1, 9}}, {{1, 9}}, "オブジェクト \"xx.\" が認識できません！"},
    {"C1 = sys.hp", {{1, 9}}, {{1, 9}}, "オブジェクトの設定エラー!"},
};

TEST_F(CodeLang, TableOfTexts) {
  for (const auto& row : kTable) {
    SCOPED_TRACE(row.code);
    g_SaveData.m_vCommonVar.assign(1001, 0);
    for (const auto& [n, v] : row.before) C(n) = v;
    boxes.clear();
    EXPECT_EQ(Run(row.code), row.error ? 0 : 1);
    EXPECT_EQ(g_bCodeError, row.error ? 1 : 0);
    for (const auto& [n, v] : row.after) EXPECT_EQ(C(n), v) << "C" << n;
    if (row.error) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], row.error);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  EXPECT_EQ(w.world.scene.m_vStageVar[3], 7);
}

TEST_F(CodeLang, EmptyTargetSlotEndsWithoutBox) {
  C(1) = 9;
  EXPECT_EQ(Run("C1 = tg4.v1"), 0);
  EXPECT_EQ(C(1), 9);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Run("C1 = tg2.v1 + 1"), 0);
  EXPECT_EQ(C(1), 9);
}

TEST_F(CodeLang, RandDrawsBetweenTheSmallerAndLargerArgument) {
  std::srand(1);
  bool seen[7] = {};
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(Run("C1 = rand(6, 1)"), 1);
    ASSERT_GE(C(1), 1);
    ASSERT_LE(C(1), 6);
    seen[C(1)] = true;
  }
  for (int v = 1; v <= 6; ++v) EXPECT_TRUE(seen[v]) << v;
  ASSERT_EQ(Run("C1 = rand((2 + 3), 5) * 10"), 1);
  EXPECT_EQ(C(1), 50);
}

TEST_F(CodeLang, TextsLongerThanTheBuffersAreCut) {
  // The division box: its text is cut to the box's 1023 bytes.
  std::string statement = "C1 = 10 / 0" + std::string(2000, ' ');
  EXPECT_EQ(Run(statement), 0);
  ASSERT_EQ(boxes.size(), 1u);
  std::string full = "0除算が行われました！(" + statement + ")";
  EXPECT_EQ(boxes[0], full.substr(0, 1023));
  // A substituted text is cut at 5119 bytes: the " + 1" beyond it is lost.
  boxes.clear();
  EXPECT_EQ(Run("C1 = (1)" + std::string(6000, ' ') + "+ 1"), 1);
  EXPECT_EQ(C(1), 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CodeLang, AReplacedGroupIsWrittenAsTheTextBufferWritesIt) {
  // The text before the group, its value and the text after it, each up to a NUL byte, the
  // whole cut at 5119 bytes.
  const struct {
    std::string code;
    int c1;              // C1 afterwards (9 before)
    const char* error;   // null: no box and success
  } rows[] = {
      // The text before the group ends at its NUL: "C1 = 1 + 2".
      {std::string("C1 = 1 + \0 (2)", 14), 3, nullptr},
      // So does the text after it: "C1 = 2".
      {std::string("C1 = (2)\0 + 1", 13), 2, nullptr},
      // 5117 bytes before the group leave room for two digits of its value.
      {"C1 = " + std::string(5112, ' ') + "(123) + 1", 12, nullptr},
      // 5119 bytes or more before it leave nothing after them: the statement ends with "=".
      {"C1 = " + std::string(6000, ' ') + "(3)", 9, "演算子のエラー（未定義？）"},
      // A "(" the cut leaves without its ")": the second group is looked for in the cut text.
      {"C1 = (1) " + std::string(5100, ' ') + "(2" + std::string(100, ' ') + ")", 9, "\")\"が見つかりません！"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code.substr(0, 20));
    C(1) = 9;
    boxes.clear();
    EXPECT_EQ(Run(row.code), row.error ? 0 : 1);
    EXPECT_EQ(C(1), row.c1);
    if (row.error) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], row.error);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

TEST_F(CodeLang, ParenthesesNestUpToTheBoundAndDeeperIsRefused) {
  const int n = MAX_CODE_DEPTH;
  const struct {
    std::string code;
    int c1;  // C1 afterwards (9 before)
    bool refused;
  } rows[] = {
      {"C1 = " + Nested(n, "7"), 7, false},
      // One group more: that group reads 0, and the text goes on with it.
      {"C1 = " + Nested(n + 1, "7"), 0, true},
      {"C1 = " + Nested(n + 1, "7") + " + 5", 5, true},
      // A call's argument list is a level too.
      {"C1 = rand(" + Nested(n - 1, "4") + ", 4)", 4, false},
      {"C1 = rand(" + Nested(n, "4") + ", 0)", 0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code.substr(0, 20) + "...");
    CoreTestEnv env;
    C(1) = 9;
    EXPECT_EQ(Run(row.code), row.refused ? 0 : 1);
    EXPECT_EQ(g_bCodeError, row.refused ? 1 : 0);
    EXPECT_EQ(C(1), row.c1);
    const std::string line = "parentheses nested deeper than " + std::to_string(n) + " levels";
    if (row.refused) {
      ASSERT_EQ(env.Boxes().size(), 1u);
      EXPECT_EQ(env.Boxes()[0].text, "括弧の入れ子が深すぎます！(" + std::to_string(n) + "段まで)");
      EXPECT_NE(env.ReportText().find(line), std::string::npos) << env.ReportText();
    } else {
      EXPECT_TRUE(env.Boxes().empty());
      EXPECT_EQ(env.ReportText().find(line), std::string::npos) << env.ReportText();
    }
  }
}

TEST_F(CodeLang, ThirtyThousandNestedGroupsTakeLittleStackAndMemory) {
  // 30,000 groups around "1": refused past the bound, on a thread of 64 KB of stack, holding
  // meanwhile (at the refusal's box, when every level stands open) a few bytes for each byte of
  // the text, where a copy of what is left of it at each level would take the text's size more
  // than two hundred times.
  const std::string text = Nested(30000, "1");
  size_t before = 0;
  size_t deepest = 0;
  SetMessageBoxHook([&](const char* box, const char*, UINT) {
    boxes.push_back(box);
    deepest = HeapBytesInUse();
    return IDOK;
  });
  int result = -1;
  RunOnStackOf(64 * 1024, [&] {
    before = HeapBytesInUse();
    result = ExecCode(w.world.scene, "C1 = " + text, me);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(C(1), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_GT(deepest, before);
  EXPECT_LT(deepest - before, 16 * text.size()) << deepest - before;
  // The bound's own depth evaluates there too.
  boxes.clear();
  RunOnStackOf(64 * 1024, [&] { result = ExecCode(w.world.scene, "C1 = " + Nested(MAX_CODE_DEPTH, "1 + 1"), me); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(C(1), 2);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CodeLang, CharacterFieldsAreClampedAndCutToTheirWidth) {
  const struct {
    const char* code;
    const char* read;  // a text whose value lands in C1
    int expected;
  } rows[] = {
      {"my.hp = 999999", "C1 = my.hp", 10},
      {"my.hp = -5", "C1 = my.hp", 0},
      {"my.cid = 300", "C1 = my.cid", 99},
      {"my.cid = -1", "C1 = my.cid", 0},
      {"my.z = 8", "C1 = my.z", 7},
      {"my.mark = 120", "C1 = my.mark", 119},
      {"my.sight = 41", "C1 = my.sight", 40},
      {"my.imp = -30", "C1 = my.imp", -20},
      {"my.imp = 21", "C1 = my.imp", 20},
      {"my.impd = 21", "C1 = my.impd", 20},
      {"my.stop = 201", "C1 = my.stop", 200},
      {"my.def = -1", "C1 = my.def", 0},
      {"my.power = -1000000", "C1 = my.power", -999999},
      {"my.getsc = 1000000", "C1 = my.getsc", 999999},
      {"my.msp = 0", "C1 = my.msp", 1},
      {"my.v8 = 3", "C1 = my.v8", 3},
      {"tg.v1 = 4", "C1 = tg1.v1 + my.v1", 4},
      {"pl.v2 = 6", "C1 = pl.v2", 6},
  };
  w.world.AddHero(fixture::Chara(3), 1, 1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(Run(row.code), 1);
    EXPECT_EQ(Run(row.read), 1);
    EXPECT_EQ(C(1), row.expected);
  }
  EXPECT_EQ(me.m_vVar[8], 3);
  EXPECT_EQ(other.m_vVar[1], 4);
  EXPECT_EQ(me.m_vVar[1], 0);
  EXPECT_EQ(w.world.Hero().m_vVar[2], 6);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CodeLang, TheHerosSightSetByCodeSetsItsRangeInDots) {
  // The hero's sight range is kept in dots beside the setting (16 a unit): set through "pl" or
  // "my" of the hero it follows; another character's setting has no range to follow.
  cPlayer& hero = w.world.AddHero(fixture::Chara(3), 1, 1);
  EXPECT_EQ(Run("pl.sight = 3"), 1);
  EXPECT_EQ(hero.m_Data.m_bySight, 3);
  EXPECT_EQ(hero.m_nSight, 48);
  EXPECT_EQ(ExecCode(w.world.scene, "my.sight = 5", hero), 1);
  EXPECT_EQ(hero.m_nSight, 80);
  EXPECT_EQ(Run("my.sight = 7"), 1);
  EXPECT_EQ(me.m_Data.m_bySight, 7);
  EXPECT_EQ(hero.m_nSight, 80);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CodeLang, HitPointAssignments) {
  // Another character left without hit points asks for the death pass; the running one not.
  EXPECT_EQ(Run("tg.hp = 1"), 1);
  EXPECT_EQ(w.world.scene.m_bCheckHp, 0);
  EXPECT_EQ(Run("tg.hp = 0"), 1);
  EXPECT_EQ(other.m_nHp, 0);
  EXPECT_EQ(w.world.scene.m_bCheckHp, 1);
  w.world.scene.m_bCheckHp = 0;
  EXPECT_EQ(Run("my.hp = 0"), 1);
  EXPECT_EQ(w.world.scene.m_bCheckHp, 0);
  // A new maximum brings HP into 1..maximum.
  EXPECT_EQ(Run("my.mhp = 10"), 1);
  EXPECT_EQ(me.m_nHp, 1);
  me.m_nHp = 10;
  EXPECT_EQ(Run("my.mhp = 4"), 1);
  EXPECT_EQ(me.m_nHp, 4);
  // The running character's HP change starts its gauge; an error skips it.
  me.m_HpGauge = cGauge();
  EXPECT_EQ(Run("my.hp = 2"), 1);
  EXPECT_NE(me.m_HpGauge.nFrames, 0);
  me.m_HpGauge = cGauge();
  EXPECT_EQ(Run("my.hp = (3) C1 = (1 / 0)"), 0);
  EXPECT_EQ(me.m_nHp, 3);
  EXPECT_EQ(me.m_HpGauge.nFrames, 0);
}

TEST_F(CodeLang, SystemValues) {
  cPlayScene& scene = w.world.scene;
  scene.m_nTime = 100;
  scene.m_bTimeStop = 0;
  EXPECT_EQ(Run("sys.time = 5000"), 1);
  EXPECT_EQ(scene.m_nTime, 999);
  EXPECT_EQ(Run("sys.time = -1"), 1);
  EXPECT_EQ(scene.m_nTime, 0);
  g_SaveData.m_nTotalScore = 10;
  EXPECT_EQ(Run("sys.score = sys.score - 20"), 1);
  EXPECT_EQ(g_SaveData.m_nTotalScore, 0);
  EXPECT_EQ(Run("sys.score = 1000000"), 1);
  EXPECT_EQ(g_SaveData.m_nTotalScore, 999999);
  // Lives: 0..99, and unlimited lives read 0 and stay unlimited.
  g_SaveData.m_nLives = 3;
  EXPECT_EQ(Run("sys.life = 100"), 1);
  EXPECT_EQ(g_SaveData.m_nLives, 99);
  g_SaveData.m_nLives = 999999;
  EXPECT_EQ(Run("C1 = sys.life"), 1);
  EXPECT_EQ(C(1), 0);
  EXPECT_EQ(Run("sys.life = 5"), 1);
  EXPECT_EQ(g_SaveData.m_nLives, 999999);
  // Scroll speeds: with the stage's auto-scroll flag on the speed is set (480 at most) and read
  // back; with it off the scroll stays still.
  g_StageData.m_nScrollModeX = 1;
  EXPECT_EQ(Run("sys.scrlx = 600"), 1);
  EXPECT_EQ(scene.m_ScrollX.m_bAuto, 1);
  EXPECT_EQ(Run("C1 = sys.scrlx"), 1);
  EXPECT_EQ(C(1), 480);
  g_StageData.m_nScrollModeY = 0;
  EXPECT_EQ(Run("sys.scrly = -20"), 1);
  EXPECT_EQ(scene.m_ScrollY.m_bAuto, 0);
  EXPECT_EQ(Run("C1 = sys.scrly"), 1);
  EXPECT_EQ(C(1), 0);
}

}  // namespace
