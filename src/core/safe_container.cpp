#include "core/safe_container.h"

#include <string>

#include "core/log.h"
#include "core/shell_link.h"
#include "core/text.h"
#include "platform/message.h"

namespace {

// The report's own line, then the end of the program as a failure: an index outside a list is
// a fault of the program or of its data, never a close.
void Report(const char* format, const char* what, int index, size_t size, size_t elemSize) {
  std::string text;
  FormatString(text, format, index, static_cast<int>(size), static_cast<int>(elemSize));
  ErrorLogWrite(text.c_str());
  ReportLog("%s", text.c_str());
  std::string line;
  FormatString(line, "an index out of range: %s index %d of %d elements", what, index, static_cast<int>(size));
  ReportFatalLine(line.c_str());
}

}  // namespace

void ReportVectorIndexError(int index, size_t size, size_t elemSize) {
  Report("err V[%d] ( %d , %d )", "vector", index, size, elemSize);
}

void ReportListIndexError(int index, size_t size, size_t elemSize) {
  Report("err L[%d] ( %d , %d )", "list", index, size, elemSize);
}
