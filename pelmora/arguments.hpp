// pelmora's arguments as it takes them, and where each came from. On Windows
// the program expands the wildcard patterns of its command line itself, with
// the C run-time's rules, so that it knows which arguments a pattern gave
// and how many: a pattern that matched several files must not hand its names
// roles the user never gave them. Elsewhere the shell has expanded them and
// every argument is taken as written. Splitting and expanding are pure; the
// platform's part (arguments_posix.cpp, arguments_win32.cpp) reads the
// command line, searches the folders and says whether a name is a folder.
#ifndef PELMORA_ARGUMENTS_HPP
#define PELMORA_ARGUMENTS_HPP

#include <functional>
#include <string>
#include <vector>

namespace pelmora {

struct Argument {
  std::string text;
  std::string pattern;  // the pattern it was expanded from; empty: as written
  int matches = 0;      // how many names that pattern matched
};

// One argument of a Windows command line as the C run-time splits it: blanks
// and tabs part arguments outside quotes; 2n backslashes before a quote give
// n backslashes and the quote opens or closes a quoted part, 2n + 1 give n
// and a quote; "" inside a quoted part is a quote; other backslashes are
// taken as they are. An argument is expandable when a "*" or "?" of it stood
// outside quotes.
struct Token {
  std::string text;
  bool expandable = false;
};
// The arguments of the whole command line, the program's name (the first
// word, quoted or not, without backslash rules) left out.
std::vector<Token> splitCommandLine(const char* commandLine);

// The names that a pattern matches in its folder (without the folder part),
// in the order the system gives them.
using FindNames = std::function<std::vector<std::string>(const std::string& pattern)>;

// Each expandable token that matches names is replaced by them, in order of
// their names (ASCII letters in either case alike), each behind the pattern's
// folder part, "." and ".." left out; one that matches none stays as written.
std::vector<Argument> expandArguments(const std::vector<Token>& tokens, const FindNames& find);

// The platform's part. The arguments after the program's name: on Windows
// from the command line, expanded as above; elsewhere argv as it is.
std::vector<Argument> commandLineArguments(int argc, const char* const* argv);
// Whether name is a folder that exists.
bool isFolder(const char* name);

}  // namespace pelmora

#endif
