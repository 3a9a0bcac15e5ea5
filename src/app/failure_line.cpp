/*
 * One atomic flag, set once per run, decides who takes the line.
 */
#include "app/failure_line.h"

#include <atomic>

namespace {

std::atomic<bool> s_bLineTaken{false};

}  // namespace

// Exchange returns the old value, so only the first caller sees false.
bool TakeFailureLine() { return !s_bLineTaken.exchange(true); }

bool FailureLineTaken() { return s_bLineTaken.load(); }
