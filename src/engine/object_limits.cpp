/*
 * Checks a held count against a fixed limit for each object kind and logs only the first refusal
 * of each kind, until ResetObjectLimitReports clears the latches.
 */
#include "engine/object_limits.h"

#include "core/log.h"

namespace {

struct LimitOf {
  size_t most;
  const char* what;
};

// Indexed by ObjectLimitKind, so the rows follow the enum's order.
constexpr LimitOf kLimits[LIMIT_KIND_COUNT] = {
    {MAX_STAGE_CHARAS, "characters"},
    {MAX_STAGE_ITEMS, "items"},
    {MAX_STAGE_SHOTS, "shots"},
    {MAX_RUNNING_EFFECTS, "running effects"},
};

// One latch per kind, so a runaway summon writes a single line.
bool g_bLimitReported[LIMIT_KIND_COUNT] = {};

}  // namespace

bool RoomForObject(ObjectLimitKind kind, size_t held) {
  const LimitOf& limit = kLimits[kind];
  if (held < limit.most) return true;
  if (!g_bLimitReported[kind]) {
    g_bLimitReported[kind] = true;
    ReportLog("Stage : %zu %s held, the most a stage holds: no more are made", held, limit.what);
  }
  return false;
}

bool AtObjectLimit(ObjectLimitKind kind, size_t held) { return held >= kLimits[kind].most; }

void ResetObjectLimitReports() {
  for (bool& reported : g_bLimitReported) reported = false;
}
