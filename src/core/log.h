// The report log and the error log, and the error message boxes.
//
// The report log ("Report_Game.txt") is written by every run; the error log ("EC_Game.txt")
// is a developer log behind a switch that the process entry turns off. Each line is written
// by opening the file, appending and closing it again, so a log survives a crash. Lines end
// with LF.
#pragma once

#include "core/text.h"
#include "platform/wintypes.h"

extern char g_szErrorLog[MAX_PATH];
extern int g_bErrorLogEnable;
extern unsigned char g_bErrorLogWritten;
extern char g_szReportLog[MAX_PATH];

// Error log.
void SetErrorLogPath(int bEnable, const char* path);
int ErrorLogWrite(const char* text);
int ErrorLogText(const char* text);
int ErrorLog(const char* format, ...) TW_PRINTF(1, 2);

// Report log.
int SetReportLogPath(const char* path);
int ReportLog(const char* format, ...) TW_PRINTF(1, 2);

// Reporting an error, in three steps of weight:
//   ReportErrorLog  a failure the run survives: a line in the report log (and the error log);
//                   nothing anywhere when the report log cannot be opened.
//   ReportErrorBox  a failure the person must see: that line, then the text in an error box.
//   ReportFatal     a failure that ends the program, the one way every such failure takes: the
//                   line as ReportErrorLog, the failure told (below), the box, then
//                   CloseMainWindow (core/shell_link.h), which closes the program in order.
// Telling a failure that ends the program: lpszLine, one English line that names the file and
// the reason (a game file's name as stored, Shift-JIS), goes to the report log as
// "Failure : <line>" and to the fatal teller the program sets (the player notes it: the program
// then ends with status 1 and writes the line on standard error); the "Failure" line is written
// where memory has run out too, without taking any. The teller returns whether the
// failure is the run's first: only the first shows its box (one failure, such as memory running
// out, can reach several threads). A teller set with bWritesLog writes the report log's line
// itself, in place of the "Failure" line written here (the player's: its run has one failure
// line, the same on standard error and in the log, and writes a later failure under a lead of
// its own). The teller and the close come even when the report log cannot be opened, and then
// without a box.
// ReportFatalLine tells a failure whose box the called function has shown already (a loader's
// own message): the failure told and the close, no other line and no box. TellFatalLine tells
// it without the close, for the process entry and start-up, which end the program themselves
// before it runs. Results: 1 when the text's line (ReportFatalLine, TellFatalLine: the
// "Failure" line) was written here, else 0 (also where the teller writes the log's line).
int ReportErrorLog(const char* format, ...) TW_PRINTF(1, 2);
int ReportErrorBox(const char* format, ...) TW_PRINTF(1, 2);
int ReportFatal(const char* lpszLine, const char* format, ...) TW_PRINTF(2, 3);
int ReportFatalLine(const char* lpszLine);
int TellFatalLine(const char* lpszLine);
void SetFatalTeller(bool (*lpfnTell)(const char* lpszLine), bool bWritesLog = false);

// "<lpszPrefix><lpszText>" as a line of the report log, also where memory has run out: the log
// is then appended to by one system call from a buffer on the stack (cut to 1,100 bytes), so
// that a failure's line is kept. A log that is not there is not made. Whether it was written.
int ReportLogLine(const char* lpszPrefix, const char* lpszText);

// A failure the person must hear of while the run goes on (a stage named at start that is not
// there, after which the title menu opens): a line in the report log, and the same line
// (Shift-JIS) to the teller the program sets; the player writes it to standard error.
int ReportFailure(const char* format, ...) TW_PRINTF(1, 2);
void SetFailureTeller(void (*lpfnTell)(const char* lpszText));

// Message boxes.
int MesBox(const char* text, const char* caption, UINT type);
int ErrorBox(const char* text);
int ErrorBoxF(const char* format, ...) TW_PRINTF(1, 2);
int DebugErrorBoxF(const char* format, ...) TW_PRINTF(1, 2);
// Memory ran out where the program cannot go on: "メモリが不足しています！" as a failure that
// ends the program (ReportFatal).
void OutOfMemoryExit();
