// A test program run by the runner: in a session of its own (so that the processes it starts,
// a player or a display, go with it), its output to a file, and stopped, after its threads'
// stacks are added to that output, when no test has begun or ended for longer than the limit.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace runner {

struct ChildSpec {
  std::vector<std::string> args;  // the program first
  // "NAME=value" sets a variable, "NAME" alone takes it out of the program's environment.
  std::vector<std::string> env;
  std::string output;  // the file its output goes to (emptied first)
  std::string marks;   // the file whose growth shows it goes on (emptied first); "" for none
  int limitSeconds = 120;
};

struct ChildEnd {
  int status = 0;      // its exit status, or 128 + the signal that ended it
  bool hung = false;   // stopped at the limit
};

ChildEnd RunChild(const ChildSpec& spec);

// Ends the program running now, if any, with the processes of its session: for a stop of the
// runner itself (safe in a signal handler).
void KillRunningChild();

}  // namespace runner
