// The script work of one frame of play, or of one stage's start, in one budget: what runs at once
// inside other work (an item list, one taken by another list or by a flow, a flow before the
// stage started while another's start runs) would otherwise multiply without end, each level
// bounded on its own. Everything such work does is counted here, however deep it nests: the
// commands of the item lists, those a start before the stage runs (a code command by the length
// of its text), the flows given to a character and the flows a summoned character copies. Work
// that would go beyond what is left is not done. The budget also holds the nesting of item lists
// and of starts before the stage, the limits on what play adds, and which cuts the report log has
// told in the current attempt at the stage (each kind once).
//
// The play scene holds one, beside its flow context; whatever runs script work is handed the
// scene. It is a stop point of its thread wherever work is counted (ThreadCheckPoint), so that a
// close reaches long script work where it runs.
#pragma once

#include <cstddef>
#include <cstdint>

class cFlowCmd;
class cFlow;
template <class T>
class cSafeVector;

// Units of work, about one command run each: every command of a list or of a start counts 1, a
// code command 1 more for each byte of its text, and each record copied (a flow or a command of
// the flows given to a character, kept for the end of its turn, or built for a summoned
// character) COPY_WORK, which its copy takes about as long as.
constexpr int64_t COPY_WORK = 64;
// A frame of play: some 30 ms of list commands on a current processor (50 ms of code), far more
// than a game's items and flows ask of a frame; a summoned character copies at most
// FRAME_WORK / COPY_WORK = 16,384 commands.
constexpr int64_t FRAME_WORK = 1 << 20;
// A stage's start (its set-up and the starts before the stage, all together).
constexpr int64_t STAGE_START_WORK = 1 << 22;

// Item lists taking items whose lists take items again are cut at this depth.
constexpr int MAX_ITEM_LIST_DEPTH = 16;
// A flow before the stage runs its commands as it starts, and they may start other such flows,
// whose commands run at once too: these starts nest at most this deep (the outermost counted).
constexpr int MAX_START_DEPTH = 16;

// What play adds, at most (what the stage file loads does not count): the flows that item lists
// give a character, and their commands; the message windows shown at once that do not hold the
// game; the commands of the flows of the characters that play makes (summons), all together.
constexpr size_t MAX_CHARA_FLOWS = 4096;
constexpr size_t MAX_CHARA_FLOW_CMDS = 262144;
constexpr size_t MAX_MESSAGE_WINDOWS = 1024;
constexpr size_t MAX_MADE_FLOW_CMDS = 1048576;

// The kinds of work a cut refuses, each told once an attempt.
enum eWorkCut {
  CUT_LIST,             // an item list beyond the budget
  CUT_LIST_DEPTH,       // an item list nested deeper than MAX_ITEM_LIST_DEPTH
  CUT_START,            // a start before the stage beyond the budget
  CUT_START_DEPTH,      // a start nested deeper than MAX_START_DEPTH
  CUT_START_AGAIN,      // a start of a flow whose own start runs
  CUT_FLOWS,            // flows given to a character beyond the budget
  CUT_FLOWS_LIMIT,      // flows given to a character beyond its limits
  CUT_SUMMON,           // a summoned character beyond the budget
  CUT_SUMMON_LIMIT,     // a summoned character beyond the commands that made characters hold
  CUT_MESSAGES,         // a message window beyond the limit
  CUT_KIND_COUNT
};

class cWorkBudget {
 public:
  // A frame of play begins: FRAME_WORK left.
  void BeginFrame();
  // An attempt at the stage begins its start: STAGE_START_WORK left, and every kind of cut is
  // told again when it comes.
  void BeginStageStart();

  // Takes n units when they are left: true. Otherwise takes nothing, tells the cut (once an
  // attempt) and returns false. A stop point of the thread.
  bool Take(int64_t n, eWorkCut cut);
  // Tells a cut that has no budget in it (a depth, a limit), once an attempt; `detail` is a
  // number the line gives (the depth, the limit).
  void Refuse(eWorkCut cut, long long detail);
  int64_t Left() const { return m_nLeft; }
  // Counts up from 1 with each frame and each stage start: work done once a frame at most asks it.
  uint64_t Epoch() const { return m_nEpoch; }

  // The work of commands as a list or a start counts them: 1 each, and a code command 1 more
  // for each byte of its text.
  static int64_t CommandWork(const cFlowCmd& cmd);
  static int64_t ListWork(const cSafeVector<cFlowCmd>& cmds);
  // The records of flows: each flow and each of its commands.
  static int64_t FlowRecords(const cSafeVector<cFlow>& flows);

  // Item lists running inside each other now, and starts before the stage.
  int m_nListDepth = 0;
  int m_nStartDepth = 0;

 private:
  int64_t m_nLeft = FRAME_WORK;
  int64_t m_nAllowance = FRAME_WORK;
  uint64_t m_nEpoch = 1;
  unsigned m_nTold = 0;
};

// One more level of a nesting count for the length of a scope, however it ends (a command may
// throw, or the thread unwind on a close).
class cNestingScope {
 public:
  explicit cNestingScope(int& depth) : m_nDepth(depth) { ++m_nDepth; }
  cNestingScope(const cNestingScope&) = delete;
  cNestingScope& operator=(const cNestingScope&) = delete;
  ~cNestingScope() { --m_nDepth; }

 private:
  int& m_nDepth;
};
