// Play of a stage file: the progress reset for a new game, the stage loaded (the newest
// numbered version when asked), then the progress set up for that stage alone: stage and area
// 1, the lives of free play, and the stage's name relative to the project folder. Start-up,
// the open-stage request and the free-play restart use it.
#pragma once

#include <string>

#include "project/stage_load.h"

// kLoaded when the stage loaded; play starts only then. kClosed when the program's close ended
// the load (nothing is told then). The name is held whole, whatever its length. lpUntold as
// LoadStageFile's: the line of a failure not told yet.
StageLoad StartGameFromFile(const char* lpszPath, int bFindNewest, std::string* lpUntold = nullptr);
