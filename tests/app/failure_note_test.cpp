// The line the program ends with: the first failure noted stands, but for the window destroyed
// by another program, which takes the place of a refused request of the display before it. A
// window or dialog destroyed from outside is a close, not a failure, unless a failure of the
// program is noted before or after it.
#include "app/failure_note.h"

#include <gtest/gtest.h>

#include "platform/display_errors.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = cFailureNote::Kind;

TEST(FailureNote, TheFirstNoteStandsButADestroyedWindowExplainsARefusal) {
  struct Case {
    const char* name;
    std::vector<std::pair<Kind, const char*>> notes;
    const char* expected;
    bool closed;  // a close from outside
  } cases[] = {
      {"none", {}, "", false},
      {"one", {{cFailureNote::kOther, "start-up failed"}}, "start-up failed", false},
      {"a refusal alone", {{cFailureNote::kDisplayRefused, "lost: X error"}}, "lost: X error", false},
      {"a refusal, then the destruction it came from",
       {{cFailureNote::kDisplayRefused, "lost: X error"}, {cFailureNote::kWindowDestroyed, "closed from outside"}},
       "closed from outside", true},
      {"the destruction, then the refusals after it",
       {{cFailureNote::kWindowDestroyed, "closed from outside"}, {cFailureNote::kDisplayRefused, "lost: X error"}},
       "closed from outside", true},
      {"two refusals", {{cFailureNote::kDisplayRefused, "first"}, {cFailureNote::kDisplayRefused, "second"}}, "first",
       false},
      {"two destructions", {{cFailureNote::kWindowDestroyed, "first"}, {cFailureNote::kWindowDestroyed, "second"}}, "first",
       true},
      {"another failure is not replaced",
       {{cFailureNote::kOther, "start-up failed"}, {cFailureNote::kWindowDestroyed, "closed from outside"}},
       "start-up failed", false},
      {"a failure after the destruction is no close",
       {{cFailureNote::kWindowDestroyed, "closed from outside"}, {cFailureNote::kOther, "start-up failed"}},
       "start-up failed", false},
      {"a failure after the destruction stands",
       {{cFailureNote::kWindowDestroyed, "closed"}, {cFailureNote::kOther, "failed"},
        {cFailureNote::kWindowDestroyed, "closed again"}},
       "failed", false},
      {"a refusal replaced once",
       {{cFailureNote::kDisplayRefused, "lost"}, {cFailureNote::kWindowDestroyed, "closed"},
        {cFailureNote::kWindowDestroyed, "closed again"}},
       "closed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cFailureNote note;
    for (const auto& [kind, text] : c.notes) note.Note(kind, text);
    EXPECT_EQ(std::string(note.Text()), c.expected);
    EXPECT_EQ(note.ClosedFromOutside(), c.closed);
  }
}

// The display's failures in the program's words: a window or dialog destroyed by another program
// says so, also when a request of the display was refused just before (its consequence, told
// first); a refusal after it, or the lost connection, leaves the line as it was.
TEST(FailureNote, TheDisplaysFailuresSayWhatWasLost) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> failures;  // the display's kind and line
    const char* expected;
    bool closed;  // a close from outside
  } cases[] = {
      {"a refusal alone", {{DISPLAY_REFUSED, "X error BadDrawable"}}, "the window was lost: X error BadDrawable", false},
      {"the connection lost", {{DISPLAY_LOST, "X connection lost"}}, "the window was lost: X connection lost", false},
      {"the window destroyed", {{DISPLAY_WINDOW_DESTROYED, "window 0x1 destroyed"}},
       "the window was closed from outside: window 0x1 destroyed", true},
      {"a dialog destroyed", {{DISPLAY_DIALOG_DESTROYED, "window 0x2 destroyed"}},
       "the dialog was closed from outside: window 0x2 destroyed", true},
      {"a refusal, then the window's destruction",
       {{DISPLAY_REFUSED, "X error BadDrawable"}, {DISPLAY_WINDOW_DESTROYED, "window 0x1 destroyed"}},
       "the window was closed from outside: window 0x1 destroyed", true},
      {"a refusal, then a dialog's destruction",
       {{DISPLAY_REFUSED, "X error BadDrawable"}, {DISPLAY_DIALOG_DESTROYED, "window 0x2 destroyed"}},
       "the dialog was closed from outside: window 0x2 destroyed", true},
      {"the destruction, then a refusal",
       {{DISPLAY_WINDOW_DESTROYED, "window 0x1 destroyed"}, {DISPLAY_REFUSED, "X error BadWindow"}},
       "the window was closed from outside: window 0x1 destroyed", true},
      {"the connection lost, then a destruction",
       {{DISPLAY_LOST, "X connection lost"}, {DISPLAY_WINDOW_DESTROYED, "window 0x1 destroyed"}},
       "the window was lost: X connection lost", false},
      {"a destruction, then the connection lost",
       {{DISPLAY_WINDOW_DESTROYED, "window 0x1 destroyed"}, {DISPLAY_LOST, "X connection lost"}},
       "the window was lost: X connection lost", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cFailureNote note;
    for (const auto& [kind, text] : c.failures) note.NoteDisplayFailure(text, kind);
    EXPECT_EQ(std::string(note.Text()), c.expected);
    EXPECT_EQ(note.ClosedFromOutside(), c.closed);
  }
}

TEST(FailureNote, ALongLineIsCutToTheNotesSize) {
  cFailureNote note;
  const std::string line(2000, 'a');
  note.Note(cFailureNote::kOther, line.c_str());
  EXPECT_EQ(std::string(note.Text()), std::string(511, 'a'));
}

}  // namespace
