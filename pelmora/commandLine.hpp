// pelmora's command-line forms and its guide text. Nothing here does I/O.
#ifndef PELMORA_COMMANDLINE_HPP
#define PELMORA_COMMANDLINE_HPP

#include <string>

namespace pelmora {

// What one command line asks for. The forms are told apart by the number of
// arguments: with one, only "-V" and "-VC" are options; with two or three,
// the first only chooses the line end ("-CRLF" CR LF, anything else LF) and
// whether the output starts with UTF-8's byte-order mark ("-LFBOM" LF,
// "-CRLFBOM" CR LF: for Excel, which reads a CSV without it in the system's
// code page).
struct Invocation {
  enum Action { SHORT_GUIDE, COMMENTED_GUIDE, CONVERT } action = SHORT_GUIDE;
  const char* lineEnd = "\n";
  bool byteOrderMark = false;
  const char* input = nullptr;
  const char* output = nullptr;
};
Invocation parseCommandLine(int argc, const char* const* argv);

// UTF-8's byte-order mark, EF BB BF.
constexpr unsigned char BYTE_ORDER_MARK[3] = {0xEF, 0xBB, 0xBF};

// The version line and the list of command-line forms.
std::string guideText(int withComments);

}  // namespace pelmora

#endif
