// The arguments on Windows: the command line as the system passed it, split
// and expanded here with the C run-time's rules (the run-time's own expansion
// is switched off), so that the program knows which names a pattern gave.
// Names are taken in the ANSI code page, as the run-time takes them.
#include <windows.h>

#include "arguments.hpp"

namespace pelmora {

std::vector<Argument> commandLineArguments(int /*argc*/, const char* const* /*argv*/) {
  return expandArguments(splitCommandLine(GetCommandLineA()), [](const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      names.emplace_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
  });
}

bool isFolder(const char* name) {
  const DWORD attributes = GetFileAttributesA(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace pelmora
