/*
 * Chooses one command-line form from the number of arguments and whether the last one is a folder.
 * It refuses lines where a pattern would hand names roles the user never gave them. guideText
 * builds the version line and the form list. The Invocation's text pointers point into args.
 */
#include "commandLine.hpp"

#include <cstdio>
#include <string>
#include <utility>

namespace pelmora {

namespace {

bool is(const std::string& arg, const char* text) { return arg == text; }

bool isLineEndChoice(const std::string& arg) {
  return is(arg, "-LF") || is(arg, "-CRLF") || is(arg, "-LFBOM") || is(arg, "-CRLFBOM");
}

void chooseLineEnd(Invocation& run, const std::string& arg) {
  // Any other first argument, such as "-X", gives LF without a byte-order mark.
  run.lineEnd = is(arg, "-CRLF") || is(arg, "-CRLFBOM") ? "\r\n" : "\n";
  run.byteOrderMark = is(arg, "-LFBOM") || is(arg, "-CRLFBOM");
}

Invocation refused(std::string why) {
  Invocation run;
  run.action = Invocation::REFUSED;
  run.refusal = std::move(why);
  return run;
}

// The refusal of a pattern that matched several names, with the folder form
// that converts each of them.
Invocation matchedSeveral(const std::vector<Argument>& args, const Argument& from) {
  // The suggestion repeats the user's first argument when it was typed as a line-end choice, and
  // uses "-LF" otherwise.
  const std::string lineEnd =
      args[0].pattern.empty() && isLineEndChoice(args[0].text) ? args[0].text : "-LF";
  return refused(from.pattern + ": the pattern matches " + std::to_string(from.matches) +
                 " files; nothing converted (to convert each into a folder: pelmora " + lineEnd +
                 " " + from.pattern + " FOLDER)\n");
}

}  // namespace

Invocation parseCommandLine(const std::vector<Argument>& args, bool lastIsFolder) {
  Invocation run;
  const std::size_t count = args.size();
  // This check comes before the count limit so that patterns can feed many inputs. For example,
  // "-LF *.csv out" with four matches gives six arguments, and the folder form is chosen.
  if (count >= 3 && lastIsFolder && args.back().matches < 2) {
    // The folder form; only its inputs may come from a pattern of several.
    if (args[0].matches >= 2) return matchedSeveral(args, args[0]);
    run.action = Invocation::CONVERT_INTO_FOLDER;
    chooseLineEnd(run, args[0].text);
    // Every argument between the first and the last is an input.
    for (std::size_t i = 1; i + 1 < count; ++i) run.inputs.push_back(args[i].text.c_str());
    run.folder = args.back().text.c_str();
    return run;
  }
  // Zero arguments, or four and more without a folder at the end, keep the default SHORT_GUIDE.
  if (count < 1 || count > 3) {
    return run;  // none, or four and more: the short list
  }
  // The first argument in order that came from a pattern of several names decides the message.
  for (const Argument& arg : args) {
    if (arg.matches >= 2) return matchedSeveral(args, arg);
  }
  // Reaching here, the third argument came from a pattern that matched exactly one name.
  if (count == 3 && !args[2].pattern.empty()) {
    return refused(args[2].pattern + ": a pattern in the output's place, matching " + args[2].text +
                   "; nothing converted\n");
  }
  if (count == 1) {
    // A pattern that matched only "-V" is taken as the option too.
    if (is(args[0].text, "-V")) {
      run.action = Invocation::SHORT_GUIDE;
    } else if (is(args[0].text, "-VC")) {
      run.action = Invocation::COMMENTED_GUIDE;
    } else {
      run.action = Invocation::CONVERT;
      run.input = args[0].text.c_str();
      run.output = "pelmora.txt";
    }
    return run;
  }
  // The first argument only chooses the line end and the byte-order mark.
  run.action = Invocation::CONVERT;
  // With two arguments, for example "-CRLF a.txt", the output is pelmora.txt with CR LF line ends.
  chooseLineEnd(run, args[0].text);
  run.input = args[1].text.c_str();
  run.output = count == 3 ? args[2].text.c_str() : "pelmora.txt";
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
  // Any nonzero value selects the commented list.
  for (const char* line : withComments != 0 ? COMMENTED : SHORT) {
    text += line;
  }
  return text;
}

}  // namespace pelmora
