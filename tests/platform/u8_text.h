// A UTF-8 literal's bytes as a std::string, for the tests of names and texts.
#pragma once

#include <string>

inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
