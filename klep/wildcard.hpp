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

}  // namespace klep

#endif
