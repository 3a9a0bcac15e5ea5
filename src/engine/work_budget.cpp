/*
 * Meters script work against one allowance, refilled by BeginFrame or BeginStageStart, each of
 * which also advances the epoch. Take deducts units when enough are left and otherwise refuses.
 * Refuse only reports limit cuts. Both share the m_nTold bit mask, so each kind of cut is logged
 * at most once until the next stage start clears it. The static helpers price commands and flow
 * records.
 */
#include "engine/work_budget.h"

#include "core/log.h"
#include "defs/cmd_kind.h"
#include "defs/flow.h"
#include "defs/flow_cmd.h"
#include "platform/thread.h"

namespace {

// The work the budget refuses, as the report log tells it.
const char* const kRefused[CUT_KIND_COUNT] = {
    "an item command list is not run",
    nullptr,
    "a flow before the stage is not started",
    nullptr,
    nullptr,
    "the flows of an item list are not given",
    nullptr,
    "a summoned character is not made",
    nullptr,
    nullptr,
};

}  // namespace

void cWorkBudget::BeginFrame() {
  // m_nTold is not cleared here, so a cut already told stays silent for the rest of the attempt.
  m_nLeft = m_nAllowance = FRAME_WORK;
  ++m_nEpoch;
}

void cWorkBudget::BeginStageStart() {
  m_nLeft = m_nAllowance = STAGE_START_WORK;
  ++m_nEpoch;
  m_nTold = 0;
}

bool cWorkBudget::Take(int64_t n, eWorkCut cut) {
  ThreadCheckPoint();
  // All or nothing: with 100 left, taking 64 leaves 36, and a second 64 is refused with nothing
  // taken.
  if (n <= m_nLeft) {
    m_nLeft -= n;
    return true;
  }
  const unsigned bit = 1u << cut;
  // Kinds whose kRefused entry is null are never logged here, yet their bit is still set below.
  if (!(m_nTold & bit) && kRefused[cut]) {
    // The allowance tells which phase is running, since FRAME_WORK and STAGE_START_WORK differ.
    ReportLog("Script work of %s reached its budget of %lld: %s",
              m_nAllowance == FRAME_WORK ? "a frame of play" : "the stage's start",
              static_cast<long long>(m_nAllowance), kRefused[cut]);
  }
  m_nTold |= bit;
  return false;
}

void cWorkBudget::Refuse(eWorkCut cut, long long detail) {
  const unsigned bit = 1u << cut;
  if (m_nTold & bit) return;
  m_nTold |= bit;
  switch (cut) {
    case CUT_LIST_DEPTH: ReportLog("Item command lists nested %lld deep: the list is not run", detail); break;
    case CUT_START_DEPTH:
      ReportLog("Flows before the stage started inside their starts %lld deep: not started", detail);
      break;
    case CUT_START_AGAIN: ReportLog("Flow %lld started again while its start runs: not started", detail); break;
    case CUT_FLOWS_LIMIT:
      ReportLog("A character given flows beyond %zu flows or %zu commands in its flows: they are not given",
                MAX_CHARA_FLOWS, MAX_CHARA_FLOW_CMDS);
      break;
    case CUT_SUMMON_LIMIT:
      ReportLog("Characters made in play would hold more than %zu commands in their flows: a summoned character is "
                "not made",
                MAX_MADE_FLOW_CMDS);
      break;
    case CUT_MESSAGES:
      ReportLog("%zu message windows shown, the most a stage shows at once: a message is not shown",
                MAX_MESSAGE_WINDOWS);
      break;
    default: ReportLog("Script work refused (%d): %lld", static_cast<int>(cut), detail); break;
  }
}

int64_t cWorkBudget::CommandWork(const cFlowCmd& cmd) {
  // A code command with 10 bytes of text costs 11.
  if (cmd.FlowKind() == CMD_CODE) return 1 + static_cast<int64_t>(cmd.m_strText.size());
  return 1;
}

int64_t cWorkBudget::ListWork(const cSafeVector<cFlowCmd>& cmds) {
  int64_t n = 0;
  for (const cFlowCmd& cmd : cmds) n += CommandWork(cmd);
  return n;
}

int64_t cWorkBudget::FlowRecords(const cSafeVector<cFlow>& flows) {
  int64_t n = 0;
  // A flow of 3 commands counts 4 records.
  for (const cFlow& flow : flows) n += 1 + static_cast<int64_t>(flow.m_vCmd.size());
  return n;
}
