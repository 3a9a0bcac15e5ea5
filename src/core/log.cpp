#include "core/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "core/shell_link.h"
#include "platform/file.h"
#include "platform/msgbox.h"
#include "platform/whole_line.h"

char g_szErrorLog[MAX_PATH] = "";
int g_bErrorLogEnable = 0;
unsigned char g_bErrorLogWritten = 0;
char g_szReportLog[MAX_PATH] = "";

namespace {

// Boxes shown without a display are kept in the report log.
void LogHeadlessBox(const char* text, const char* caption) { ReportLog("[%s] %s", caption, text); }

struct RegisterBoxLogger {
  RegisterBoxLogger() { SetMessageBoxLogger(&LogHeadlessBox); }
} g_registerBoxLogger;

void CopyPath(char* dst, const char* src) {
  std::snprintf(dst, MAX_PATH, "%s", src ? src : "");
}

// Declares buf and formats the variable arguments that follow format into it; longer texts than
// 1023 bytes are cut.
#define FORMAT_1024(buf, format)                  \
  char buf[1024];                                 \
  do {                                            \
    va_list ap_;                                  \
    va_start(ap_, format);                        \
    std::vsnprintf(buf, sizeof buf, format, ap_); \
    va_end(ap_);                                  \
  } while (0)

// The report log's path on disk, resolved when the log is made: where memory has run out (the
// resolver takes memory) the log is opened by it directly, so that the failure's lines are kept.
char g_szReportLogOnDisk[4096] = "";

// Held from the report log's open to its close: each writer finds the end, writes there and
// closes the file before the next one looks for the end, so that lines of threads that write at
// once (the game's, the sound's) are all kept, none written over another.
std::mutex g_ReportLogMutex;

FILE* OpenReportLog() {
  FILE* fp = nullptr;
  try {
    fp = FileOpen(g_szReportLog, "rt+");
  } catch (const std::bad_alloc&) {
    fp = g_szReportLog[0] && g_szReportLogOnDisk[0] ? std::fopen(g_szReportLogOnDisk, "r+") : nullptr;
  }
  if (fp) std::fseek(fp, 0, SEEK_END);
  return fp;
}

void WriteLine(FILE* fp, const char* text) {
  std::fputs(text, fp);
  std::fputs("\n", fp);
}

// A line for both logs, then optionally the same text in an error box; nothing at all when
// the report log cannot be opened.
int ReportErrorText(const char* text, bool box) {
  {
    std::lock_guard<std::mutex> lock(g_ReportLogMutex);
    FILE* fp = OpenReportLog();
    if (!fp) return 0;
    WriteLine(fp, text);
    ErrorLogWrite(text);
    // The line is written out before the box, which is modal: a box shown without a display
    // appends to the same log.
    std::fclose(fp);
  }
  if (box) ErrorBoxF("%s", text);
  return 1;
}

}  // namespace

void SetErrorLogPath(int bEnable, const char* path) {
  g_bErrorLogEnable = bEnable;
  CopyPath(g_szErrorLog, path);
}

int ErrorLogWrite(const char* text) {
  if (!g_bErrorLogEnable) return 0;
  FILE* fp;
  if (!g_bErrorLogWritten) {
    fp = FileOpen(g_szErrorLog, "wt");
    g_bErrorLogWritten = 1;
  } else {
    fp = FileOpen(g_szErrorLog, "at");
    if (fp) std::fseek(fp, 0, SEEK_END);
  }
  if (!fp) return 0;
  WriteLine(fp, text);
  return std::fclose(fp);
}

int ErrorLogText(const char* text) { return ErrorLogWrite(text); }

int ErrorLog(const char* format, ...) {
  if (!g_bErrorLogEnable) return 0;
  FORMAT_1024(buf, format);
  return ErrorLogWrite(buf);
}

int SetReportLogPath(const char* path) {
  FILE* fp = FileOpen(path, "wt");
  if (!fp) return 0;
  std::fclose(fp);
  CopyPath(g_szReportLog, path);
  std::snprintf(g_szReportLogOnDisk, sizeof g_szReportLogOnDisk, "%s", ResolvePath(path ? path : "").c_str());
  return 1;
}

int ReportLog(const char* format, ...) {
  std::lock_guard<std::mutex> lock(g_ReportLogMutex);
  FILE* fp = OpenReportLog();
  if (!fp) return 0;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(fp, format, ap);
  va_end(ap);
  std::fputs("\n", fp);
  std::fclose(fp);
  return 1;
}

int ReportErrorLog(const char* format, ...) {
  FORMAT_1024(buf, format);
  return ReportErrorText(buf, false);
}

int ReportErrorBox(const char* format, ...) {
  FORMAT_1024(buf, format);
  return ReportErrorText(buf, true);
}

int ReportLogLine(const char* lpszPrefix, const char* lpszText) {
  const char* prefix = lpszPrefix ? lpszPrefix : "";
  const char* text = lpszText ? lpszText : "";
  int logged = 0;
  try {
    logged = ReportLog("%s%s", prefix, text);
  } catch (const std::bad_alloc&) {
  }
  if (logged) return 1;
  std::lock_guard<std::mutex> lock(g_ReportLogMutex);
  return g_szReportLog[0] && AppendWholeLine(g_szReportLogOnDisk, prefix, text) ? 1 : 0;
}

namespace {
std::atomic<void (*)(const char*)> g_lpfnFailureTeller{nullptr};
std::atomic<bool (*)(const char*)> g_lpfnFatalTeller{nullptr};
std::atomic<bool> g_bFatalTellerWritesLog{false};

// The failure told as one that ends the program (before any box, which waits for the person:
// a close meanwhile must not end the program as if nothing had failed). Returns whether its box
// is to be shown: the teller says whether this is the first failure of the run (a failure that
// follows from it, such as memory running out on another thread too, adds no box over the
// first); without a teller every failure has its box. The report log's line "Failure : <line>"
// comes first, unless the teller writes the log's line itself. `written`, when given: whether
// the log's line was written here.
bool TellFatal(const char* lpszLine, int* written = nullptr) {
  const char* line = lpszLine ? lpszLine : "";
  bool (*tell)(const char*) = g_lpfnFatalTeller.load();
  const int logged = tell && g_bFatalTellerWritesLog.load() ? 0 : ReportLogLine("Failure : ", line);
  if (written) *written = logged;
  return tell ? tell(line) : true;
}
}  // namespace

int ReportFatal(const char* lpszLine, const char* format, ...) {
  FORMAT_1024(buf, format);
  // Memory may be what ran out: a step that fails for it is left out, the others still come.
  int written = 0;
  try {
    written = ReportErrorText(buf, false);
  } catch (const std::bad_alloc&) {
  }
  const bool box = TellFatal(lpszLine);
  if (written && box) {
    try {
      ErrorBoxF("%s", buf);
    } catch (const std::bad_alloc&) {
    }
  }
  CloseMainWindow();
  return written;
}

int ReportFatalLine(const char* lpszLine) {
  const int written = TellFatalLine(lpszLine);
  CloseMainWindow();
  return written;
}

int TellFatalLine(const char* lpszLine) {
  int written = 0;
  TellFatal(lpszLine, &written);
  return written;
}

void SetFatalTeller(bool (*lpfnTell)(const char*), bool bWritesLog) {
  g_lpfnFatalTeller = nullptr;
  g_bFatalTellerWritesLog = bWritesLog;
  g_lpfnFatalTeller = lpfnTell;
}

int ReportFailure(const char* format, ...) {
  FORMAT_1024(buf, format);
  const int written = ReportLog("%s", buf);
  if (void (*tell)(const char*) = g_lpfnFailureTeller.load()) tell(buf);
  return written;
}

void SetFailureTeller(void (*lpfnTell)(const char*)) { g_lpfnFailureTeller = lpfnTell; }

int MesBox(const char* text, const char* caption, UINT type) {
  if (DDInitDone && DDWindowMode == 0) return DDMesBox(text, caption, type);
  return MessageBoxA(GetActiveWindow(), text, caption, type);
}

int ErrorBox(const char* text) { return MesBox(text, "エラー", MB_OK); }

int ErrorBoxF(const char* format, ...) {
  FORMAT_1024(buf, format);
  return ErrorBox(buf);
}

int DebugErrorBoxF(const char* format, ...) {
  if (!g_bErrorLogEnable) return 0;
  FORMAT_1024(buf, format);
  return ErrorBox(buf);
}

void OutOfMemoryExit() { ReportFatal("the program ran out of memory", "メモリが不足しています！"); }
