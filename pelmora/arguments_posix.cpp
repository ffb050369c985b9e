// The arguments on POSIX systems: the shell has expanded the patterns, so
// each argument is taken as written.
#include <sys/stat.h>

#include "arguments.hpp"

namespace pelmora {

std::vector<Argument> commandLineArguments(int argc, const char* const* argv) {
  std::vector<Argument> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back({argv[i], "", 0});
  return arguments;
}

bool isFolder(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace pelmora
