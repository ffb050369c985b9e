// vusk's core: the "-m" count, the command-line forms, the usage texts and
// the dump formatter, whole, in pieces and against the plain snprintf path.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cases.hpp"
#include "vuskCore.hpp"

namespace {

using namespace vusk;

// The table fixes the rules. Leading whitespace and one sign are accepted, and digits are read up
// to the first other character. No digits gives 0, anything above INT_MAX gives INT_MAX, and any
// negative value gives 5. "-0" gives 0, because zero is not negative.
TEST(VuskCount, ParsesLikeTheCLibrary) {
  const struct {
    const char* text;
    int count;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"-0", 0},
      {"abc", 0},
      {"3", 3},
      {"+3", 3},
      {"-3", 5},
      {"-1", 5},
      {"2abc", 2},
      {" \t\n\v\f\r7", 7},
      {"++1", 0},
      {"- 1", 0},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", 5},
      {"007", 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseCount(c.text), c.count) << '"' << c.text << '"';
  }
  // A count of any length is read without a fixed buffer.
  EXPECT_EQ(parseCount((std::string(2000, '0') + "12").c_str()), 12);
  // Clamping does not depend on a fixed number of digits: 2000 nines still give INT_MAX.
  EXPECT_EQ(parseCount(std::string(2000, '9').c_str()), INT_MAX);
}

// The table fixes the rules. One argument that is exactly -V or -VC shows a guide; any other
// single argument is a file dumped with 5 lines. With two arguments only a first argument
// beginning with "-m" dumps, and three arguments always give the short guide.
TEST(VuskCommandLine, Forms) {
  const struct {
    std::vector<const char*> args;
    Invocation::Action action;
    int lines;
  } cases[] = {
      {{}, Invocation::SHORT_GUIDE, 0},
      {{"-V"}, Invocation::SHORT_GUIDE, 0},
      {{"-VC"}, Invocation::COMMENTED_GUIDE, 0},
      {{"f"}, Invocation::DUMP, 5},
      {{"-v"}, Invocation::DUMP, 5},
      {{"-m3"}, Invocation::DUMP, 5},
      {{"-Vx"}, Invocation::DUMP, 5},
      {{"-m3", "f"}, Invocation::DUMP, 3},
      {{"-m", "f"}, Invocation::DUMP, 0},
      {{"-m-2", "f"}, Invocation::DUMP, 5},
      {{"-mx", "f"}, Invocation::DUMP, 0},
      {{"-V", "f"}, Invocation::SHORT_GUIDE, 0},
      {{"-VC", "f"}, Invocation::SHORT_GUIDE, 0},
      {{"-M3", "f"}, Invocation::SHORT_GUIDE, 0},
      {{"-m3", "f", "g"}, Invocation::SHORT_GUIDE, 0},
  };
  for (const auto& c : cases) {
    // argv[0] is the program name, as the parser expects it to be.
    std::vector<const char*> argv = {"vusk"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Invocation run = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(run.action, c.action) << (argv.size() > 1 ? argv[1] : "(none)");
    if (run.action == Invocation::DUMP) {
      EXPECT_EQ(run.lineLimit, c.lines) << argv[1];
      EXPECT_EQ(run.fileName, argv.back());
    }
  }
}

TEST(VuskGuide, Texts) {
  EXPECT_EQ(guideText(0),
            "vusk Version 1.040\n\nvusk -m3 file_name \nvusk file_name \nvusk -V \nvusk -VC \n");
  const std::string commented = guideText(1);
  EXPECT_EQ(commented,
            "vusk Version 1.040\n\n"
            "vusk -m3 file_name # Express 3 lines in hexadecimal notation. \n"
            "vusk file_name     # Express the first part of file as hexadecimal. \n"
            "vusk -V            # version \n"
            "vusk -VC           # version with comments \n");
  // The "#" of every usage line stands in the twentieth column.
  std::size_t start = commented.find("\n\n") + 2;
  for (int line = 0; line < 4; ++line) {
    EXPECT_EQ(commented.find('#', start) - start, 19u) << "line " << line + 1;
    start = commented.find('\n', start) + 1;
  }
}

// Hexadecimal digits with a row break after every rowLength values. 20 bytes end in "\n"; a 21st
// byte "y" adds "79 " with no break after it.
std::string hexOf(const std::string& bytes, std::size_t rowLength = 20) {
  std::string text;
  const char* digits = "0123456789ABCDEF";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    text += digits[b >> 4];
    text += digits[b & 15];
    text += ' ';
    if ((i + 1) % rowLength == 0) text += '\n';
  }
  return text;
}

// The plain reference: every byte through snprintf, a row break after every
// twentieth value, up to the line feed that completes the limit-th line.
std::string referenceDump(const std::string& in, int limit) {
  std::string text;
  int lines = 0;
  for (std::size_t i = 0; i < in.size() && lines < limit; ++i) {
    char value[4];
    std::snprintf(value, sizeof value, "%02X ", static_cast<unsigned char>(in[i]));
    text += value;
    // The row break comes before the line count, so a line feed that is the twentieth value is
    // written as "0A " plus "\n" before the dump stops.
    if (i % VALUES_PER_ROW == VALUES_PER_ROW - 1) text += '\n';
    if (in[i] == '\n') ++lines;
  }
  return text;
}

// The Dumper's output for in, fed in pieces cut at cuts.
std::string dump(const std::string& in, int limit, std::vector<std::size_t> cuts = {}) {
  // One Dumper serves every piece. Its row position and line count carry over between format
  // calls, which is what the cut tests exercise.
  Dumper dumper(limit);
  std::string result;
  std::size_t start = 0;
  // Cuts must rise and stay within in.size(). The appended end makes the last piece reach the end,
  // and a cut equal to start gives an empty piece.
  cuts.push_back(in.size());
  for (const std::size_t cut : cuts) {
    // room(n) bounds what format may write for n input bytes, and the check on its result holds it
    // to that bound.
    std::vector<char> out(Dumper::room(cut - start));
    const auto* data = reinterpret_cast<const unsigned char*>(in.data()) + start;
    char* end = dumper.format(data, cut - start, out.data());
    EXPECT_LE(static_cast<std::size_t>(end - out.data()), Dumper::room(cut - start));
    result.append(out.data(), static_cast<std::size_t>(end - out.data()));
    start = cut;
  }
  return result;
}

struct DumpCase {
  const char* name;
  std::string in;
  int limit;
  std::string out;
};

void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

// The 256 byte values, with 0x0B for the line feed: one line of 256 bytes.
std::string allBytesButLf() {
  std::string s;
  // 0x0B stands in for the line feed, so all 256 bytes form one line and none of them ends the
  // dump early.
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b == '\n' ? 0x0B : b);
  return s;
}

const std::vector<DumpCase>& dumpCases() {
  // The static vector is built only on the first call, so twenty is used only then.
  const std::string twenty(20, 'x');
  static const std::vector<DumpCase> cases = {
      {"Empty", "", 5, ""},
      {"TwentyBytes", twenty, 5, hexOf(twenty)},
      {"TwentyOneBytes", twenty + "y", 5, hexOf(twenty) + "79 "},
      {"SixOneLetterLines", "A\nB\nC\nD\nE\nF\n", 5, "41 0A 42 0A 43 0A 44 0A 45 0A "},
      {"LineFeedIsTheTwentiethValue", std::string(19, 'a') + "\nmore", 1,
       hexOf(std::string(19, 'a') + "\n")},
      {"LineFeedDoesNotStartARow", "ab\ncd\n", 5, "61 62 0A 63 64 0A "},
      {"CrLfShowsBoth", "a\r\nb\r\n", 1, "61 0D 0A "},
      {"FewerLinesThanTheLimit", "a\nb", 5, "61 0A 62 "},
      {"LimitZero", "a\nb\n", 0, ""},
      {"HugeLimit", std::string(45, '\n'), INT_MAX, hexOf(std::string(45, '\n'))},
      {"AllByteValues", allBytesButLf(), 1, hexOf(allBytesButLf())},
  };
  return cases;
}

class Dump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(Dump, WholeAndCutAnywhere) {
  const DumpCase& c = GetParam();
  EXPECT_EQ(dump(c.in, c.limit), c.out);
  // Every cut from 0 to the full size is tried, including an empty first piece and an empty last
  // piece.
  for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
    EXPECT_EQ(dump(c.in, c.limit, {cut}), c.out) << "cut at " << cut;
  }
}

TEST_P(Dump, PlainReference) {
  const DumpCase& c = GetParam();
  EXPECT_EQ(referenceDump(c.in, c.limit), c.out);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Dump, ::testing::ValuesIn(dumpCases()), kit::test::ByName());

TEST(VuskDumper, NothingMoreOnceDone) {
  Dumper dumper(2);
  const std::string in = "a\nb\nc\nd\n";
  std::vector<char> out(Dumper::room(in.size()));
  const auto* data = reinterpret_cast<const unsigned char*>(in.data());
  char* end = dumper.format(data, in.size(), out.data());
  EXPECT_EQ(std::string(out.data(), end), "61 0A 62 0A ");
  EXPECT_TRUE(dumper.done());
  // Once the limit of 2 lines is reached, format writes nothing and returns the start of out.
  EXPECT_EQ(dumper.format(data, in.size(), out.data()), out.data());
}

TEST(VuskDumper, MatchesThePlainReferenceInPieces) {
  std::mt19937 engine(1211);
  const auto random = [&] {
    const unsigned long draw = engine();  // uint_fast32_t differs between platforms
    return draw;
  };
  for (int round = 0; round < 300; ++round) {
    // Lengths run from 0 to 2999. A byte becomes a line feed with chance about 1/lfEvery, and
    // random bytes can also be 0x0A.
    std::string in(random() % 3000, '\0');
    const unsigned long lfEvery = 1 + random() % 80;
    for (char& c : in) {
      c = random() % lfEvery == 0 ? '\n' : static_cast<char>(random() % 256);
    }
    // Limits run from 0 to 39, so some rounds expect an empty dump.
    const int limit = static_cast<int>(random() % 40);
    std::vector<std::size_t> cuts;
    // Cuts rise: the first falls in 0 to 199, steps are 1 to 200, and all stay below the size.
    for (std::size_t at = random() % 200; at < in.size(); at += 1 + random() % 200)
      cuts.push_back(at);
    // The reference is the single expected result, for the whole input and for the cut input
    // alike.
    const std::string expected = referenceDump(in, limit);
    EXPECT_EQ(dump(in, limit), expected) << "round " << round;
    EXPECT_EQ(dump(in, limit, cuts), expected) << "round " << round;
  }
}

}  // namespace
