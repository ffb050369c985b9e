// klep's core: the "-x" limit, the pattern-file reader, the wildcard rules
// and the command-line forms, each as a table of cases.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cases.hpp"
#include "klepCore.hpp"
#include "wildcard.hpp"

namespace {

using namespace klep;

// One row of the limit table: the text handed to parseLimit and the value it must return, where 64
// is what every text without a usable positive number yields.
struct LimitCase {
  const char* text;
  int limit;
};

// The table expects leading whitespace to be skipped, one optional plus to be taken, and digits to
// be read up to the first non-digit. Zero, any minus, no digits or a second sign give 64. Values
// past INT_MAX clamp to it, so "2147483648" gives INT_MAX, while "00000000000000000000063" gives
// 63 because leading zeros do not count toward overflow.
TEST(KlepLimit, ParsesLikeTheCLibrary) {
  const LimitCase cases[] = {
      {"", 64},
      {"0", 64},
      {"-5", 64},
      {"-0", 64},
      {"abc", 64},
      {"+", 64},
      {"-", 64},
      {"1", 1},
      {"100", 100},
      {"+7", 7},
      {"12abc", 12},
      {" \t\n\v\f\r42", 42},
      {"  -3", 64},
      {"4 5", 4},
      {"++4", 64},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"99999999999999999999999", INT_MAX},
      {"-2147483649", 64},
      {"00000000000000000000063", 63},
      {"x64", 64},
      {"0x10", 64},
  };
  for (const LimitCase& c : cases) {
    // The text is printed in quotes so that empty and whitespace-only inputs stay visible when a
    // check fails.
    EXPECT_EQ(parseLimit(c.text), c.limit) << '"' << c.text << '"';
  }
}

// One pattern-file case: a name for test output, the raw bytes (a std::string, so embedded NULs
// and Ctrl-Z survive) and the rows the reader must produce.
struct ReadCase {
  const char* name;
  std::string file;
  std::vector<std::string> rows;  // every row read, empty ones included
};

// gtest calls this to print a case by its name instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// The function-local static builds the table once, on the first call, so ValuesIn gets a reference
// that outlives instantiation. The length cases trace a 255-byte row limit that ignores CR. A
// 254-byte line is one row. A 255-byte line fills a row, and its LF then ends an empty one. 300
// bytes split into 255 and 45, and 600 bytes without an LF split into 255, 255 and 90.
const std::vector<ReadCase>& readCases() {
  static const std::vector<ReadCase> cases = {
      {"Empty", "", {}},
      {"LfLines", "a*.txt\nb?.csv\n", {"a*.txt", "b?.csv"}},
      {"CrLfLines", "a*.txt\r\nb?.csv\r\n", {"a*.txt", "b?.csv"}},
      {"LastLineWithoutLf", "a*.txt\nlast", {"a*.txt", "last"}},
      {"LoneCrDropped", "a\rb\n", {"ab"}},
      {"ByteAfterCrTakenAsItIs",
       "a\r\rb\n\r\x1a"
       "c\n",
       {"a\rb",
        "\x1a"
        "c"}},
      {"TrailingSpacesKept", "x*.txt  \n", {"x*.txt  "}},
      {"EmptySecondLine", "one\n\nthree\n", {"one", "", "three"}},
      {"CtrlZFirstOnALineEndsTheFile", "one\n\x1atwo\n", {"one"}},
      {"CtrlZInsideALineEndsTheLine", "one\x1atwo\nthree\n", {"one", "two", "three"}},
      {"Line254IsOneRow", std::string(254, 'a') + "\nb\n", {std::string(254, 'a'), "b"}},
      {"Line255ThenItsLfAlone", std::string(255, 'a') + "\nb\n", {std::string(255, 'a'), "", "b"}},
      {"Line300IsTwoRows",
       std::string(255, 'a') + std::string(45, 'b') + "\nc\n",
       {std::string(255, 'a'), std::string(45, 'b'), "c"}},
      {"CrNotCounted",
       std::string(200, 'a') + "\r" + std::string(54, 'b') + "\r\n",
       {std::string(200, 'a') + std::string(54, 'b')}},
      {"NulEndsTheRow", std::string("ab\0cd\nef\n", 9), {"ab", "ef"}},
      {"Line600",
       std::string(600, 'z'),
       {std::string(255, 'z'), std::string(255, 'z'), std::string(90, 'z')}},
  };
  return cases;
}

// Value-parameterized fixture: each read case runs twice, fed whole and fed a byte at a time.
class Reader : public ::testing::TestWithParam<ReadCase> {};

// Each of the first patternCount table entries is read as a C string, so a row here ends at its
// first NUL byte.
std::vector<std::string> rowsOf(const PatternSet& set) {
  std::vector<std::string> rows;
  // patternCount is an int, so it is cast before reserving; a negative count would turn into a
  // huge reserve.
  rows.reserve(static_cast<std::size_t>(set.patternCount));
  for (int i = 0; i < set.patternCount; ++i) rows.emplace_back(set.patternTable[i]);
  return rows;
}

// The whole file goes in one feed, and then finish must flush a last row that has no LF.
TEST_P(Reader, WholeFile) {
  PatternSet set;
  PatternReader reader(set);
  reader.feed(reinterpret_cast<const unsigned char*>(GetParam().file.data()),
              GetParam().file.size());
  reader.finish();
  EXPECT_EQ(rowsOf(set), GetParam().rows);
}

// The same bytes arrive one per feed. Equal rows show the reader carries a pending CR, the row
// length and the line-start state for Ctrl-Z across calls.
TEST_P(Reader, ByteAtATime) {
  PatternSet set;
  PatternReader reader(set);
  for (const char c : GetParam().file) {
    const auto b = static_cast<unsigned char>(c);
    reader.feed(&b, 1);
  }
  reader.finish();
  EXPECT_EQ(rowsOf(set), GetParam().rows);
}

// ByName names each instance after the case's name field.
INSTANTIATE_TEST_SUITE_P(PatternFile, Reader, ::testing::ValuesIn(readCases()),
                         kit::test::ByName());

// 31 lines are fed, but the table keeps only ROWS entries, and the last one kept is "p30" at index
// 29, so "p31" is dropped.
TEST(KlepReader, ThirtyRowsAtMost) {
  std::string file;
  for (int i = 1; i <= 31; ++i) file += "p" + std::to_string(i) + "\n";
  PatternSet set;
  PatternReader reader(set);
  reader.feed(reinterpret_cast<const unsigned char*>(file.data()), file.size());
  // done() is already true after feeding and before finish, once the table is full.
  EXPECT_TRUE(reader.done());
  reader.finish();
  ASSERT_EQ(set.patternCount, ROWS);
  EXPECT_STREQ(set.patternTable[29], "p30");
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// The table shows "*" matching any run, the empty one included, and "?" matching exactly one byte.
// ASCII letters compare without case, brackets and backslashes are plain bytes, and the whole name
// must be covered. The "a*a*a*a*b" row against 40 letters must still end false.
TEST(KlepMatch, WildcardRules) {
  const MatchCase cases[] = {
      {"CCC*.txt", "CCC1.txt", true},
      {"CCC*.txt", "ccc1.TXT", true},
      {"CCC*.txt", "CCC.txt", true},
      {"CCC*.txt", "CCC1.txt.bak", false},
      {"CCC*.txt", "xCCC1.txt", false},
      {"*.tmp", ".tmp", true},
      {"*.tmp", "a.tmp", true},
      {"*.tmp", "a.tmpx", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "abbc", false},
      {"?", ".", true},
      {"*", ".", true},
      {"*", "..", true},
      {"*", "anything", true},
      {"**a**", "a", true},
      {"*a*b*", "xxaxxbxx", true},
      {"*a*b*", "xxbxxaxx", false},
      {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"", "", true},
      {"", "a", false},
      {"[ab]", "a", false},
      {"[ab]", "[ab]", true},
      {"\\*", "\\x", true},
      {"\xe3\x81\x82*", "\xe3\x81\x82.txt", true},
      {"\xc4*", "\xe4x", false},  // only ASCII letters fold
      {"remove_e.*", "REMOVE_E.TXT", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(matchWildcard(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
  }
}

// lastComponent returns the offset just past the last separator, or 0 when there is none. "/"
// always counts, and "\\" counts only when the flag is true: "a\\b*" gives 0 without the flag and
// 2 with it.
TEST(KlepMatch, DirectoryPart) {
  EXPECT_EQ(lastComponent("*.tmp", false), 0u);
  EXPECT_EQ(lastComponent("sub/*.tmp", false), 4u);
  EXPECT_EQ(lastComponent("/a/b/c*", false), 5u);
  EXPECT_EQ(lastComponent("a\\b*", false), 0u);
  EXPECT_EQ(lastComponent("a\\b*", true), 2u);
  EXPECT_EQ(lastComponent("a/b\\c*", true), 4u);
}

// What Windows' search returns for a pattern (the long name, with the short
// name the search may have matched instead) and whether klep takes it.
struct FoundCase {
  // The short name is only printed in the failure message; longNameMatches never receives it.
  const char* pattern;
  const char* longName;
  const char* shortName;
  bool taken;
};

// longNameMatches drops the directory part and applies the wildcard rules to the long name alone.
// So "sub\\*.tmp" takes "a.tmp", a trailing blank or dot must match literally, and "*.*" needs a
// dot, which "README" lacks.
TEST(KlepMatch, WindowsSearchResultsByTheirLongNames) {
  const FoundCase cases[] = {
      {"*.tmp", "w.tmp", "", true},
      {"*.tmp", "report.tmpl", "REPORT~1.TMP", false},  // only the short name matches
      {"*.TMP", "Report.Tmp", "", true},
      {"tab*.csv", "table_2024.csv", "TABLE_~1.CSV", true},
      {"tab*.csv", "tab.csvx", "TAB~1.CSV", false},
      {"*.tmp ", "a.tmp", "", false},  // a blank at the end is part of the pattern
      {"*.tmp.", "a.tmp", "", false},  // and so is a dot
      {"a?.txt", "a.txt", "", false},  // "?" before a dot is one byte
      {"a?.txt", "ab.txt", "", true},
      {"*.*", "README", "", false},
      {"*", ".", "", true},
      {"sub\\*.tmp", "a.tmp", "", true},  // the directory part is the search's
      {"sub/x*.tmp", "y.tmp", "", false},
      {"C:\\work\\who*.txt", "who.txt", "", true},
      {"C:\\work\\who*.txt", "whom_long_name.txt.bak", "WHOM_L~1.TXT", false},
  };
  for (const FoundCase& c : cases) {
    EXPECT_EQ(longNameMatches(c.pattern, c.longName), c.taken)
        << c.pattern << " ~ " << c.longName << " (" << c.shortName << ")";
  }
}

// The arguments follow the program name. The limit is checked only when the action is SIZE_FILTER.
struct FormCase {
  std::vector<const char*> args;
  Invocation::Action action;
  int limit;
};

// Traced forms: "-V" alone gives VERSION. "-x" with any attached text gives SIZE_FILTER with
// parseLimit of that text. "-x" followed by one argument filters only if that argument is an
// optional sign and then digits, with nothing else. Any other single argument is a pattern file,
// and every other count of arguments gives BUILTIN.
TEST(KlepCommandLine, Forms) {
  const FormCase cases[] = {
      {{}, Invocation::BUILTIN, 64},
      {{"-V"}, Invocation::VERSION, 64},
      {{"-V", "x"}, Invocation::BUILTIN, 64},
      {{"-x"}, Invocation::SIZE_FILTER, 64},
      {{"-x100"}, Invocation::SIZE_FILTER, 100},
      {{"-xjunk"}, Invocation::SIZE_FILTER, 64},
      {{"-x100", "more"}, Invocation::BUILTIN, 64},
      // "-x" and a number as two arguments mean "-x" with the number.
      {{"-x", "100"}, Invocation::SIZE_FILTER, 100},
      {{"-x", "+7"}, Invocation::SIZE_FILTER, 7},
      {{"-x", "-5"}, Invocation::SIZE_FILTER, 64},
      {{"-x", "0"}, Invocation::SIZE_FILTER, 64},
      {{"-x", "99999999999"}, Invocation::SIZE_FILTER, INT_MAX},
      // Anything else is two arguments: no filter.
      {{"-x", "10kb"}, Invocation::BUILTIN, 64},
      {{"-x", " 10"}, Invocation::BUILTIN, 64},
      {{"-x", ""}, Invocation::BUILTIN, 64},
      {{"-x", "+"}, Invocation::BUILTIN, 64},
      {{"-x", "--5"}, Invocation::BUILTIN, 64},
      {{"-x10", "100"}, Invocation::BUILTIN, 64},
      {{"-X", "100"}, Invocation::BUILTIN, 64},
      {{"-x", "100", "x"}, Invocation::BUILTIN, 64},
      {{"-X100"}, Invocation::PATTERN_FILE, 64},
      {{"-VC"}, Invocation::PATTERN_FILE, 64},
      {{"-v"}, Invocation::PATTERN_FILE, 64},
      {{"-Vx"}, Invocation::PATTERN_FILE, 64},
      {{"-"}, Invocation::PATTERN_FILE, 64},
      {{""}, Invocation::PATTERN_FILE, 64},
      {{"a", "b", "c"}, Invocation::BUILTIN, 64},
  };
  for (const FormCase& c : cases) {
    // "klep" fills argv[0] because parseCommandLine takes the full vector, as main receives it.
    std::vector<const char*> argv = {"klep"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Invocation run = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(run.action, c.action) << argv.size() - 1 << " arguments";
    if (run.action == Invocation::SIZE_FILTER) {
      EXPECT_EQ(run.sizeLimit, c.limit);
    }
    if (run.action == Invocation::PATTERN_FILE) {
      // For a pattern file, the file named must be the single argument itself.
      EXPECT_EQ(run.patternFile, argv[1]);
    }
  }
}

// listLine ends each name with CRLF and also turns an LF inside a name into CRLF. An empty name
// gives a bare CRLF.
TEST(KlepText, VersionAndListLines) {
  EXPECT_EQ(versionText(), "klep Version 1.073\n\nklep -V\nklep -x64\nklep  \nklep klep.txt\n");
  EXPECT_EQ(listLine("a.tmp"), "a.tmp\r\n");
  EXPECT_EQ(listLine(""), "\r\n");
  EXPECT_EQ(listLine("odd\nname"), "odd\r\nname\r\n");
}

// Only a CR or LF makes a name unfit; tabs and bytes of 0x80 and above fit. The notice doubles a
// backslash, writes \n, \r and \t as letters, writes other control bytes and 0x7F as \x with two
// uppercase hex digits, and leaves high bytes as they are.
TEST(KlepText, NamesWithLineBreaksAreToldOnOneLine) {
  struct Case {
    const char* name;
    bool fits;
    const char* notice;
  };
  const Case cases[] = {
      {"a.tmp", true, nullptr},
      {"tab one.csv", true, nullptr},
      {"\xe3\x81\x82.tmp", true, nullptr},
      {"tab\tx.csv", true, nullptr},
      {"a\nb.tmp", false, "a\\nb.tmp: not listed (a line break in its name)\n"},
      {"cr\r.tmp", false, "cr\\r.tmp: not listed (a line break in its name)\n"},
      {"\n", false, "\\n: not listed (a line break in its name)\n"},
      // Every other control byte, and a backslash, escaped too.
      {"x\\\x1b[2J\t\x7f\xe3\x81\x82\n.tmp", false,
       "x\\\\\\x1B[2J\\t\\x7F\xe3\x81\x82\\n.tmp: not listed (a line break in its name)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitsOnALine(c.name), c.fits) << c.name;
    // A notice exists only for names that do not fit, so only those are checked.
    if (!c.fits) {
      EXPECT_EQ(unlistedNotice(c.name), c.notice);
    }
  }
}

// The count is 30, but only the first 15 entries are named, and entry 15 must be empty.
TEST(KlepText, BuiltinPatternsInOrder) {
  PatternSet set;
  setBuiltinPatterns(set);
  EXPECT_EQ(set.patternCount, 30);
  const std::vector<std::string> expected = {
      "CCC*.txt", "DIR*.bat", "LS_*.bat", "FNL*.txt", "*.tmp",
      "err*.txt", "pic*.txt", "tru*.txt", "see*.txt", "tab*.csv",
      "tab*.txt", "unq*.txt", "und*.bin", "who*.csv", "who*.txt",
  };
  // The first 15 entries are copied through the const char* range constructor, each read up to its
  // NUL.
  std::vector<std::string> rows(set.patternTable, set.patternTable + 15);
  EXPECT_EQ(rows, expected);
  EXPECT_STREQ(set.patternTable[15], "");
}

}  // namespace
