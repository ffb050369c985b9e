// klep's wildcard rules: how a name is matched against a pattern's last
// component, and where a pattern's directory part ends. Nothing here does
// I/O.
#ifndef KLEP_WILDCARD_HPP
#define KLEP_WILDCARD_HPP

#include <cstddef>

namespace klep {

// "*" matches any run of bytes (also none), "?" exactly one byte, ASCII
// letters match regardless of case, and anything else only itself.
bool matchWildcard(const char* pattern, const char* name);

// Where a pattern's directory part ends: the index just past its last
// separator, or 0 when it has none. Windows also takes "\" as a separator.
std::size_t lastComponent(const char* pattern, bool backslashToo);

// Whether an entry that Windows' search returned for pattern is one that the
// pattern means: its long name matches the pattern's last component by the
// rules above. The system's search also matches the 8.3 short names, drops
// blanks and dots at a pattern's end and lets "?" before a dot match nothing;
// what only those rules match is left out, as klep's other searches leave it.
bool longNameMatches(const char* pattern, const char* longName);

}  // namespace klep

#endif
