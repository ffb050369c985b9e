#include "wildcard.hpp"

namespace klep {

namespace {

unsigned char fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

bool matchWildcard(const char* pattern, const char* name) {
  const auto* p = reinterpret_cast<const unsigned char*>(pattern);
  const auto* n = reinterpret_cast<const unsigned char*>(name);
  // The last "*" seen and the name position it is tried from: on a mismatch
  // it takes one more byte. Linear in practice, never exponential.
  const unsigned char* starPattern = nullptr;
  const unsigned char* starName = nullptr;
  while (*n != '\0') {
    if (*p == '*') {
      starPattern = ++p;
      starName = n;
    } else if (*p != '\0' && (*p == '?' || fold(*p) == fold(*n))) {
      ++p;
      ++n;
    } else if (starPattern != nullptr) {
      p = starPattern;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (*p == '*') {
    ++p;
  }
  return *p == '\0';
}

std::size_t lastComponent(const char* pattern, bool backslashToo) {
  std::size_t start = 0;
  for (std::size_t i = 0; pattern[i] != '\0'; ++i) {
    if (pattern[i] == '/' || (backslashToo && pattern[i] == '\\')) {
      start = i + 1;
    }
  }
  return start;
}

bool longNameMatches(const char* pattern, const char* longName) {
  return matchWildcard(pattern + lastComponent(pattern, true), longName);
}

}  // namespace klep
