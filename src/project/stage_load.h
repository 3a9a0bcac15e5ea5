// Loading a stage for play: the stage file is found (optionally the newest numbered version),
// checked and read on the loader thread while the calling thread keeps its messages flowing.
#pragma once

#include <string>

#include "project/stage.h"

// What a load of a stage came to.
enum class StageLoad {
  kLoaded,  // the stage is the working stage
  kFailed,  // not loaded: not found, damaged, unreadable or without a hero (told as below)
  // Ended by the program's close (a WM_QUIT, or the loader ended at shutdown): nothing told.
  kClosed,
};

// Loads the stage named name into the working stage g_StageData and, when out is given, its
// header (settings, texts, layers, text list, removal rules, ranking switches, no object
// lists) into out; kLoaded when the stage is loaded and has a hero.
//
// With bFindNewest set the newest of the files "<name with the extension stg4>_000" ..
// "_999" is read (none: kFailed without a message). The stage is read into a record of its own and
// becomes the working stage only when the whole load succeeded: a failed or cancelled load
// leaves g_StageData and out as they were. A damaged trailer, a file that cannot be read and
// a stage without a hero are reported in an error box; the first and the last end the program
// as a failure (ReportFatal), and so does a load that memory or an error ended (memory that runs
// out for a huge list, or that the system cannot give to hold the file: the line names the file
// and "out of memory"). A file is never played from bytes it lost while it was read: one cut
// shorter meanwhile, at any moment of the read, is a file that cannot be read ("cut short while
// it was read"). A WM_QUIT taken from the queue ends the load (kClosed, no box) and is posted again
// afterwards, for the loop it was meant for; a loader thread ended by another thread (at
// shutdown) ends the load the same way. A close is not a damaged stage: callers tell nothing
// for kClosed.
//
// lpUntold, when given, receives the line of a failure that the load did not tell as one that
// ends the program (a file not found or not read, told in its box only), for a caller that ends
// the program on it: "the stage file <file> cannot be loaded: <why>" (why as
// cRecordReader::Problem gives it), or "the stage file <name> cannot be loaded: there is no
// numbered file of it"; it is emptied for every other result.
StageLoad LoadStageFile(const char* name, int bFindNewest, cStage* out, std::string* lpUntold = nullptr);

// Reads the stage file at the record's m_strPath into the record: "" when it was read whole,
// else why not, in a few words (cRecordReader::Problem: "out of memory" where the file cannot be
// held, "cut short while it was read", ...; "damaged: its end mark is missing" when the file, of
// data version 174 or later, no longer ends with the trailer once read).
std::string ReadStageFile(cStage& stage);

// The loader thread's body: reads the stage file at the record's m_strPath into the record
// (a cStage) and sets its m_bLoaded on success (ReadStageFile). Returns the load's result.
unsigned LoadStageThreadProc(void* lpStage);

// 1 when the file may be loaded: it cannot be opened or read as a record file (the load then
// reports it), it is older than data version 174, or its last four bytes are the trailer.
// Otherwise 0, after the damage message, told as a failure that ends the program.
int CheckStageFileTrailer(const char* path);
