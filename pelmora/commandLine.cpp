#include "commandLine.hpp"

#include <cstdio>
#include <cstring>

namespace pelmora {

Invocation parseCommandLine(int argc, const char* const* argv) {
  Invocation run;
  const auto is = [](const char* arg, const char* text) { return std::strcmp(arg, text) == 0; };
  if (argc == 2) {
    if (is(argv[1], "-V")) {
      run.action = Invocation::SHORT_GUIDE;
    } else if (is(argv[1], "-VC")) {
      run.action = Invocation::COMMENTED_GUIDE;
    } else {
      run.action = Invocation::CONVERT;
      run.input = argv[1];
      run.output = "pelmora.txt";
    }
  } else if (argc == 3 || argc == 4) {
    // The first argument only chooses the line end and the byte-order mark.
    run.action = Invocation::CONVERT;
    run.lineEnd = is(argv[1], "-CRLF") || is(argv[1], "-CRLFBOM") ? "\r\n" : "\n";
    run.byteOrderMark = is(argv[1], "-LFBOM") || is(argv[1], "-CRLFBOM");
    run.input = argv[2];
    run.output = argc == 4 ? argv[3] : "pelmora.txt";
  }
  return run;
}

std::string guideText(int withComments) {
  static const char* const SHORT[] = {
      "pelmora -CRLF file_name \n",
      "pelmora -CRLF file_name new_file \n",
      "pelmora -LF file_name \n",
      "pelmora -LF file_name new_file \n",
      "pelmora -V \n",
      "pelmora -VC \n",
      "pelmora file_name \n",
  };
  static const char* const COMMENTED[] = {
      "pelmora -CRLF file_name          # Produce pelmora.txt that includes 0Dh. \n",
      "pelmora -CRLF file_name new_file # Produce new_file that includes 0Dh. \n",
      "pelmora -LF file_name            # Produce pelmora.txt \n",
      "pelmora -LF file_name new_file   # Produce new_file. \n",
      "pelmora -V                       # version\n",
      "pelmora -VC                      # version with comments\n",
      "pelmora file_name                # Produce pelmora.txt \n",
  };
  char version[32];
  std::snprintf(version, sizeof version, "pelmora C-%1.2f\n\n", 1.01);
  std::string text = version;
  for (const char* line : withComments != 0 ? COMMENTED : SHORT) {
    text += line;
  }
  return text;
}

}  // namespace pelmora
