/*
 * Gives the fault signals one end. EndOnFault, handed to SetFaultEnd, writes one reason line to
 * standard error, and also to the report log once a path is set, then exits with status 1. The
 * path may be set after installation, so it is published behind an atomic flag.
 */
#include "app/fault_exit.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "app/failure_line.h"
#include "platform/fault_signals.h"
#include "platform/whole_line.h"

namespace {

// The report log's path, read by the handler only while s_bReportLogSet is true.
char s_szReportLog[4096] = "";
// Released after the copy and acquired in the handler, so the handler never sees true before the
// path's bytes are in place.
std::atomic<bool> s_bReportLogSet{false};

// The words of the line.
const char* FaultReason(int sig) {
  switch (sig) {
    case SIGSEGV: return "the program stopped on a fault (SIGSEGV, an access outside its memory; memory may have run out)";
    case SIGBUS: return "the program stopped on a fault (SIGBUS, a bus error; a file it reads may have been cut short)";
    case SIGILL: return "the program stopped on a fault (SIGILL, an illegal instruction)";
    case SIGFPE: return "the program stopped on a fault (SIGFPE, an arithmetic error)";
    case SIGABRT: return "the program stopped on an abort (SIGABRT, a library gave up; memory may have run out)";
    case SIGTRAP: return "the program stopped on a trap (SIGTRAP, a library stopped on an error)";
    default: return "the program stopped on a fatal signal";
  }
}

void EndOnFault(int sig) {
  if (TakeFailureLine()) {
    // A library that gave its reason before it stopped the program is told by it.
    const char* given = GivenStopLine();
    const char* reason = given ? given : FaultReason(sig);
    if (s_bReportLogSet.load(std::memory_order_acquire)) AppendWholeLine(s_szReportLog, "Failure : ", reason);
    WriteWholeLine(2, "tessellwhirl: ", reason);
  }
  // _exit runs no destructors or exit handlers, neither of which may run from a signal handler. It
  // is reached even when no line was written.
  _exit(1);
}

}  // namespace

void InstallFaultExit() { SetFaultEnd(&EndOnFault); }

void SetFaultExitReportLog(const char* lpszReportLog) {
  // Cleared first, so a fault during the copy finds no path rather than half of one. A path longer
  // than 4095 bytes is cut.
  s_bReportLogSet.store(false, std::memory_order_release);
  const size_t n = lpszReportLog ? std::min(std::strlen(lpszReportLog), sizeof s_szReportLog - 1) : 0;
  if (n > 0) std::memcpy(s_szReportLog, lpszReportLog, n);
  s_szReportLog[n] = '\0';
  s_bReportLogSet.store(n > 0, std::memory_order_release);
}
