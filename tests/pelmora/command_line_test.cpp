// pelmora's command line: which form each argument list is, and the guide
// texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commandLine.hpp"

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
    std::vector<const char*> argv = {"pelmora"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const char* arg : c.args) line += std::string(" ") + arg;
    const Invocation run = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(run.action, c.action) << "pelmora" << line;
    if (c.action == Invocation::CONVERT) {
      EXPECT_STREQ(run.lineEnd, c.lineEnd) << "pelmora" << line;
      EXPECT_STREQ(run.input, c.input) << "pelmora" << line;
      EXPECT_STREQ(run.output, c.output) << "pelmora" << line;
      EXPECT_EQ(run.byteOrderMark, c.byteOrderMark) << "pelmora" << line;
    }
  }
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
