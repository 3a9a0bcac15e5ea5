// The line the program ends with: the first failure noted stands, but for the window destroyed
// by another program, which takes the place of a refused request of the display before it.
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
  } cases[] = {
      {"none", {}, ""},
      {"one", {{cFailureNote::kOther, "start-up failed"}}, "start-up failed"},
      {"a refusal, then the destruction it came from",
       {{cFailureNote::kDisplayRefused, "lost: X error"}, {cFailureNote::kWindowDestroyed, "closed from outside"}},
       "closed from outside"},
      {"the destruction, then the refusals after it",
       {{cFailureNote::kWindowDestroyed, "closed from outside"}, {cFailureNote::kDisplayRefused, "lost: X error"}},
       "closed from outside"},
      {"two refusals", {{cFailureNote::kDisplayRefused, "first"}, {cFailureNote::kDisplayRefused, "second"}}, "first"},
      {"two destructions", {{cFailureNote::kWindowDestroyed, "first"}, {cFailureNote::kWindowDestroyed, "second"}}, "first"},
      {"another failure is not replaced",
       {{cFailureNote::kOther, "start-up failed"}, {cFailureNote::kWindowDestroyed, "closed from outside"}},
       "start-up failed"},
      {"a refusal replaced once",
       {{cFailureNote::kDisplayRefused, "lost"}, {cFailureNote::kWindowDestroyed, "closed"},
        {cFailureNote::kWindowDestroyed, "closed again"}},
       "closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cFailureNote note;
    for (const auto& [kind, text] : c.notes) note.Note(kind, text);
    EXPECT_EQ(std::string(note.Text()), c.expected);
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
  } cases[] = {
      {"a refusal alone", {{DISPLAY_REFUSED, "X error BadDrawable"}}, "the window was lost: X error BadDrawable"},
      {"the connection lost", {{DISPLAY_LOST, "X connection lost"}}, "the window was lost: X connection lost"},
      {"the window destroyed", {{DISPLAY_WINDOW_DESTROYED, "window 0x1 destroyed"}},
       "the window was closed from outside: window 0x1 destroyed"},
      {"a dialog destroyed", {{DISPLAY_DIALOG_DESTROYED, "window 0x2 destroyed"}},
       "the dialog was closed from outside: window 0x2 destroyed"},
      {"a refusal, then the window's destruction",
       {{DISPLAY_REFUSED, "X error BadDrawable"}, {DISPLAY_WINDOW_DESTROYED, "window 0x1 destroyed"}},
       "the window was closed from outside: window 0x1 destroyed"},
      {"a refusal, then a dialog's destruction",
       {{DISPLAY_REFUSED, "X error BadDrawable"}, {DISPLAY_DIALOG_DESTROYED, "window 0x2 destroyed"}},
       "the dialog was closed from outside: window 0x2 destroyed"},
      {"the destruction, then a refusal",
       {{DISPLAY_WINDOW_DESTROYED, "window 0x1 destroyed"}, {DISPLAY_REFUSED, "X error BadWindow"}},
       "the window was closed from outside: window 0x1 destroyed"},
      {"the connection lost, then a destruction",
       {{DISPLAY_LOST, "X connection lost"}, {DISPLAY_WINDOW_DESTROYED, "window 0x1 destroyed"}},
       "the window was lost: X connection lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cFailureNote note;
    for (const auto& [kind, text] : c.failures) note.NoteDisplayFailure(text, kind);
    EXPECT_EQ(std::string(note.Text()), c.expected);
  }
}

TEST(FailureNote, ALongLineIsCutToTheNotesSize) {
  cFailureNote note;
  const std::string line(2000, 'a');
  note.Note(cFailureNote::kOther, line.c_str());
  EXPECT_EQ(std::string(note.Text()), std::string(511, 'a'));
}

}  // namespace
