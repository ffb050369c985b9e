// pelmora as a user runs it: each case in a fresh directory, comparing the
// standard error stream, the (empty) standard output, the exit status and
// every file left behind. Built once for the shipped program and once for
// each kernel (KIT_KERNEL names it), through a program whose kernel is fixed.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>  // the console's events
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cases.hpp"
#include "files.hpp"
#include "kernels/choice.hpp"
#include "process.hpp"
#include "settingKanji.hpp"
#include "shiftJIStoUTF8.hpp"

namespace {

namespace fs = std::filesystem;
using kit::test::readFile;
using kit::test::RunOptions;
using kit::test::RunResult;
using kit::test::TempDir;
using kit::test::writeFile;

const std::string SHORT_GUIDE =
    "pelmora C-1.01\n\n"
    "pelmora -CRLF file_name \n"
    "pelmora -CRLF file_name new_file \n"
    "pelmora -LF file_name \n"
    "pelmora -LF file_name new_file \n"
    "pelmora -V \n"
    "pelmora -VC \n"
    "pelmora file_name \n";

const std::string COMMENTED_GUIDE =
    "pelmora C-1.01\n\n"
    "pelmora -CRLF file_name          # Produce pelmora.txt that includes 0Dh. \n"
    "pelmora -CRLF file_name new_file # Produce new_file that includes 0Dh. \n"
    "pelmora -LF file_name            # Produce pelmora.txt \n"
    "pelmora -LF file_name new_file   # Produce new_file. \n"
    "pelmora -V                       # version\n"
    "pelmora -VC                      # version with comments\n"
    "pelmora file_name                # Produce pelmora.txt \n";

const std::string TABLE_MISS = "fopen(conversion_table, \"rt\")\n";

bool fixedTableInstalled() { return fs::exists(PELMORA_FIXED_TABLE); }

// What every conversion prints before anything else: the miss at the fixed
// location, unless a table has been installed there.
std::string loaderMiss() { return fixedTableInstalled() ? "" : TABLE_MISS; }

// 'A', half-width ア, 亜, CR LF, 'B', LF.
const std::string INPUT = "A\xb1\x88\x9f\r\nB\n";
const std::string AS_LF = "A\xef\xbd\xb1\xe4\xba\x9c\nB\n";
const std::string AS_CRLF = "A\xef\xbd\xb1\xe4\xba\x9c\r\nB\r\n";
const std::string BOM = "\xef\xbb\xbf";

std::string expectedConversion(const std::string& in, const char* lineEnd);

// A directory holding the bundled table and in.txt.
#ifdef KIT_KERNEL
// Whether this processor runs the kernel that the program under test fixes.
bool kernelRuns() {
  for (const pelmora::FastKernel& kernel : pelmora::runnableKernels()) {
    if (std::strcmp(kernel.name, KIT_KERNEL) == 0) return true;
  }
  return false;
}
#endif

class Pelmora : public ::testing::Test {
 public:  // for the case helpers below
  void SetUp() override {
#ifdef KIT_KERNEL
    if (!kernelRuns()) GTEST_SKIP() << "this processor does not run the " KIT_KERNEL " kernel";
#endif
    fs::copy_file(PELMORA_TABLE, dir / "conversionTable.bin");
    writeFile(dir / "in.txt", INPUT);
  }
  RunResult pelmora(const std::vector<std::string>& args, RunOptions options = {}) {
    return kit::test::runIn(dir.path(), KIT_PROGRAM, args, std::move(options));
  }
  // The files in the directory besides the table, with their contents.
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> found;
    for (const auto& name : kit::test::listDir(dir.path())) {
      if (name != "conversionTable.bin" && fs::is_regular_file(dir / name)) {
        found[name] = readFile(dir / name);
      }
    }
    return found;
  }
  TempDir dir;
};

struct Dispatch {
  const char* name;
  std::vector<std::string> args;
  std::string err;  // after the loader's miss, for conversions
  int status;
  bool converts;
  std::map<std::string, std::string> after;  // files besides the table
};

void PrintTo(const Dispatch& c, std::ostream* os) { *os << c.name; }

const std::vector<Dispatch>& dispatchRows() {
  static const std::vector<Dispatch> rows = {
      {"NoArguments", {}, SHORT_GUIDE, 1, false, {{"in.txt", INPUT}}},
      {"Version", {"-V"}, SHORT_GUIDE, 1, false, {{"in.txt", INPUT}}},
      {"VersionWithComments", {"-VC"}, COMMENTED_GUIDE, 1, false, {{"in.txt", INPUT}}},
      {"FileAlone", {"in.txt"}, "", 0, true, {{"in.txt", INPUT}, {"pelmora.txt", AS_LF}}},
      {"CrLf", {"-CRLF", "in.txt"}, "", 0, true, {{"in.txt", INPUT}, {"pelmora.txt", AS_CRLF}}},
      {"Lf", {"-LF", "in.txt"}, "", 0, true, {{"in.txt", INPUT}, {"pelmora.txt", AS_LF}}},
      {"OtherChoiceIsLf",
       {"-crlf", "in.txt"},
       "",
       0,
       true,
       {{"in.txt", INPUT}, {"pelmora.txt", AS_LF}}},
      {"VersionAsChoiceIsLf",
       {"-V", "in.txt"},
       "",
       0,
       true,
       {{"in.txt", INPUT}, {"pelmora.txt", AS_LF}}},
      {"CrLfNamed",
       {"-CRLF", "in.txt", "out.txt"},
       "",
       0,
       true,
       {{"in.txt", INPUT}, {"out.txt", AS_CRLF}}},
      {"LfNamed",
       {"-LF", "in.txt", "out.txt"},
       "",
       0,
       true,
       {{"in.txt", INPUT}, {"out.txt", AS_LF}}},
      {"OtherChoiceNamed",
       {"-VC", "in.txt", "out.txt"},
       "",
       0,
       true,
       {{"in.txt", INPUT}, {"out.txt", AS_LF}}},
      {"FourArguments",
       {"-LF", "in.txt", "out.txt", "x"},
       SHORT_GUIDE,
       1,
       false,
       {{"in.txt", INPUT}}},
      {"LowerCaseVersionIsAFile", {"-v"}, "-v\n", 1, true, {{"in.txt", INPUT}}},
      {"CrLfAloneIsAFile", {"-CRLF"}, "-CRLF\n", 1, true, {{"in.txt", INPUT}}},
      {"LfAloneIsAFile", {"-LF"}, "-LF\n", 1, true, {{"in.txt", INPUT}}},
      {"CrLfBom",
       {"-CRLFBOM", "in.txt"},
       "",
       0,
       true,
       {{"in.txt", INPUT}, {"pelmora.txt", BOM + AS_CRLF}}},
      {"LfBom",
       {"-LFBOM", "in.txt"},
       "",
       0,
       true,
       {{"in.txt", INPUT}, {"pelmora.txt", BOM + AS_LF}}},
      {"CrLfBomNamed",
       {"-CRLFBOM", "in.txt", "out.txt"},
       "",
       0,
       true,
       {{"in.txt", INPUT}, {"out.txt", BOM + AS_CRLF}}},
      {"LfBomNamed",
       {"-LFBOM", "in.txt", "out.txt"},
       "",
       0,
       true,
       {{"in.txt", INPUT}, {"out.txt", BOM + AS_LF}}},
      {"OtherBomChoiceIsLf",
       {"-crlfbom", "in.txt"},
       "",
       0,
       true,
       {{"in.txt", INPUT}, {"pelmora.txt", AS_LF}}},
      {"LfBomAloneIsAFile", {"-LFBOM"}, "-LFBOM\n", 1, true, {{"in.txt", INPUT}}},
      {"CrLfBomAloneIsAFile", {"-CRLFBOM"}, "-CRLFBOM\n", 1, true, {{"in.txt", INPUT}}},
  };
  return rows;
}

class CommandLine : public Pelmora, public ::testing::WithParamInterface<Dispatch> {};

TEST_P(CommandLine, Row) {
  const Dispatch& row = GetParam();
  const RunResult r = pelmora(row.args);
  EXPECT_EQ(r.err, (row.converts ? loaderMiss() : "") + row.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, row.status);
  EXPECT_EQ(files(), row.after);
}

INSTANTIATE_TEST_SUITE_P(Forms, CommandLine, ::testing::ValuesIn(dispatchRows()),
                         kit::test::ByName());

// The regular files of a folder with their contents.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& name : kit::test::listDir(folder)) {
    if (fs::is_regular_file(folder / name)) found[name] = readFile(folder / name);
  }
  return found;
}

TEST_F(Pelmora, FolderFormConvertsEachInputUnderItsOwnName) {
  fs::create_directory(dir / "sub");
  writeFile(dir / "sub" / "b.sj", "B\xb1\r\n");
  const std::string bAsLf = "B\xef\xbd\xb1\n";
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> converted;
  } cases[] = {
      {{"-CRLF", "in.txt", "utf8"}, {{"in.txt", AS_CRLF}}},
      {{"-LF", "in.txt", "sub/b.sj", "utf8"}, {{"in.txt", AS_LF}, {"b.sj", bAsLf}}},
      {{"-CRLFBOM", "sub/b.sj", "in.txt", "utf8/"},
       {{"b.sj", BOM + "B\xef\xbd\xb1\r\n"}, {"in.txt", BOM + AS_CRLF}}},
      {{"anything", "in.txt", "sub/b.sj", "utf8"}, {{"in.txt", AS_LF}, {"b.sj", bAsLf}}},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir / "utf8");
    fs::create_directory(dir / "utf8");
    writeFile(dir / "utf8" / "in.txt", "an older conversion");
    const RunResult r = pelmora(c.args);
    EXPECT_EQ(r.err, loaderMiss()) << c.args[0];
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(filesIn(dir / "utf8"), c.converted) << c.args[0];
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"in.txt", INPUT}}));
  }
  // Five arguments and more whose last is no folder: the short list, as before.
  const RunResult r = pelmora({"-LF", "in.txt", "sub/b.sj", "nofolder"});
  EXPECT_EQ(r.err, SHORT_GUIDE);
  EXPECT_EQ(r.status, 1);
}

TEST_F(Pelmora, FolderFormFailedFilesLeaveNoOutputAndTheOthersConvert) {
  // Each file is a run of its own: one that cannot be read, is refused as no
  // Shift_JIS text, or would go where another went is told as a run tells it
  // and leaves no output; the others convert; the status is 1.
  std::string utf8;  // ten characters beyond ASCII, in UTF-8
  for (int i = 0; i < 10; ++i) utf8 += "\xe3\x81\x82";
  writeFile(dir / "refused.sj", "title: " + utf8 + "\n");
  writeFile(dir / "zero.sj", std::string("A\0B\n", 4));  // (NUL.* is a device on Windows)
  writeFile(dir / "other.sj", "C\r\n");
  fs::create_directories(dir / "again");
  writeFile(dir / "again" / "other.sj", "D\r\n");
  fs::create_directory(dir / "utf8");
  writeFile(dir / "utf8" / "zero.sj", "an older conversion");
  const RunResult r = pelmora({"-LF", "in.txt", "missing.sj", "refused.sj", "zero.sj", "other.sj",
                               "again/other.sj", "utf8"});
  const std::string inUtf8 = kit::test::onWindows ? "utf8\\other.sj" : "utf8/other.sj";
  EXPECT_EQ(r.err, loaderMiss() + "missing.sj\n" +
                       "refused.sj: already UTF-8 (valid UTF-8 throughout, 10 characters beyond "
                       "ASCII); not converted\n" +
                       "zero.sj: not a text file (a NUL byte at byte 1, with more than NUL bytes "
                       "after it); not converted\n" +
                       "again/other.sj: the same file name as other.sj, converted into " + inUtf8 +
                       "; not converted\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(filesIn(dir / "utf8"),
            (std::map<std::string, std::string>{{"in.txt", AS_LF}, {"other.sj", "C\n"}}));
}

TEST_F(Pelmora, FolderFormNeverWritesOverItsInputs) {
  // The folder is the inputs' own: each output is its input, refused for that
  // file, the input untouched.
  writeFile(dir / "second.sj", "S\r\n");
  const RunResult r = pelmora({"-LF", "in.txt", "second.sj", "."});
  const std::string sep = kit::test::onWindows ? "\\" : "/";
  EXPECT_EQ(r.err, loaderMiss() + "." + sep + "in.txt\n." + sep + "second.sj\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(),
            (std::map<std::string, std::string>{{"in.txt", INPUT}, {"second.sj", "S\r\n"}}));
}

TEST_F(Pelmora, TableOnlyInTheCurrentDirectory) {
  if (fixedTableInstalled()) {
    GTEST_SKIP() << "a table is installed at " << PELMORA_FIXED_TABLE;
  }
  const RunResult r = pelmora({"in.txt"});
  EXPECT_EQ(r.err, TABLE_MISS);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "pelmora.txt"), AS_LF);
}

TEST_F(Pelmora, NoTableAnywhere) {
  if (fixedTableInstalled()) {
    GTEST_SKIP() << "a table is installed at " << PELMORA_FIXED_TABLE;
  }
  fs::remove(dir / "conversionTable.bin");
  // The input is never opened, so a missing one goes unreported.
  for (const auto& args : std::vector<std::vector<std::string>>{{"in.txt"}, {"missing.txt"}}) {
    const RunResult r = pelmora(args);
    EXPECT_EQ(r.err, TABLE_MISS + TABLE_MISS);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"in.txt", INPUT}}));
  }
}

TEST_F(Pelmora, MissingInputLeavesTheOutputAlone) {
  writeFile(dir / "out.txt", "old");
  const RunResult r = pelmora({"-LF", "missing.txt", "out.txt"});
  EXPECT_EQ(r.err, loaderMiss() + "missing.txt\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readFile(dir / "out.txt"), "old");
}

TEST_F(Pelmora, OutputThatCannotBeOpened) {
  // (An existing folder in the output's place is the folder form.)
  for (const std::string out : {"no/such/dir/out.txt", "in.txt/out.txt"}) {
    const RunResult r = pelmora({"-LF", "in.txt", out});
    EXPECT_EQ(r.err, loaderMiss() + out + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(files(), (std::map<std::string, std::string>{{"in.txt", INPUT}}));
  }
}

TEST_F(Pelmora, InputThatIsADirectory) {
  fs::create_directory(dir / "adir");
  const RunResult r = pelmora({"adir"});
  EXPECT_EQ(r.err, loaderMiss() + "adir\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir / "pelmora.txt"));
}

TEST_F(Pelmora, ExistingOutputIsReplaced) {
  writeFile(dir / "pelmora.txt", std::string(1000, 'x'));
  const RunResult r = pelmora({"-CRLF", "in.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "pelmora.txt"), AS_CRLF);
}

struct Content {
  const char* name;
  std::string in;
  std::string out;       // LF mode
  std::string err = "";  // after the loader's miss
};

// Each case converted in LF mode: its output, its messages, status 0.
void expectConverted(Pelmora& test, const Content& c) {
  writeFile(test.dir / "case.txt", c.in);
  const RunResult r = test.pelmora({"-LF", "case.txt", "case.out"});
  EXPECT_EQ(r.err, loaderMiss() + c.err) << c.name;
  EXPECT_EQ(r.status, 0) << c.name;
  EXPECT_EQ(readFile(test.dir / "case.out"), c.out) << c.name;
}

TEST_F(Pelmora, ContentEdgeCases) {
  const Content cases[] = {
      {"empty", "", ""},
      {"NUL bytes that pad the end", std::string("AB\r\n\0\0\0", 7), "AB\n"},
      {"katakana grow threefold", std::string(100000, '\xb1'),
       [] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "\xef\xbd\xb1";
         return s;
       }()},
      {"user-defined area and IBM extensions", "<\xf0\x40\xfb\xfc\xfa\x40>",
       "<\xee\x80\x80\xe9\xab\x99\xe2\x85\xb0>"},
      {"unmapped and beyond the table", "<\xee\xfd\xfc\x4c\xfc\xfd>", "<>",
       "case.txt: 3 characters not converted, the first at line 1 (byte 1): EE FD\n"},
  };
  for (const Content& c : cases) expectConverted(*this, c);
}

// What the conversion could not convert faithfully is told on one line (and
// CRs without an LF on another), while the output and the status stay what
// they always were.
TEST_F(Pelmora, ReportsWhatWasNotConverted) {
  const Content cases[] = {
      {"one unmapped pair", "ab\n\x85\x40z", "ab\nz",
       "case.txt: 1 character not converted, at line 2 (byte 3): 85 40\n"},
      {"the example of the guides", "memo\r\nx\x85\x40\x85\x41\x85\x42\r\n", "memo\nx\n",
       "case.txt: 3 characters not converted, the first at line 2 (byte 7): 85 40\n"},
      {"a lead byte takes the LF", "one\x81\ntwo\n", "onetwo\n",
       "case.txt: 1 character not converted, at line 1 (byte 3): 81 0A\n"},
      {"0xA0 takes the LF", "one\xa0\ntwo", "onetwo",
       "case.txt: 1 character not converted, at line 1 (byte 3): A0 0A\n"},
      {"a lead byte takes the CR", "one\x88\r\ntwo", "one\ntwo",
       "case.txt: 1 character not converted, at line 1 (byte 3): 88 0D\n"},
      {"a lead byte ends the input", "a\nb\n\x88", "a\nb\n",
       "case.txt: 1 character not converted, at line 3 (byte 4): 88\n"},
      {"a lead byte before NUL padding", std::string("a\x88\0\0", 4), "a",
       "case.txt: 1 character not converted, at line 1 (byte 1): 88\n"},
      {"bytes copied raw", "\x80 \xfd\xfe\xff", "\x80 \xfd\xfe\xff",
       "case.txt: 4 characters not converted, the first at line 1 (byte 0): 80\n"},
      {"a Mac file", "one\rtwo\rthree\r", "onetwothree",
       "case.txt: 3 CRs without an LF dropped (their lines joined), the first at line 1 (byte "
       "3)\n"},
      {"both kinds", "a\rb\n\xfd", "ab\n\xfd",
       "case.txt: 1 character not converted, at line 2 (byte 4): FD\n"
       "case.txt: 1 CR without an LF dropped (its lines joined), at line 1 (byte 1)\n"},
      {"CR LF and a mapped text tell nothing", "\x88\x9f\xb1\r\n\x81\x40\r\n",
       "\xe4\xba\x9c\xef\xbd\xb1\n\xe3\x80\x80\n"},
  };
  for (const Content& c : cases) expectConverted(*this, c);
}

// A code that the table owner deleted on purpose (a line with no value)
// converts to nothing without a word; one that no line sets is told.
TEST_F(Pelmora, DeletionByTheTableIsNotReported) {
  // Loaded from the fixed location, the test's table would not be read.
  if (fixedTableInstalled()) GTEST_SKIP() << "a table is installed at " << PELMORA_FIXED_TABLE;
  std::string table = readFile(dir / "conversionTable.bin");
  table += "\x88\x9f,\r\n";  // 亜 deleted
  table += "\xb1,\r\n";      // half-width ア deleted
  writeFile(dir / "conversionTable.bin", table);
  writeFile(dir / "case.txt", "<\x88\x9f\xb1>");
  const RunResult r = pelmora({"-LF", "case.txt", "case.out"});
  EXPECT_EQ(r.err, loaderMiss());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "case.out"), "<>");
}

// Input that is evidently no Shift_JIS is refused: status 1, one line that
// says why, and no output left (an existing one, when the refusal comes
// before the output is opened, left as it was).
TEST_F(Pelmora, RefusesWhatIsNotShiftJis) {
  std::string utf8;  // ten characters beyond ASCII, in UTF-8
  for (int i = 0; i < 10; ++i) utf8 += "\xe3\x81\x82";
  const struct {
    const char* name;
    std::string in;
    std::string err;
    bool beforeOpen;
  } cases[] = {
      {"UTF-8 byte-order mark",
       "\xef\xbb\xbf"
       "abc\r\n",
       "case.txt: already UTF-8 (it starts with UTF-8's byte-order mark); not converted\n", true},
      {"UTF-16 LE byte-order mark",
       std::string("\xff\xfe"
                   "a\0b\0",
                   6),
       "case.txt: UTF-16, not Shift_JIS (it starts with a UTF-16 byte-order mark); not "
       "converted\n",
       true},
      {"UTF-16 BE byte-order mark", std::string("\xfe\xff\0a", 4),
       "case.txt: UTF-16, not Shift_JIS (it starts with a UTF-16 byte-order mark); not "
       "converted\n",
       true},
      {"UTF-8 throughout", "title: " + utf8 + "\r\n",
       "case.txt: already UTF-8 (valid UTF-8 throughout, 10 characters beyond ASCII); not "
       "converted\n",
       false},
      {"UTF-16 without a mark", std::string("a\0b\0", 4),
       "case.txt: not a text file (a NUL byte at byte 1, with more than NUL bytes after it); not "
       "converted\n",
       false},
      {"text after a NUL", std::string("AB\r\n\0CD\n", 8),
       "case.txt: not a text file (a NUL byte at byte 4, with more than NUL bytes after it); not "
       "converted\n",
       false},
  };
  for (const auto& c : cases) {
    writeFile(dir / "case.txt", c.in);
    RunResult r = pelmora({"-LF", "case.txt", "case.out"});
    EXPECT_EQ(r.err, loaderMiss() + c.err) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_FALSE(fs::exists(dir / "case.out")) << c.name;
    writeFile(dir / "old.out", "old");
    r = pelmora({"-CRLFBOM", "case.txt", "old.out"});
    EXPECT_EQ(r.status, 1) << c.name;
    if (c.beforeOpen) {
      EXPECT_EQ(readFile(dir / "old.out"), "old") << c.name;
    } else {
      EXPECT_FALSE(fs::exists(dir / "old.out")) << c.name;
    }
    EXPECT_EQ(readFile(dir / "case.txt"), c.in) << c.name;
  }
  // Too few characters to tell, or valid UTF-8 only for a while: converted.
  std::string accents;
  for (int i = 0; i < 20; ++i) accents += "\xc3\xa9";  // also half-width ﾃｩ
  for (const std::string& in : {std::string("\xc3\xa9t\xc3\xa9"), accents + "\x88\x9f",
                                std::string("\xc3\xbd\xc4\x82\xc5\x82\xcd\x82\xc9\x81"
                                            "B")}) {
    writeFile(dir / "case.txt", in);
    const RunResult r = pelmora({"-LF", "case.txt", "case.out"});
    EXPECT_EQ(r.err, loaderMiss());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readFile(dir / "case.out"), expectedConversion(in, "\n"));
  }
}

// The files in the directory, with the output's fate after a failed run.
TEST_F(Pelmora, FailedRunLeavesNoHalfWrittenOutput) {
  KIT_SKIP_ON_WINDOWS("a file-size limit and a preloaded read shim");
  const std::string big = std::string(1 << 20, 'a') + "\n";
  writeFile(dir / "big.txt", big);
  RunOptions full;  // writes past 64 KiB fail with EFBIG
  full.fileSizeLimit = 1 << 16;
  // A new output, and an existing one that the run empties: both removed.
  RunResult r = pelmora({"-LF", "big.txt", "new.txt"}, full);
  EXPECT_EQ(r.err, loaderMiss() + "new.txt\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir / "new.txt"));
  writeFile(dir / "old.txt", "old contents");
  r = pelmora({"-LF", "big.txt", "old.txt"}, full);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir / "old.txt"));
  // Through a symbolic link: the link is never removed.
  writeFile(dir / "target.txt", "");
  fs::create_symlink("target.txt", dir / "link.txt");
  r = pelmora({"-LF", "big.txt", "link.txt"}, full);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  // A read error after the output was created: the input is named, and the
  // output is gone.
  if (!std::string(KIT_FAULT_SHIM).empty()) {
    RunOptions failing;
    // The table takes the first five reads (16 KiB each), the input the
    // next: the ninth is the input's fourth block.
    failing.environment = kit::test::faultEnvironment(KIT_FAULT_SHIM, 9);
    r = pelmora({"-LF", "big.txt", "read.txt"}, failing);
    EXPECT_EQ(r.err, loaderMiss() + "big.txt\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir / "read.txt"));
  }
}

TEST_F(Pelmora, OutputThatIsTheInputsBlockDeviceIsRefused) {
  KIT_SKIP_ON_WINDOWS("block devices");
  // A loop device over a file of this test, and a second device node for it.
  // CR LF lines, which the conversion would shorten if it wrote over them.
  std::string disk;
  while (disk.size() < (1 << 16)) disk += "ab\r\n";
  writeFile(dir / "disk.img", disk);
  const RunResult attach =
      kit::test::run("/sbin/losetup", {"--find", "--show", (dir / "disk.img").string()}, {});
  if (attach.status != 0) GTEST_SKIP() << "no loop device here (losetup: " << attach.err << ")";
  const std::string device = attach.out.substr(0, attach.out.find('\n'));
  struct Detach {
    std::string device;
    ~Detach() { kit::test::run("/sbin/losetup", {"--detach", device}, {}); }
  } detach{device};
  const RunResult node = kit::test::run("/bin/sh",
                                        {"-c", "mknod \"$1\" b $(stat -c '0x%t 0x%T' \"$2\")", "sh",
                                         (dir / "other-node").string(), device},
                                        {});
  ASSERT_EQ(node.status, 0) << node.err;
  for (const std::string& output : {device, (dir / "other-node").string()}) {
    const RunResult r = pelmora({"-LF", device, output});
    EXPECT_EQ(r.err, loaderMiss() + output + "\n");
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_EQ(readFile(dir / "disk.img"), disk);
}

// docs/pelmora.md, "Choosing the mapping": one character overridden by a line
// appended to a copy of the table, the shell's way.
TEST_F(Pelmora, AppendedTableLineOverridesOneCharacter) {
  KIT_SKIP_ON_WINDOWS("the shell's printf");
  // FULLWIDTH TILDE (CP932's 81 60), then the same text with WAVE DASH.
  writeFile(dir / "wave.txt",
            "A\x81\x60"
            "B\x88\x9f\x81\x61\r\n");
  RunResult r = pelmora({"-LF", "wave.txt", "before.txt"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "before.txt"),
            "A\xef\xbd\x9e"
            "B\xe4\xba\x9c\xe2\x88\xa5\n");
  RunOptions here;
  here.cwd = dir.path();
  const RunResult append = kit::test::run(
      "/bin/sh", {"-c", "printf '\\201\\140,\\343\\200\\234\\r\\n' >> conversionTable.bin"}, here);
  ASSERT_EQ(append.status, 0) << append.err;
  r = pelmora({"-LF", "wave.txt", "after.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "after.txt"),
            "A\xe3\x80\x9c"
            "B\xe4\xba\x9c\xe2\x88\xa5\n");
}

TEST_F(Pelmora, FailedWriteIsReported) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  for (const std::string& in : {std::string("AB\n"), std::string(3 << 20, 'a')}) {
    writeFile(dir / "in.txt", in);
    const RunResult r = pelmora({"-LF", "in.txt", "/dev/full"});
    EXPECT_EQ(r.err, loaderMiss() + "/dev/full\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST_F(Pelmora, OutputThatIsTheInputIsRefused) {
  fs::create_directory(dir / "sub");
  std::vector<std::string> outputs = {"in.txt", "./in.txt", "sub/../in.txt",
                                      (dir / "in.txt").string()};
  // Links where the platform makes them.
  std::error_code ec;
  fs::create_symlink(dir / "in.txt", dir / "symlink.txt", ec);
  if (!ec) outputs.push_back("symlink.txt");
  fs::create_hard_link(dir / "in.txt", dir / "sub" / "hardlink.txt", ec);
  if (!ec) outputs.push_back("sub/hardlink.txt");
  if (!kit::test::onWindows) {
    EXPECT_EQ(outputs.size(), 6u);
  } else {
    // A drive's path written in the device namespace names a file.
    outputs.push_back("\\\\.\\" + (dir / "in.txt").string());
  }
  for (const std::string& out : outputs) {
    const RunResult r = pelmora({"-LF", "in.txt", out});
    EXPECT_EQ(r.err, loaderMiss() + out + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dir / "in.txt"), INPUT) << out;
  }
  // The default output name given as the input.
  writeFile(dir / "pelmora.txt", INPUT);
  const RunResult r = pelmora({"pelmora.txt"});
  EXPECT_EQ(r.err, loaderMiss() + "pelmora.txt\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readFile(dir / "pelmora.txt"), INPUT);
}

// Names beyond ASCII, in the code page that the program takes its arguments
// in: the output check sees the same files that the run opens, so the input
// is refused as the output under its own name too.
TEST_F(Pelmora, NamesBeyondAscii) {
  const std::string name = kit::test::nonAsciiName();
  if (name.empty()) GTEST_SKIP() << "the ANSI code page holds none of the names tried";
  // Made and read by the C library's own functions, which take the name's
  // bytes as the program does.
  const auto path = [&](const std::string& file) { return dir.path().string() + "/" + file; };
  const auto write = [&](const std::string& file, const std::string& bytes) {
    std::FILE* f = std::fopen(path(file).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    EXPECT_EQ(std::fclose(f), 0);
  };
  const auto read = [&](const std::string& file) {
    std::string bytes;
    std::FILE* f = std::fopen(path(file).c_str(), "rb");
    if (f == nullptr) return std::string("(none)");
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
      bytes.append(buffer, got);
    }
    std::fclose(f);
    return bytes;
  };
  const std::string in = name + ".txt";
  const std::string out = name + "-out.txt";
  write(in, INPUT);
  RunResult r = pelmora({"-LF", in, in});
  EXPECT_EQ(r.err, loaderMiss() + in + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read(in), INPUT);
  r = pelmora({"-LF", in, out});
  EXPECT_EQ(r.err, loaderMiss());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read(out), AS_LF);
  EXPECT_EQ(read(in), INPUT);
}

TEST_F(Pelmora, NamesLongerThan255Bytes) {
  KIT_SKIP_ON_WINDOWS("the ANSI file functions stop at MAX_PATH");
  fs::path deep = dir.path();
  std::string relative;
  for (int i = 0; i < 3; ++i) {
    const std::string part(100, static_cast<char>('a' + i));
    deep /= part;
    relative += part + "/";
  }
  fs::create_directories(deep);
  writeFile(deep / "in.txt", INPUT);
  const std::string in = relative + "in.txt";
  const std::string out = relative + "out-" + std::string(150, 'o') + ".txt";
  ASSERT_GT(in.size(), 255u);
  const RunResult r = pelmora({"-CRLF", in, out});
  EXPECT_EQ(r.err, loaderMiss());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / out), AS_CRLF);
}

// A mixed text several blocks long: kanji, kana, ASCII and CR LF, with lead
// bytes falling on block boundaries somewhere.
std::string mixedText(std::size_t size) {
  const std::string pieces[] = {"\x88\x9f", "\x82\xa0\x82\xa2", "\xb1\xb2", "ASCII text, ",
                                "\r\n",     "\x81\x40",         "1234567"};
  std::string text;
  for (std::size_t i = 0; text.size() < size; i = (i * 7 + 3) % 101) {
    text += pieces[i % 7];
  }
  return text;
}

// The conversion the program should make, by the plain path over the
// bundled table.
std::string expectedConversion(const std::string& in, const char* lineEnd) {
  pelmora::clearKana();
  EXPECT_TRUE(pelmora::allocateTable());
  const std::string table = readFile(PELMORA_TABLE);
  pelmora::TableReader reader;
  reader.feed(reinterpret_cast<const unsigned char*>(table.data()), table.size());
  reader.finish();
  std::vector<unsigned char> out(pelmora::outputRoom(in.size()));
  pelmora::ConversionState state;
  unsigned char* end = pelmora::convertReference(
      state, reinterpret_cast<const unsigned char*>(in.data()), in.size(), out.data(), lineEnd);
  pelmora::releaseTable();
  return std::string(reinterpret_cast<char*>(out.data()),
                     static_cast<std::size_t>(end - out.data()));
}

TEST_F(Pelmora, LongInputMatchesThePlainConversion) {
  const std::string in = mixedText((5 << 20) + 333);
  writeFile(dir / "long.txt", in);
  const struct {
    const char* choice;
    const char* lineEnd;
    std::string first;  // what comes before the text
  } rows[] = {
      {"-LF", "\n", ""}, {"-CRLF", "\r\n", ""}, {"-LFBOM", "\n", BOM}, {"-CRLFBOM", "\r\n", BOM}};
  for (const auto& row : rows) {
    const RunResult r = pelmora({row.choice, "long.txt", "long.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(readFile(dir / "long.out") == row.first + expectedConversion(in, row.lineEnd))
        << row.choice;
  }
}

// The report over inputs of several blocks (128 KiB each): what lies at a
// block's edge or past the first blocks is found where it is, at its line,
// after blocks that told nothing, with CR LF and LF line ends alike.
TEST_F(Pelmora, ReportAcrossBlocks) {
  constexpr std::size_t BLOCK = std::size_t{1} << 17;
  const auto linesBefore = [](const std::string& text, std::size_t offset) {
    return std::to_string(
        1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
  };
  // Mixed text up to the offset, then the bytes, then more text.
  const auto at = [](std::size_t offset, const std::string& bytes) {
    std::string text = mixedText(offset);
    text.resize(offset);
    // Where the cut falls inside a pair, its lead becomes a plain byte.
    std::size_t i = 0;
    while (i < offset) i += pelmora::isLead(static_cast<unsigned char>(text[i])) ? 2u : 1u;
    if (i > offset) text.back() = 'x';
    return text + bytes + mixedText(BLOCK / 2);
  };
  const struct {
    const char* name;
    std::size_t offset;
    std::string bytes;
    std::string told;  // what follows "line N (byte offset)"
  } cases[] = {
      {"a raw byte ends the first block", BLOCK - 1, "\x80", "80"},
      {"an unmapped pair ends the first block", BLOCK - 2, "\x85\x40", "85 40"},
      {"an unmapped pair across the edge", BLOCK - 1, "\x85\x40", "85 40"},
      {"a lead at the edge takes the next block's LF", BLOCK - 1, "\x81\n", "81 0A"},
      {"a katakana byte starts the second block: nothing to tell", BLOCK, "\xb1", ""},
      {"after three clean blocks", 3 * BLOCK + 77, "\xfd", "FD"},
  };
  for (const auto& c : cases) {
    const std::string in = at(c.offset, c.bytes);
    writeFile(dir / "edge.txt", in);
    for (const char* choice : {"-LF", "-CRLF"}) {
      const RunResult r = pelmora({choice, "edge.txt", "edge.out"});
      const std::string where =
          "line " + linesBefore(in, c.offset) + " (byte " + std::to_string(c.offset) + ")";
      EXPECT_EQ(r.err, loaderMiss() + (c.told.empty() ? ""
                                                      : "edge.txt: 1 character not converted, at " +
                                                            where + ": " + c.told + "\n"))
          << c.name << " " << choice;
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(readFile(dir / "edge.out") ==
                  expectedConversion(in, choice[1] == 'C' ? "\r\n" : "\n"))
          << c.name << " " << choice;
    }
  }
  // A CR at the end of a block: the next block's first byte decides.
  for (const char next : {'\n', 'x'}) {
    const std::string in = at(BLOCK - 1, std::string("\r") + next);
    writeFile(dir / "edge.txt", in);
    const RunResult r = pelmora({"-LF", "edge.txt", "edge.out"});
    EXPECT_EQ(r.err, loaderMiss() + (next == '\n' ? ""
                                                  : "edge.txt: 1 CR without an LF dropped (its "
                                                    "lines joined), at line " +
                                                        linesBefore(in, BLOCK - 1) + " (byte " +
                                                        std::to_string(BLOCK - 1) + ")\n"));
    EXPECT_EQ(r.status, 0);
  }
  // NUL bytes padding the end over several blocks, and a NUL at a block's
  // end that text follows in the next.
  std::string padded = mixedText(1000);
  padded.resize(1000);
  const std::string converted = expectedConversion(padded, "\n");
  padded += std::string(3 * BLOCK, '\0');
  writeFile(dir / "edge.txt", padded);
  RunResult r = pelmora({"-LF", "edge.txt", "edge.out"});
  EXPECT_EQ(r.err, loaderMiss());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(readFile(dir / "edge.out") == converted);
  padded.back() = 'x';
  writeFile(dir / "edge.txt", padded);
  r = pelmora({"-LF", "edge.txt", "edge.out"});
  EXPECT_EQ(r.err, loaderMiss() +
                       "edge.txt: not a text file (a NUL byte at byte 1000, with more than NUL "
                       "bytes after it); not converted\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir / "edge.out"));
  // UTF-8 over several blocks: refused at the end, the output removed.
  std::string utf8;
  while (utf8.size() < 3 * BLOCK) utf8 += "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e text\r\n";
  writeFile(dir / "edge.txt", utf8);
  r = pelmora({"-LF", "edge.txt", "edge.out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("edge.txt: already UTF-8 (valid UTF-8 throughout, "), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "edge.out"));
}

TEST_F(Pelmora, ByteOrderMarkBelongsToTheOutput) {
  // An empty input gives the mark alone.
  writeFile(dir / "empty.txt", "");
  RunResult r = pelmora({"-CRLFBOM", "empty.txt", "out.txt"});
  EXPECT_EQ(r.err, loaderMiss());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "out.txt"), BOM);
  // The output that is the input is refused before the mark is written.
  r = pelmora({"-LFBOM", "in.txt", "in.txt"});
  EXPECT_EQ(r.err, loaderMiss() + "in.txt\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readFile(dir / "in.txt"), INPUT);
  if (std::string(KIT_FAULT_SHIM).empty()) return;
  // A failed write of the mark, or of the text after it, is a failed write:
  // the output's name, status 1, no output left.
  for (const char* fault : {"KIT_FAULT=write:1", "KIT_FAULT=write:2"}) {
    RunOptions failing;
    failing.environment = kit::test::faultEnvironment(KIT_FAULT_SHIM, {fault});
    r = pelmora({"-CRLFBOM", "in.txt", "out.txt"}, failing);
    EXPECT_EQ(r.err, loaderMiss() + "out.txt\n") << fault;
    EXPECT_EQ(r.status, 1) << fault;
    EXPECT_FALSE(fs::exists(dir / "out.txt")) << fault;
  }
}

TEST_F(Pelmora, InputsAroundTheFastTablesThreshold) {
  // The shipped program converts an input below the threshold by the plain
  // path and one from it on by its kernel over the fast tables (a program
  // with a fixed kernel uses its kernel for every input): the same bytes
  // either way, whatever falls at the edge.
  const std::size_t threshold = pelmora::fastTablesThreshold();
  for (const std::size_t size : {threshold - 1, threshold, threshold + 1}) {
    std::string in = mixedText(size);
    in.resize(size);
    writeFile(dir / "edge.txt", in);
    const RunResult r = pelmora({"-CRLF", "edge.txt", "edge.out"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(readFile(dir / "edge.out") == expectedConversion(in, "\r\n")) << size;
  }
}

TEST_F(Pelmora, InputFromAPipe) {
  KIT_SKIP_ON_WINDOWS("no /dev/stdin");
  const std::string in = mixedText((1 << 20) + 77);
  RunOptions options;
  options.stdinData = in;
  const RunResult r = pelmora({"-CRLF", "/dev/stdin", "piped.txt"}, options);
  EXPECT_EQ(r.err, loaderMiss());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(readFile(dir / "piped.txt") == expectedConversion(in, "\r\n"));
}

TEST_F(Pelmora, TableThatCannotBeReadWholeIsNoTable) {
  if (std::string(KIT_FAULT_SHIM).empty()) GTEST_SKIP() << "no read-failure shim here";
  if (fixedTableInstalled()) {
    GTEST_SKIP() << "a table is installed at " << PELMORA_FIXED_TABLE;
  }
  // The current directory's table: its second read of 16 KiB gets half a
  // block and fails, or its very first read fails. No conversion with part
  // of a mapping: the load fails as a missing table does, and a read error
  // is told as one, the first read's too.
  for (const char* fault : {"KIT_FAIL_READ=2", "KIT_FAULT=read:1"}) {
    writeFile(dir / "out.txt", "old");
    RunOptions failing;
    failing.environment = kit::test::faultEnvironment(KIT_FAULT_SHIM, {fault});
    const RunResult r = pelmora({"-LF", "in.txt", "out.txt"}, failing);
    EXPECT_EQ(r.err, TABLE_MISS + "fgets(conversion_table)\n") << fault;
    EXPECT_EQ(r.status, 1) << fault;
    EXPECT_EQ(readFile(dir / "out.txt"), "old") << fault;
  }
}

TEST_F(Pelmora, WriteErrorEndsTheRunWhileTheInputPauses) {
  KIT_SKIP_ON_WINDOWS("a file-size limit");
  // Several blocks, then the writer pauses: a thread may be held in a read
  // when the other's write fails. The run must end all the same, at once;
  // were it to wait for that read, it would wait for the gate, which opens
  // only after the run has ended.
  const std::string big = mixedText(3 << 20);
  kit::test::Gate gate;
  kit::test::NamedPipe in(dir.path(), "in.pipe");
  in.feed(kit::test::pausingSource(big, gate));
  RunOptions full;  // writes past 64 KiB fail with EFBIG
  full.fileSizeLimit = 1 << 16;
  const RunResult r = pelmora({"-LF", in.name(), "out.txt"}, full);
  gate.open();
  in.finish();
  EXPECT_EQ(r.err, loaderMiss() + "out.txt\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST_F(Pelmora, FifoThatIsInputAndOutputIsRefused) {
  KIT_SKIP_ON_WINDOWS("FIFOs");
  kit::test::NamedPipe both(dir.path(), "both.fifo");
  const std::string text = "A\r\nB\n";
  both.feed([&text, done = false](char* buffer, std::size_t room) mutable -> std::size_t {
    if (done) return 0;
    done = true;
    return text.copy(buffer, room);
  });
  const RunResult r = pelmora({"-LF", both.name(), both.name()});
  both.finish();
  EXPECT_EQ(r.err, loaderMiss() + both.name() + "\n");
  EXPECT_EQ(r.status, 1);
}

// Waits until the condition holds, or the program has ended (false).
bool waitFor(kit::test::Started& program, const std::function<bool()>& condition) {
  while (!condition()) {
    if (program.ended()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Whether the file has grown past 64 KiB: a run in the middle of its output.
bool grown(const fs::path& file) {
  std::error_code ec;
  return fs::file_size(file, ec) > (1u << 16) && !ec;
}

// pelmora converting from a FIFO whose writer pauses after 3 MiB, started
// and watched until its output has grown: a run held in the middle of its
// output until the gate opens (at the latest when this ends).
struct HeldRun {
  HeldRun(const fs::path& dir, RunOptions options, const std::string& pipe) : in(dir, pipe) {
    in.feed(kit::test::pausingSource(input, gate));
    options.cwd = dir;
    program = std::make_unique<kit::test::Started>(
        KIT_PROGRAM, std::vector<std::string>{"-LF", in.name(), "out.txt"}, options);
    held = waitFor(*program, [&] { return grown(dir / "out.txt"); });
  }
  ~HeldRun() {
    gate.open();
    program.reset();  // waits for it
    in.finish();
  }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  const std::string input = mixedText(3 << 20);
  kit::test::Gate gate;
  kit::test::NamedPipe in;
  std::unique_ptr<kit::test::Started> program;
  bool held = false;
};

#ifndef _WIN32
// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, and SIGXFSZ (a failed write): those a user, a terminal or a
// watchdog sends (SIGABRT from timeout -s ABRT), those a fault raises when
// sent by kill, and the real-time ones.
std::vector<int> endingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE,
                              SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS};
#ifndef KIT_EMULATOR
  // qemu's user mode takes these, sent by kill, for faults of its own.
  for (const int fault : {SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV}) signals.push_back(fault);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGIO
  signals.push_back(SIGIO);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef KIT_EMULATOR
  // Each run costs seconds under an emulator: the first and the last.
  signals.push_back(SIGRTMIN);
  signals.push_back(kit::test::highestRealTimeSignal());
#else
  for (int signal = SIGRTMIN; signal <= kit::test::highestRealTimeSignal(); ++signal) {
    signals.push_back(signal);
  }
#endif
  return signals;
}

TEST_F(Pelmora, InterruptedRunLeavesNoOutput) {
  // The run is held in the middle of its output, an existing file that it
  // emptied; then a signal.
  kit::test::withoutCoreFiles();
  for (const int signal : endingSignals()) {
    writeFile(dir / "out.txt", "old");
    HeldRun run(dir.path(), {}, "in.pipe." + std::to_string(signal));
    ASSERT_TRUE(run.held) << signal;
    run.program->interrupt(signal);
    const RunResult r = run.program->wait();
    EXPECT_EQ(r.status, 128 + signal);
    EXPECT_FALSE(fs::exists(dir / "out.txt")) << "signal " << signal;
  }
}

TEST_F(Pelmora, InterruptionDuringAStalledWriteWaitsWithoutSpinning) {
  if (std::string(KIT_FAULT_SHIM).empty()) GTEST_SKIP() << "no fault shim here";
  // The first write to the output takes 3 s and then only 64 KiB, as on a
  // file system that answers late. A signal meanwhile: the handler waits for
  // that write asleep (not spinning on a processor), no write begins after
  // it, and the output is removed once the write has returned.
  writeFile(dir / "in.sj", mixedText(1 << 20));
  const fs::path log = dir / "writes.log";
  RunOptions options;
  options.cwd = dir.path();
  options.environment = kit::test::faultEnvironment(
      KIT_FAULT_SHIM, {"KIT_SLOW_WRITE=1:3000", "KIT_FAULT_LOG=" + log.string()});
  kit::test::Started program(KIT_PROGRAM, {"-LF", "in.sj", "out.txt"}, options);
  ASSERT_TRUE(waitFor(program, [&] { return fs::exists(dir / "out.txt"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // into the write
  program.interrupt(SIGTERM);
  const RunResult r = program.wait();
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
#ifdef KIT_EMULATOR
  const double busy = 2.0;  // an emulated start and conversion cost more
#else
  const double busy = 1.0;
#endif
  EXPECT_LT(r.cpuSeconds, busy) << "the wait of 2.5 s took the processor";
  std::error_code ec;
  EXPECT_EQ(fs::exists(log, ec) ? readFile(log) : "", "") << "writes after the interruption";
}

TEST_F(Pelmora, InterruptionRemovesOnlyTheFileItOpened) {
  // While the run is held, another file is renamed onto the output's name:
  // the interruption empties and unlinks what the run opened, never the
  // file that the name now means.
  writeFile(dir / "other.txt", "another file");
  HeldRun run(dir.path(), {}, "in.pipe");
  ASSERT_TRUE(run.held);
  fs::rename(dir / "other.txt", dir / "out.txt");
  run.program->interrupt(SIGINT);
  const RunResult r = run.program->wait();
  EXPECT_EQ(r.status, 128 + SIGINT);
  EXPECT_EQ(readFile(dir / "out.txt"), "another file");
}

TEST_F(Pelmora, InterruptionEmptiesEveryLinkOfTheOutput) {
  // The output has a second name: the run's half output is gone from it too.
  writeFile(dir / "out.txt", "old");
  fs::create_hard_link(dir / "out.txt", dir / "second.txt");
  HeldRun run(dir.path(), {}, "in.pipe");
  ASSERT_TRUE(run.held);
  run.program->interrupt(SIGTERM);
  const RunResult r = run.program->wait();
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
  EXPECT_EQ(readFile(dir / "second.txt"), "");
}

TEST_F(Pelmora, InterruptionInTheFolderFormKeepsTheFilesConverted) {
  // The second input pauses in the middle: a signal abandons its output and
  // keeps the first one's, finished before it.
  fs::create_directory(dir / "utf8");
  const std::string input = mixedText(3 << 20);
  kit::test::Gate gate;
  kit::test::NamedPipe in(dir.path(), "second.pipe");
  in.feed(kit::test::pausingSource(input, gate));
  RunOptions options;
  options.cwd = dir.path();
  kit::test::Started program(KIT_PROGRAM, {"-LF", "in.txt", in.name(), "utf8"}, options);
  const fs::path second = dir / "utf8" / fs::path(in.name()).filename();
  ASSERT_TRUE(waitFor(program, [&] { return grown(second); }));
  program.interrupt(SIGTERM);
  const RunResult r = program.wait();
  gate.open();
  in.finish();
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(filesIn(dir / "utf8"), (std::map<std::string, std::string>{{"in.txt", AS_LF}}));
}

TEST_F(Pelmora, RunWaitingToOpenAFifoOutputCanBeEnded) {
  // A FIFO without a reader: the open waits, and a signal ends the wait and
  // the run, as it ends any wait.
  ASSERT_EQ(mkfifo((dir / "out.fifo").c_str(), 0600), 0);
  RunOptions options;
  options.cwd = dir.path();
  options.timeout = 30;
  kit::test::Started program(KIT_PROGRAM, {"-LF", "in.txt", "out.fifo"}, options);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // to the open, most likely
  program.interrupt(SIGTERM);
  const RunResult r = program.wait();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 128 + SIGTERM);
}

TEST_F(Pelmora, SignalBeforeTheOutputIsOpenedLeavesItAlone) {
  // The input gives nothing: the run waits for its first block, before the
  // output is opened.
  writeFile(dir / "out.txt", "old");
  kit::test::Gate gate;
  kit::test::NamedPipe in(dir.path(), "in.pipe");
  in.feed(kit::test::pausingSource("", gate));
  RunOptions options;
  options.cwd = dir.path();
  kit::test::Started program(KIT_PROGRAM, {"-LF", in.name(), "out.txt"}, options);
  ASSERT_TRUE(waitFor(program, [&] { return gate.reached(); }));  // the program opened its end
  program.interrupt(SIGTERM);
  const RunResult r = program.wait();
  gate.open();
  in.finish();
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(readFile(dir / "out.txt"), "old");
}

TEST_F(Pelmora, SignalIgnoredFromTheStartStaysIgnored) {
  // As under nohup: SIGHUP and SIGTERM are ignored when pelmora starts, and
  // the run goes on to its end.
  RunOptions options;
  options.ignoredSignals = {SIGHUP, SIGTERM};
  HeldRun run(dir.path(), options, "in.pipe");
  ASSERT_TRUE(run.held);
  run.program->interrupt(SIGHUP);
  run.program->interrupt(SIGTERM);
  run.gate.open();
  const RunResult r = run.program->wait();
  EXPECT_EQ(r.err, loaderMiss());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(readFile(dir / "out.txt") == expectedConversion(run.input, "\n"));
}
#else
// The test's own shield against the Ctrl-C it sends to the whole console.
BOOL WINAPI shield(DWORD event) { return event == CTRL_C_EVENT ? TRUE : FALSE; }

struct ConsoleEvent {
  const char* name;
  int signal;  // SIGINT: Ctrl-C to the console; else Ctrl-Break to the group
  bool newGroup;
};

TEST_F(Pelmora, ConsoleEventsLeaveNoOutput) {
  std::string undelivered;
  for (const ConsoleEvent& event :
       {ConsoleEvent{"Ctrl-Break", 0, true}, ConsoleEvent{"Ctrl-C", SIGINT, false}}) {
    SetConsoleCtrlHandler(shield, TRUE);
    RunOptions options;
    options.newProcessGroup = event.newGroup;
    HeldRun run(dir.path(), options, std::string("in.pipe.") + event.name);
    ASSERT_TRUE(run.held) << event.name;
    kit::test::Started& program = *run.program;
    const bool sent = program.interrupt(event.signal);
    // Where the event reaches no one (wine without a console), the run goes
    // on once the input does.
    bool delivered = false;
    for (int i = 0; sent && i < 2000 && !(delivered = program.ended()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.gate.open();
    const RunResult r = program.wait();
    SetConsoleCtrlHandler(shield, FALSE);
    if (!delivered) {
      undelivered += std::string(" ") + event.name +
                     (sent ? " (sent, not received)" : " (GenerateConsoleCtrlEvent refused)");
      continue;
    }
    EXPECT_EQ(static_cast<unsigned>(r.status), 0xC000013Au) << event.name;  // STATUS_CONTROL_C_EXIT
    EXPECT_FALSE(fs::exists(dir / "out.txt")) << event.name;
  }
  if (!undelivered.empty()) GTEST_SKIP() << "not deliverable to the program here:" << undelivered;
}
#endif

TEST_F(Pelmora, SecondRunIntoAnOutputUnderWayIsRefused) {
  // Another run into the same file while the first is held in the middle of
  // its output would empty it under the first one's feet, and the first
  // one's clean-up could remove the second's finished file: the second is
  // refused and touches nothing; the first finishes as it would have.
  writeFile(dir / "other.sj", "other\n");
  HeldRun run(dir.path(), {}, "in.pipe");
  ASSERT_TRUE(run.held);
  const std::uintmax_t before = fs::file_size(dir / "out.txt");
  for (const char* form : {"-LF", "-CRLF"}) {
    const RunResult second = pelmora({form, "other.sj", "out.txt"});
    EXPECT_EQ(second.err, loaderMiss() + "out.txt\n") << form;
    EXPECT_EQ(second.status, 1) << form;
    EXPECT_GE(fs::file_size(dir / "out.txt"), before) << form;
  }
  run.gate.open();
  const RunResult first = run.program->wait();
  EXPECT_EQ(kit::test::fromTextLines(first.err), loaderMiss());
  EXPECT_EQ(first.status, 0);
  EXPECT_TRUE(readFile(dir / "out.txt") == expectedConversion(run.input, "\n"));
  // The first run's lock went with it.
  const RunResult third = pelmora({"-LF", "other.sj", "out.txt"});
  EXPECT_EQ(third.status, 0);
  EXPECT_EQ(readFile(dir / "out.txt"), "other\n");
}

#ifdef _WIN32
TEST_F(Pelmora, OutputThatAnotherProgramHoldsOpenConverts) {
  // An editor or a log viewer holds the output open for reading and
  // writing, sharing both but not its deletion: the run converts into it,
  // and a failed run leaves it empty (its name cannot go while it is held).
  writeFile(dir / "in.sj", "A\r\nB\n");
  writeFile(dir / "text.sj", std::string("A\0B\n", 4));  // refused after the open
  writeFile(dir / "out.txt", "old contents");
  const HANDLE viewer =
      CreateFileA((dir / "out.txt").string().c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  RunResult r = pelmora({"-LF", "in.sj", "out.txt"});
  EXPECT_EQ(r.err, loaderMiss());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "out.txt"), "A\nB\n");
  r = pelmora({"-LF", "text.sj", "out.txt"});
  EXPECT_EQ(r.status, 1);
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(dir / "out.txt") || fs::file_size(dir / "out.txt", ec) == 0);
  CloseHandle(viewer);
}

TEST_F(Pelmora, CtrlCEndsARunWhoseOutputPipeStoppedReading) {
  // The reader of the output pipe stops after its first block: the run's
  // write never returns. Ctrl-C ends the run whatever namespace names the
  // pipe, as what is open says it is no file to clean up.
  writeFile(dir / "in.sj", mixedText(3 << 20));
  for (const char* spelling : {"\\\\.\\", "\\\\?\\", "//?/"}) {
    kit::test::NamedPipe out(dir.path(), std::string("stall.") + (spelling[2] == '.' ? "d" : "q") +
                                             (spelling[0] == '/' ? "s" : "b"));
    kit::test::Gate gate;
    out.drain([&gate](const char*, std::size_t) { gate.wait(); });
    std::string name = out.name();  // \\.\pipe\...
    name.replace(0, 4, spelling);
    if (spelling[0] == '/') std::replace(name.begin(), name.end(), '\\', '/');
    SetConsoleCtrlHandler(shield, TRUE);
    RunOptions options;
    options.cwd = dir.path();
    kit::test::Started program(KIT_PROGRAM, {"-LF", "in.sj", name}, options);
    const bool stalled = waitFor(program, [&] { return gate.reached(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the write that waits
    const bool sent = stalled && program.interrupt(SIGINT);
    bool ended = false;
    for (int i = 0; sent && i < 2000 && !(ended = program.ended()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    gate.open();  // a run that did not end ends now, its output read
    const RunResult r = program.wait();
    out.finish();
    SetConsoleCtrlHandler(shield, FALSE);
    EXPECT_TRUE(stalled) << name << ": " << r.err;
    // The device namespace's spelling, which always ended the run, comes
    // first: where Ctrl-C does not end that one, it reaches no one.
    if (!sent || (!ended && spelling[2] == '.')) {
      GTEST_SKIP() << "Ctrl-C not deliverable here (" << (sent ? "sent" : "refused") << ")";
    }
    EXPECT_TRUE(ended) << name;
    EXPECT_EQ(static_cast<unsigned>(r.status), 0xC000013Au) << name;  // STATUS_CONTROL_C_EXIT
  }
}
#endif

// A repeated line through named pipes both ways, so that no disk holds the
// input or the output.
struct Streamed {
  std::uint64_t bytes = 0;
  std::uint64_t firstMismatch = UINT64_MAX;
};

Streamed convertThroughPipes(const fs::path& dir, const std::string& line, std::uint64_t lines,
                             const std::string& converted) {
  kit::test::NamedPipe in(dir, "in.pipe");
  kit::test::NamedPipe out(dir, "out.pipe");
  std::string block;
  while (block.size() + line.size() <= (std::size_t{1} << 16)) block += line;
  std::uint64_t linesLeft = lines;
  in.feed([&](char* buffer, std::size_t room) {
    std::size_t size = 0;
    for (; linesLeft > 0 && size + line.size() <= std::min(room, block.size()); --linesLeft) {
      size += line.size();
    }
    std::memcpy(buffer, block.data(), size);
    return size;
  });
  // The output, compared as it comes with the converted line repeated.
  std::string expected;
  while (expected.size() < (std::size_t{1} << 16) + converted.size()) expected += converted;
  Streamed seen;
  std::size_t phase = 0;  // where in the converted line the next byte falls
  out.drain([&](const char* data, std::size_t size) {
    while (size > 0) {
      const std::size_t piece = std::min(size, expected.size() - converted.size());
      if (seen.firstMismatch == UINT64_MAX &&
          std::memcmp(data, expected.data() + phase, piece) != 0) {
        seen.firstMismatch = seen.bytes;
      }
      seen.bytes += piece;
      phase = (phase + piece) % converted.size();
      data += piece;
      size -= piece;
    }
  });
  const RunResult r = kit::test::runIn(dir, KIT_PROGRAM, {"-LF", in.name(), out.name()});
  in.finish();
  out.finish();
  EXPECT_EQ(r.err, loaderMiss());
  EXPECT_EQ(r.status, 0);
  return seen;
}

TEST_F(Pelmora, InputOf64MiBThroughPipes) {
  // Many pieces, both threads, through FIFOs: on every processor, under an
  // emulator too.
  const std::string line = "\x88\x9f\x82\xa0 abcdefghijklmnopqrstuvwxyz \xb1\xb2 0123456789\r\n";
  const std::string converted =
      "\xe4\xba\x9c\xe3\x81\x82 abcdefghijklmnopqrstuvwxyz \xef\xbd\xb1\xef\xbd\xb2 0123456789\n";
  const std::uint64_t lines = (std::uint64_t{64} << 20) / line.size() + 1;
  const Streamed seen = convertThroughPipes(dir.path(), line, lines, converted);
  EXPECT_EQ(seen.bytes, lines * converted.size());
  EXPECT_EQ(seen.firstMismatch, UINT64_MAX)
      << "the output differs from byte " << seen.firstMismatch;
}

// The shipped program's suite streams 4 GiB; a fixed kernel's does not
// register the case at all.
#ifndef KIT_KERNEL
TEST_F(Pelmora, InputPast4GiBThroughPipes) {
#ifdef KIT_EMULATOR
  GTEST_SKIP() << "4 GiB through an emulated processor would take hours; 64 MiB run above";
#endif
  // 4 GiB + 63 bytes: past every 32-bit size, signed or not. No disk is
  // needed: input and output go through named pipes.
  const std::string line =
      "\x88\x9f"
      "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!\r\n";
  const std::string converted =
      "\xe4\xba\x9c"
      "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!\n";
  ASSERT_EQ(line.size(), 67u);
  const std::uint64_t lines = ((std::uint64_t{4} << 30) / line.size()) + 1;
  ASSERT_GT(lines * line.size(), std::uint64_t{4} << 30);
  const Streamed seen = convertThroughPipes(dir.path(), line, lines, converted);
  EXPECT_EQ(seen.bytes, lines * converted.size());
  EXPECT_EQ(seen.firstMismatch, UINT64_MAX)
      << "the output differs from byte " << seen.firstMismatch;
}
#endif

#ifdef _WIN32
// pelmora expands the patterns of its command line itself, as the C run-time
// would: unquoted, in name order. A pattern that matched several names
// would hand them roles the user never gave them (the first a line-end
// choice, the last an output to replace), and is refused unless it gives
// the folder form its inputs; so is a pattern in the output's place that
// matched a file. The test's runner passes "*.sjis" unquoted.
TEST_F(Pelmora, PatternsOnTheCommandLine) {
  writeFile(dir / "a.sjis", "first\r\n");
  writeFile(dir / "b.sjis", "second\r\n");
  writeFile(dir / "one.sj1", "only\r\n");
  writeFile(dir / "target.txt", "keep");
  fs::create_directory(dir / "utf8");
  const std::map<std::string, std::string> before = files();
  const struct {
    std::vector<std::string> args;
    std::string err;  // after the loader's miss, for a conversion
    int status;
    std::map<std::string, std::string> made = {};  // besides the files before
  } cases[] = {
      {{"*.sjis"},
       "*.sjis: the pattern matches 2 files; nothing converted (to convert each into a folder: "
       "pelmora -LF *.sjis FOLDER)\n",
       1},
      {{"-CRLF", "*.sjis"},
       "*.sjis: the pattern matches 2 files; nothing converted (to convert each into a folder: "
       "pelmora -CRLF *.sjis FOLDER)\n",
       1},
      {{"-LF", "in.txt", "tar*.txt"},
       "tar*.txt: a pattern in the output's place, matching target.txt; nothing converted\n",
       1},
      // One name, or none (the pattern stays as written): as before.
      {{"-LF", "*.sj1", "out.txt"}, "", 0, {{"out.txt", "only\n"}}},
      {{"-LF", "none*.sj"}, "none*.sj\n", 1},
      // A quoted pattern is a name.
      {{"-LF", "a *.sjis"}, "a *.sjis\n", 1},
  };
  for (const auto& c : cases) {
    const RunResult r = pelmora(c.args);
    const bool refused = c.err.find("nothing converted") != std::string::npos;
    EXPECT_EQ(r.err, (refused ? "" : loaderMiss()) + c.err) << c.args.back();
    EXPECT_EQ(r.status, c.status) << c.args.back();
    std::map<std::string, std::string> expected = before;
    expected.insert(c.made.begin(), c.made.end());
    EXPECT_EQ(files(), expected) << c.args.back();
    for (const auto& [name, content] : c.made) fs::remove(dir / name);
  }
  // The folder form takes them all.
  const RunResult r = pelmora({"-CRLF", "*.sjis", "*.sj1", "utf8"});
  EXPECT_EQ(r.err, loaderMiss());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readFile(dir / "utf8" / "a.sjis"), "first\r\n");
  EXPECT_EQ(readFile(dir / "utf8" / "b.sjis"), "second\r\n");
  EXPECT_EQ(readFile(dir / "utf8" / "one.sj1"), "only\r\n");
  EXPECT_EQ(files(), before);
}
#endif

}  // namespace
