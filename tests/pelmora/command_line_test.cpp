// pelmora's command line: which form each argument list is, and the guide
// texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arguments.hpp"
#include "commandLine.hpp"
#include "folderOutputs.hpp"

namespace {

using namespace pelmora;

TEST(PelmoraCommandLine, Forms) {
  const struct {  // NOLINT(clang-analyzer-optin.performance.Padding): a table of cases
    std::vector<const char*> args;
    Invocation::Action action;
    const char* lineEnd;  // for conversions
    const char* input;
    const char* output;
    bool byteOrderMark = false;
  } cases[] = {
      {{}, Invocation::SHORT_GUIDE, nullptr, nullptr, nullptr},
      {{"-V"}, Invocation::SHORT_GUIDE, nullptr, nullptr, nullptr},
      {{"-VC"}, Invocation::COMMENTED_GUIDE, nullptr, nullptr, nullptr},
      {{"in.txt"}, Invocation::CONVERT, "\n", "in.txt", "pelmora.txt"},
      // With one argument, only -V and -VC are options.
      {{"-LF"}, Invocation::CONVERT, "\n", "-LF", "pelmora.txt"},
      {{"-CRLF"}, Invocation::CONVERT, "\n", "-CRLF", "pelmora.txt"},
      {{"-v"}, Invocation::CONVERT, "\n", "-v", "pelmora.txt"},
      {{"-vc"}, Invocation::CONVERT, "\n", "-vc", "pelmora.txt"},
      {{"-CRLF", "in.txt"}, Invocation::CONVERT, "\r\n", "in.txt", "pelmora.txt"},
      {{"-LF", "in.txt"}, Invocation::CONVERT, "\n", "in.txt", "pelmora.txt"},
      // The first of two or three arguments only chooses the line end.
      {{"-crlf", "in.txt"}, Invocation::CONVERT, "\n", "in.txt", "pelmora.txt"},
      {{"-V", "in.txt"}, Invocation::CONVERT, "\n", "in.txt", "pelmora.txt"},
      {{"in.txt", "-CRLF"}, Invocation::CONVERT, "\n", "-CRLF", "pelmora.txt"},
      {{"-CRLF", "in.txt", "out.txt"}, Invocation::CONVERT, "\r\n", "in.txt", "out.txt"},
      {{"-LF", "in.txt", "out.txt"}, Invocation::CONVERT, "\n", "in.txt", "out.txt"},
      {{"-VC", "in.txt", "out.txt"}, Invocation::CONVERT, "\n", "in.txt", "out.txt"},
      // The byte-order mark: only these two, spelled so, in the first of two
      // or three arguments.
      {{"-LFBOM", "in.txt"}, Invocation::CONVERT, "\n", "in.txt", "pelmora.txt", true},
      {{"-CRLFBOM", "in.txt"}, Invocation::CONVERT, "\r\n", "in.txt", "pelmora.txt", true},
      {{"-CRLFBOM", "in.txt", "out.txt"}, Invocation::CONVERT, "\r\n", "in.txt", "out.txt", true},
      {{"-LFBOM", "in.txt", "out.txt"}, Invocation::CONVERT, "\n", "in.txt", "out.txt", true},
      {{"-crlfbom", "in.txt"}, Invocation::CONVERT, "\n", "in.txt", "pelmora.txt"},
      {{"-BOM", "in.txt"}, Invocation::CONVERT, "\n", "in.txt", "pelmora.txt"},
      {{"-LFBOM"}, Invocation::CONVERT, "\n", "-LFBOM", "pelmora.txt"},
      {{"-CRLFBOM"}, Invocation::CONVERT, "\n", "-CRLFBOM", "pelmora.txt"},
      {{"-LF", "in.txt", "out.txt", "x"}, Invocation::SHORT_GUIDE, nullptr, nullptr, nullptr},
      {{"-V", "-V", "-V", "-V", "-V"}, Invocation::SHORT_GUIDE, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<Argument> args;
    std::string line;
    for (const char* arg : c.args) {
      args.push_back({arg, "", 0});
      line += std::string(" ") + arg;
    }
    const Invocation run = parseCommandLine(args, false);
    EXPECT_EQ(run.action, c.action) << "pelmora" << line;
    if (c.action == Invocation::CONVERT) {
      EXPECT_STREQ(run.lineEnd, c.lineEnd) << "pelmora" << line;
      EXPECT_STREQ(run.input, c.input) << "pelmora" << line;
      EXPECT_STREQ(run.output, c.output) << "pelmora" << line;
      EXPECT_EQ(run.byteOrderMark, c.byteOrderMark) << "pelmora" << line;
    }
  }
}

// Arguments as written, or as a pattern gave them: "*.txt=a.txt,b.txt" is
// the pattern *.txt expanded to two names.
std::vector<Argument> arguments(const std::vector<std::string>& written) {
  std::vector<Argument> args;
  for (const std::string& arg : written) {
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos) {
      args.push_back({arg, "", 0});
      continue;
    }
    std::vector<std::string> names;
    for (std::size_t start = equals + 1, end = 0; end != std::string::npos; start = end + 1) {
      end = arg.find(',', start);
      names.push_back(arg.substr(start, end == std::string::npos ? end : end - start));
    }
    for (const std::string& name : names) {
      args.push_back({name, arg.substr(0, equals), static_cast<int>(names.size())});
    }
  }
  return args;
}

TEST(PelmoraCommandLine, FolderFormAndPatterns) {
  const struct {  // NOLINT(clang-analyzer-optin.performance.Padding): a table of cases
    std::vector<std::string> args;
    bool lastIsFolder;
    Invocation::Action action;
    std::vector<std::string> inputs;  // the folder form's, or the one input
    const char* lineEnd;
    std::string refusal = "";
  } cases[] = {
      // Three and more arguments whose last is an existing folder.
      {{"-CRLF", "memo.txt", "utf8"}, true, Invocation::CONVERT_INTO_FOLDER, {"memo.txt"}, "\r\n"},
      {{"-LF", "a.txt", "b/c.txt", "utf8"},
       true,
       Invocation::CONVERT_INTO_FOLDER,
       {"a.txt", "b/c.txt"},
       "\n"},
      {{"x", "a.txt", "b.txt", "c.txt", "utf8"},
       true,
       Invocation::CONVERT_INTO_FOLDER,
       {"a.txt", "b.txt", "c.txt"},
       "\n"},
      {{"-LF", "*.txt=a.txt,b.txt,c.txt", "utf8"},
       true,
       Invocation::CONVERT_INTO_FOLDER,
       {"a.txt", "b.txt", "c.txt"},
       "\n"},
      {{"-CRLFBOM", "*.txt=a.txt", "utf8"},
       true,
       Invocation::CONVERT_INTO_FOLDER,
       {"a.txt"},
       "\r\n"},
      // Two arguments and a folder: the old form (the folder is the input).
      {{"-LF", "utf8"}, true, Invocation::CONVERT, {"utf8"}, "\n"},
      // No folder: five and more print the short list, as before.
      {{"-LF", "a.txt", "b.txt", "out"}, false, Invocation::SHORT_GUIDE, {}, nullptr},
      {{"-LF", "*.txt=a.txt,b.txt,c.txt", "out"}, false, Invocation::SHORT_GUIDE, {}, nullptr},
      // A pattern of several names in the old forms is refused.
      {{"*.txt=a.txt,b.txt"},
       false,
       Invocation::REFUSED,
       {},
       nullptr,
       "*.txt: the pattern matches 2 files; nothing converted (to convert each into a folder: "
       "pelmora -LF *.txt FOLDER)\n"},
      {{"-CRLF", "*.txt=a.txt,b.txt"},
       false,
       Invocation::REFUSED,
       {},
       nullptr,
       "*.txt: the pattern matches 2 files; nothing converted (to convert each into a folder: "
       "pelmora -CRLF *.txt FOLDER)\n"},
      {{"-LF", "in.sj", "*.txt=a.txt,b.txt"},  // the last a folder, but of several
       true,
       Invocation::SHORT_GUIDE,
       {},
       nullptr},
      {{"-LF", "*.txt=a.txt,b.txt"},
       true,
       Invocation::REFUSED,
       {},
       nullptr,
       "*.txt: the pattern matches 2 files; nothing converted (to convert each into a folder: "
       "pelmora -LF *.txt FOLDER)\n"},
      // In the folder form too the first must not come from such a pattern:
      // its first name would only choose the line end.
      {{"*.txt=a.txt,b.txt,c.txt", "utf8"},
       true,
       Invocation::REFUSED,
       {},
       nullptr,
       "*.txt: the pattern matches 3 files; nothing converted (to convert each into a folder: "
       "pelmora -LF *.txt FOLDER)\n"},
      // A pattern in the output's place that matched a name.
      {{"-LF", "in.sj", "*.txt=target.txt"},
       false,
       Invocation::REFUSED,
       {},
       nullptr,
       "*.txt: a pattern in the output's place, matching target.txt; nothing converted\n"},
      // Any other pattern of one name works as before.
      {{"*.sj=only.sj"}, false, Invocation::CONVERT, {"only.sj"}, "\n"},
      {{"-CRLF", "*.sj=only.sj", "out.txt"}, false, Invocation::CONVERT, {"only.sj"}, "\r\n"},
      {{"-*=-CRLF", "in.sj"}, false, Invocation::CONVERT, {"in.sj"}, "\r\n"},
  };
  for (const auto& c : cases) {
    const std::vector<Argument> args = arguments(c.args);
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    const Invocation run = parseCommandLine(args, c.lastIsFolder);
    EXPECT_EQ(run.action, c.action) << "pelmora" << line;
    if (run.action == Invocation::CONVERT_INTO_FOLDER) {
      EXPECT_EQ(std::vector<std::string>(run.inputs.begin(), run.inputs.end()), c.inputs) << line;
      EXPECT_EQ(run.folder, args.back().text) << line;
      EXPECT_STREQ(run.lineEnd, c.lineEnd) << line;
    }
    if (run.action == Invocation::CONVERT) {
      EXPECT_EQ(run.input, c.inputs.at(0)) << line;
      EXPECT_STREQ(run.lineEnd, c.lineEnd) << line;
    }
    EXPECT_EQ(run.refusal, c.refusal) << line;
  }
}

// The command line as Windows passes it, split and expanded as the C
// run-time does.
TEST(PelmoraArguments, SplitAsTheRunTimeSplits) {
  const struct {
    const char* line;
    std::vector<std::pair<std::string, bool>> tokens;  // text, expandable
  } cases[] = {
      {"pelmora", {}},
      {"pelmora.exe -LF a.txt", {{"-LF", false}, {"a.txt", false}}},
      {"\"C:\\Program Files\\pelmora.exe\" *.txt  \t utf8 ", {{"*.txt", true}, {"utf8", false}}},
      {"C:\\kit\\pelmora.exe \"my memo.txt\" out", {{"my memo.txt", false}, {"out", false}}},
      // Quoted wildcards are not expanded; unquoted ones anywhere are.
      {"p \"*.txt\" a\"*\".txt b\"x\"*.txt ?",
       {{"*.txt", false}, {"a*.txt", false}, {"bx*.txt", true}, {"?", true}}},
      // Backslashes: literal unless a quote follows.
      {"p a\\b c\\\\ d\\\"e \"f\\\\\" g",
       {{"a\\b", false}, {"c\\\\", false}, {"d\"e", false}, {"f\\", false}, {"g", false}}},
      {"p \"a\"\"b\" \"\"", {{"a\"b", false}, {"", false}}},
      {"p \"unclosed *", {{"unclosed *", false}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, bool>> got;
    for (const Token& token : splitCommandLine(c.line))
      got.emplace_back(token.text, token.expandable);
    EXPECT_EQ(got, c.tokens) << c.line;
  }
}

TEST(PelmoraArguments, PatternsExpandToTheirNamesInOrder) {
  const FindNames find = [](const std::string& pattern) -> std::vector<std::string> {
    if (pattern == "*.txt" || pattern == "sub\\*.txt" || pattern == "C:*.txt") {
      return {"b.txt", ".", "A.txt", "..", "c.TXT"};
    }
    if (pattern == "one*") return {"one.sj"};
    return {};
  };
  const std::vector<Token> tokens = {{"-LF", false},    {"*.txt", true}, {"sub\\*.txt", true},
                                     {"C:*.txt", true}, {"one*", true},  {"none*.sj", true},
                                     {"*.txt", false}};
  const std::vector<Argument> args = expandArguments(tokens, find);
  std::vector<std::string> texts;
  texts.reserve(args.size());
  for (const Argument& arg : args)
    texts.push_back(arg.text + "|" + arg.pattern + "|" + std::to_string(arg.matches));
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "-LF||0", "A.txt|*.txt|3", "b.txt|*.txt|3", "c.TXT|*.txt|3",
                       "sub\\A.txt|sub\\*.txt|3", "sub\\b.txt|sub\\*.txt|3",
                       "sub\\c.TXT|sub\\*.txt|3", "C:A.txt|C:*.txt|3", "C:b.txt|C:*.txt|3",
                       "C:c.TXT|C:*.txt|3", "one.sj|one*|1", "none*.sj||0", "*.txt||0"}));
}

TEST(PelmoraFolderForm, OutputsUnderTheInputsOwnNames) {
  const struct {
    const char* folder;
    bool windows;
    const char* input;
    const char* output;
  } cases[] = {
      {"utf8", false, "memo.txt", "utf8/memo.txt"},
      {"utf8/", false, "a/b/memo.txt", "utf8/memo.txt"},
      {"/srv/out", false, "a\\b.txt", "/srv/out/a\\b.txt"},  // a backslash is a name's own byte
      {"utf8", true, "memo.txt", "utf8\\memo.txt"},
      {"utf8\\", true, "C:\\data\\memo.txt", "utf8\\memo.txt"},
      {"D:", true, "C:memo.txt", "D:memo.txt"},
      {"out/", true, "sub/x.txt", "out/x.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderOutputs(c.folder, c.windows).outputFor(c.input), c.output) << c.input;
  }
  // A second input of the same file name: on Windows letters in either case
  // are one name.
  for (const bool windows : {false, true}) {
    FolderOutputs outputs("out", windows);
    const std::string first = outputs.outputFor("a/x.txt");
    EXPECT_EQ(outputs.earlierInput(first), nullptr);
    outputs.converted("a/x.txt", first);
    EXPECT_STREQ(outputs.earlierInput(outputs.outputFor("b/x.txt")), "a/x.txt");
    const char* upper = outputs.earlierInput(outputs.outputFor("c/X.TXT"));
    EXPECT_EQ(upper == nullptr, !windows);
    EXPECT_EQ(outputs.earlierInput(outputs.outputFor("y.txt")), nullptr);
  }
  EXPECT_EQ(sameNameRefusal("b/x.txt", "a/x.txt", "out/x.txt"),
            "b/x.txt: the same file name as a/x.txt, converted into out/x.txt; not converted\n");
}

// The texts themselves are checked byte for byte by the black-box tests.
TEST(PelmoraGuide, CommentsStartInOneColumn) {
  // Every comment starts in the thirty-fourth column.
  const std::string commented = guideText(1);
  EXPECT_EQ(commented.rfind("pelmora C-1.01\n\n", 0), 0u);
  EXPECT_EQ(guideText(0).rfind("pelmora C-1.01\n\n", 0), 0u);
  std::size_t start = commented.find("\n\n") + 2;
  int lines = 0;
  for (std::size_t end; (end = commented.find('\n', start)) != std::string::npos;
       start = end + 1, ++lines) {
    EXPECT_EQ(commented.find('#', start) - start, 33u) << "line " << lines + 3;
  }
  EXPECT_EQ(lines, 7);
}

}  // namespace
