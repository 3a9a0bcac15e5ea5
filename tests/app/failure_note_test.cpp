// The line the program ends with: the first failure noted stands, but for the window destroyed
// by another program, which takes the place of a refused request of the display before it.
#include "app/failure_note.h"

#include <gtest/gtest.h>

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

TEST(FailureNote, ALongLineIsCutToTheNotesSize) {
  cFailureNote note;
  const std::string line(2000, 'a');
  note.Note(cFailureNote::kOther, line.c_str());
  EXPECT_EQ(std::string(note.Text()), std::string(511, 'a'));
}

}  // namespace
