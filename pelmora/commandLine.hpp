// pelmora's command-line forms and its guide text. Nothing here does I/O.
#ifndef PELMORA_COMMANDLINE_HPP
#define PELMORA_COMMANDLINE_HPP

#include <string>
#include <vector>

#include "arguments.hpp"

namespace pelmora {

// What one command line asks for. The forms are told apart by the number of
// arguments: with one, only "-V" and "-VC" are options; with two or three,
// the first only chooses the line end ("-CRLF" CR LF, anything else LF) and
// whether the output starts with UTF-8's byte-order mark ("-LFBOM" LF,
// "-CRLFBOM" CR LF: for Excel, which reads a CSV without it in the system's
// code page). With three and more whose last names an existing folder, the
// first chooses the same, and every other but the last is an input converted
// into that folder under its own file name.
//
// A command line whose arguments a pattern gave would hand them roles the
// user never gave them, and is refused: a pattern that matched several names
// (but for the inputs of the folder form), and a pattern in the output's
// place that matched a name.
struct Invocation {
  enum Action {
    SHORT_GUIDE,
    COMMENTED_GUIDE,
    CONVERT,
    CONVERT_INTO_FOLDER,
    REFUSED,
  } action = SHORT_GUIDE;
  const char* lineEnd = "\n";
  bool byteOrderMark = false;
  const char* input = nullptr;      // CONVERT
  const char* output = nullptr;     // CONVERT
  std::vector<const char*> inputs;  // CONVERT_INTO_FOLDER
  const char* folder = nullptr;     // CONVERT_INTO_FOLDER
  std::string refusal;              // REFUSED: the line that says why
};
// args: the arguments after the program's name (they outlive the result);
// lastIsFolder: whether the last one names an existing folder.
Invocation parseCommandLine(const std::vector<Argument>& args, bool lastIsFolder);

// UTF-8's byte-order mark, EF BB BF.
constexpr unsigned char BYTE_ORDER_MARK[3] = {0xEF, 0xBB, 0xBF};

// The version line and the list of command-line forms.
std::string guideText(int withComments);

}  // namespace pelmora

#endif
