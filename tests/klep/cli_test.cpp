// klep as a user runs it, each case in a directory built for it: the
// standard error stream, the (empty) standard output, the exit status and
// the bytes of remove_e.txt.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cases.hpp"
#include "files.hpp"
#include "process.hpp"

namespace {

namespace fs = std::filesystem;
using kit::test::readFile;
using kit::test::RunResult;
using kit::test::writeFile;

const std::string VERSION = "klep Version 1.073\n\nklep -V\nklep -x64\nklep  \nklep klep.txt\n";

class Klep : public ::testing::Test {
 protected:
  RunResult klep(const std::vector<std::string>& args) {
    return kit::test::runIn(dir.path(), KIT_PROGRAM, args);
  }
  void file(const std::string& name, std::size_t size = 0) {
    writeFile(dir / name, std::string(size, 'x'));
  }
  std::string list() { return readFile(dir / "remove_e.txt"); }
  // The list's lines, sorted: for searches whose order is the platform's.
  std::vector<std::string> sortedLines() {
    const std::string text = list();
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  void expectSuccess(const RunResult& r) {
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
  }
  kit::test::TempDir dir;
};

using Lines = std::vector<std::string>;

TEST_F(Klep, VersionLeavesTheListAlone) {
  writeFile(dir / "remove_e.txt", "keep");
  const RunResult r = klep({"-V"});
  EXPECT_EQ(r.err, VERSION);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(list(), "keep");
}

TEST_F(Klep, BuiltinPatternsInTheirOrder) {
  // One match per pattern, created in reverse, plus near misses.
  const Lines matches = {"CCC1.txt", "DIR_a.bat", "LS_x.bat", "FNL.txt",  "w.tmp",
                         "err9.txt", "pic.txt",   "tru.txt",  "see.txt",  "tab.csv",
                         "tab.txt",  "unq.txt",   "und.bin",  "who1.csv", "who1.txt"};
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) file(*it, 100);
  for (const char* miss : {"CC1.txt", "DIR.txt", "LS.bat", "x.tmpl", "terr.txt", "und.txt"}) {
    file(miss);
  }
  std::string expected;
  // x.tmpl is not listed on Windows either, where the system's search
  // matches "*.tmp" with its short name X~1.TMP.
  for (const auto& name : matches) expected += name + "\r\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"-V", "extra"}, {"-x10", "extra"}, {"a", "b", "c"}}) {
    fs::remove(dir / "remove_e.txt");
    const RunResult r = klep(args);
    expectSuccess(r);
    EXPECT_EQ(list(), expected) << args.size() << " arguments";
  }
}

TEST_F(Klep, LettersMatchWithoutRegardToCase) {
  file("ccc_lower.TXT");
  file("Who.CSV");
  expectSuccess(klep({}));
  EXPECT_EQ(list(), "ccc_lower.TXT\r\nWho.CSV\r\n");
}

struct FilterCase {
  const char* arg;
  Lines listed;
};

TEST_F(Klep, SizeFilterBoundary) {
  file("err0.txt", 0);
  file("err9.txt", 9);
  file("err10.txt", 10);
  file("err63.txt", 63);
  file("err64.txt", 64);
  file("err1000.txt", 1000);
  const FilterCase cases[] = {
      {"-x", {"err0.txt", "err10.txt", "err63.txt", "err9.txt"}},
      {"-x64", {"err0.txt", "err10.txt", "err63.txt", "err9.txt"}},
      {"-x0", {"err0.txt", "err10.txt", "err63.txt", "err9.txt"}},
      {"-x-5", {"err0.txt", "err10.txt", "err63.txt", "err9.txt"}},
      {"-xabc", {"err0.txt", "err10.txt", "err63.txt", "err9.txt"}},
      {"-x10", {"err0.txt", "err9.txt"}},
      {"-x 10kb", {"err0.txt", "err9.txt"}},
      {"-x1", {"err0.txt"}},
      {"-x65", {"err0.txt", "err10.txt", "err63.txt", "err64.txt", "err9.txt"}},
      {"-x99999999999",
       {"err0.txt", "err10.txt", "err1000.txt", "err63.txt", "err64.txt", "err9.txt"}},
  };
  for (const FilterCase& c : cases) {
    expectSuccess(klep({c.arg}));
    EXPECT_EQ(sortedLines(), c.listed) << c.arg;
  }
  // "-x" and a number as two arguments, as most programs take a value.
  const Lines all = {"err0.txt", "err10.txt", "err1000.txt", "err63.txt", "err64.txt", "err9.txt"};
  const std::pair<std::vector<std::string>, Lines> spaced[] = {
      {{"-x", "10"}, {"err0.txt", "err9.txt"}},
      {{"-x", "+65"}, {"err0.txt", "err10.txt", "err63.txt", "err64.txt", "err9.txt"}},
      {{"-x", "-5"}, {"err0.txt", "err10.txt", "err63.txt", "err9.txt"}},
      // anything but a number: two arguments, no filter, as before
      {{"-x", "10kb"}, all},
      {{"-x", "abc"}, all},
      {{"-x10", "10"}, all},
  };
  for (const auto& [args, listed] : spaced) {
    expectSuccess(klep(args));
    EXPECT_EQ(sortedLines(), listed) << args[0] << " " << args[1];
  }
}

TEST_F(Klep, SizeFilterSpecialEntries) {
  fs::create_directory(dir / "tab_dir.csv");  // a directory counts as 0
  // 4 GiB + 10 and 8 GiB + 5 bytes, sparse: their low 32 bits say 10 and 5,
  // but a file is below the limit only if its whole size is.
  for (const auto& [name, size] : {std::pair{"und_big.bin", (std::uintmax_t{4} << 30) + 10},
                                   std::pair{"und_bigger.bin", (std::uintmax_t{8} << 30) + 5}}) {
    file(name);
    fs::resize_file(dir / name, size);
  }
  file("und_small.bin", 5);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-x"}, {"-x", "99999999999"}}) {  // the largest: 2 GiB - 1
    expectSuccess(klep(args));
    EXPECT_EQ(sortedLines(), Lines({"tab_dir.csv", "und_small.bin"})) << args.size();
  }
}

TEST_F(Klep, SizeFilterBrokenLinkCountsZero) {
  KIT_SKIP_ON_WINDOWS("symbolic links");
  fs::create_symlink(dir / "nowhere", dir / "err_broken.txt");  // no size: 0
  expectSuccess(klep({"-x"}));
  EXPECT_EQ(list(), "err_broken.txt\r\n");
}

TEST_F(Klep, NothingListedLeavesAnEmptyList) {
  file("other.txt");
  writeFile(dir / "remove_e.txt", "old contents\r\n");
  expectSuccess(klep({}));
  EXPECT_EQ(list(), "");
}

struct PatternFileCase {
  const char* name;
  std::string patterns;
  Lines listed;  // sorted
};

void PrintTo(const PatternFileCase& c, std::ostream* os) { *os << c.name; }

const std::vector<PatternFileCase>& patternFileCases() {
  static const std::vector<PatternFileCase> cases = {
      {"CrLfLines", "*.log\r\nsub/*.dat\r\n", {"a.log", "b.dat"}},
      {"LfLines", "*.log\nsub/*.dat\n", {"a.log", "b.dat"}},
      {"EmptyFile", "", {}},
      {"FirstLineEmpty", "\n*.log\n", {}},
      {"SecondLineEmpty", "*.log\n\nsub/*.dat\n", {"a.log"}},
      // The same on Windows, whose own search drops a pattern's trailing
      // blanks and lets "?" match nothing before a dot.
      {"TrailingSpaceIsPartOfThePattern", "*.log \n", {}},
      {"QuestionMark", "?.log\n??.log\n", {"a.log"}},
      {"DirectoryLikeAFile", "su?\n", {"sub"}},
      {"NameMatchingTwoPatterns", "a*\n*.log\n", {"a.log", "a.log"}},
      {"MissingDirectory", "nosuch/*\n*.log\n", {"a.log"}},
      {"ListMatchesItself", "remove_e.*\n", {"remove_e.txt"}},
      {"CtrlZEndsTheFile", "*.log\n\x1asub/*.dat\n", {"a.log"}},
  };
  return cases;
}

class PatternFile : public Klep, public ::testing::WithParamInterface<PatternFileCase> {};

TEST_P(PatternFile, Lists) {
  file("a.log");
  fs::create_directory(dir / "sub");
  writeFile(dir / "sub" / "b.dat", "");
  writeFile(dir / "pat.klep", GetParam().patterns);
  expectSuccess(klep({"pat.klep"}));
  EXPECT_EQ(sortedLines(), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(Files, PatternFile, ::testing::ValuesIn(patternFileCases()),
                         kit::test::ByName());

TEST_F(Klep, PatternOrderIsRowOrder) {
  file("a.log");
  file("b.dat");
  file("c.ini");
  writeFile(dir / "p", "*.ini\n*.log\n*.dat\n*.log\n");
  expectSuccess(klep({"p"}));
  EXPECT_EQ(list(), "c.ini\r\na.log\r\nb.dat\r\na.log\r\n");
}

TEST_F(Klep, StarListsEverythingWithDotAndDotDot) {
  file("x");
  fs::create_directory(dir / "d");
  writeFile(dir / "p", "*\n");
  expectSuccess(klep({"p"}));
  EXPECT_EQ(sortedLines(), (Lines{".", "..", "d", "p", "remove_e.txt", "x"}));
}

TEST_F(Klep, ThirtyFirstLineIsNeverRead) {
  std::string patterns;
  for (int i = 1; i <= 30; ++i) patterns += "none" + std::to_string(i) + "\n";
  patterns += "*.log\n";
  file("a.log");
  writeFile(dir / "p", patterns);
  expectSuccess(klep({"p"}));
  EXPECT_EQ(list(), "");
}

TEST_F(Klep, LongLinesArePieces) {
  file("a.log");
  // 255 bytes: one row, then its line feed alone, an empty row that ends
  // the set before "*.log".
  writeFile(dir / "p255", std::string(250, 'q') + "*.log\n*.log\n");
  expectSuccess(klep({"p255"}));
  EXPECT_EQ(list(), "");
  // 300 bytes: rows of 255 and 45 bytes. The second, forty "?" and
  // "*.log", wants forty bytes before ".log" (on Windows too, where the
  // system's search lets "?" match nothing before a dot).
  writeFile(dir / "p300", std::string(255, 'q') + std::string(40, '?') + "*.log\n");
  expectSuccess(klep({"p300"}));
  EXPECT_EQ(list(), "");
  writeFile(dir / "p300b", std::string(255, 'q') + "*" + std::string(39, '*') + "a.log\n");
  expectSuccess(klep({"p300b"}));
  EXPECT_EQ(list(), "a.log\r\n");
  // A directory part of more than 255 bytes is cut like any line.
  writeFile(dir / "pdir", std::string(400, 'd') + "/*\n");
  expectSuccess(klep({"pdir"}));
  EXPECT_EQ(list(), "");
}

TEST_F(Klep, DeepDirectoryPart) {
  std::string relative;
  for (int i = 0; i < 2; ++i) relative += std::string(100, static_cast<char>('a' + i)) + "/";
  fs::create_directories(dir / relative);
  writeFile(dir / relative / "deep.log", "");
  writeFile(dir / "p", relative + "*.log\n");
  expectSuccess(klep({"p"}));
  EXPECT_EQ(list(), "deep.log\r\n");
}

TEST_F(Klep, PatternFileIsNeverWrittenOver) {
  // The list would replace the user's patterns: refused, as the file it is
  // (another name for it, a hard link), and the patterns stay.
  file("a.log");
  writeFile(dir / "remove_e.txt", "*.log\r\n");
  fs::create_hard_link(dir / "remove_e.txt", dir / "patterns.txt");
  for (const char* name : {"remove_e.txt", "patterns.txt", "./REMOVE_E.TXT"}) {
    if (std::string(name) == "./REMOVE_E.TXT" && !kit::test::onWindows) continue;
    const RunResult r = klep({name});
    EXPECT_EQ(r.err, "remove_e.txt\n") << name;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(list(), "*.log\r\n") << name;
  }
  // A copy is another file: the list replaces it.
  fs::remove(dir / "patterns.txt");
  fs::copy_file(dir / "remove_e.txt", dir / "patterns.txt");
  expectSuccess(klep({"patterns.txt"}));
  EXPECT_EQ(list(), "a.log\r\n");
}

TEST_F(Klep, PatternFileThatCannotBeOpened) {
  writeFile(dir / "remove_e.txt", "keep");
  fs::create_directory(dir / "adir");
  for (const std::string name : {"-VC", "-v", "-X100", "-", "", "missing.txt", "adir"}) {
    const RunResult r = klep({name});
    EXPECT_EQ(r.err, name + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(list(), "keep") << name;
  }
}

// The guide's Linux line (docs/klep.md) that removes what klep listed, run as a user runs
// it, over names with blanks, quotes, a leading "-" and a CR inside.
TEST_F(Klep, GuideRemovalRecipeRemovesExactlyTheListedNames) {
  KIT_SKIP_ON_WINDOWS("the Linux recipe");
  const std::vector<std::string> listed = {"tab one.csv", "tab'q\".csv", "-x.tmp", "err-1.txt"};
  // A name with a CR is not listed (only told), so it stays too.
  const std::vector<std::string> kept = {"keep.txt", "tab",     "one.csv",
                                         "-x",       "tab'q\"", "tab\rcr.csv"};
  for (const std::string& name : listed) file(name);
  for (const std::string& name : kept) file(name);
  EXPECT_EQ(klep({}).status, 0);
  const kit::test::RunResult removed = kit::test::run(
      "/bin/sh", {"-c", "sed 's/\\r$//' remove_e.txt | xargs -r -d '\\n' rm -f --"}, [&] {
        kit::test::RunOptions options;
        options.cwd = dir.path();
        return options;
      }());
  EXPECT_EQ(removed.status, 0) << removed.err;
  for (const std::string& name : listed) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST_F(Klep, NameWithALineBreakIsToldNotListed) {
  KIT_SKIP_ON_WINDOWS("names with line breaks");
  // On a line of its own each would read as other names ("a" and "b.tmp"):
  // left out and told, each on one line; the others listed, status 0.
  for (const char* name : {"a\nb.tmp", "cr\r.tmp", "x.tmp", "\n.tmp", "b.tmp"}) file(name);
  const RunResult r = klep({"-x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  std::vector<std::string> told;
  for (std::size_t start = 0, end; (end = r.err.find('\n', start)) != std::string::npos;
       start = end + 1) {
    told.push_back(r.err.substr(start, end - start));
  }
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, Lines({"\\n.tmp: not listed (a line break in its name)",
                         "a\\nb.tmp: not listed (a line break in its name)",
                         "cr\\r.tmp: not listed (a line break in its name)"}));
  EXPECT_EQ(sortedLines(), Lines({"b.tmp", "x.tmp"}));
}

TEST_F(Klep, ListCutShortIsLeftEmpty) {
  KIT_SKIP_ON_WINDOWS("a file-size limit");
  // 40 names of 30 bytes: more than the 200 bytes the list may grow to.
  for (int i = 0; i < 40; ++i)
    file("err" + std::string(20, 'x') + std::to_string(100 + i) + ".txt");
  kit::test::RunOptions options;
  options.fileSizeLimit = 200;
  const RunResult r = kit::test::runIn(dir.path(), KIT_PROGRAM, {}, options);
  EXPECT_EQ(r.err, "remove_e.txt\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(list(), "");
}

TEST_F(Klep, ListingThatFailsIsAFailure) {
  if (std::string(KIT_FAULT_SHIM).empty()) GTEST_SKIP() << "no read-failure shim here";
  // The directory's listing fails after 20 entries of its 100: a list
  // without the rest would look whole.
  // Or the directory cannot be opened at all (EIO here; EACCES, EMFILE and
  // the like alike): that is no directory without matches.
  for (int i = 0; i < 100; ++i) file("f" + std::to_string(i) + ".log");
  writeFile(dir / "p", "*.log\n");
  for (const char* fault : {"KIT_FAIL_READDIR=20", "KIT_FAULT=dir:1"}) {
    kit::test::RunOptions options;
    options.environment = kit::test::faultEnvironment(KIT_FAULT_SHIM, {fault});
    const RunResult r = kit::test::runIn(dir.path(), KIT_PROGRAM, {"p"}, options);
    EXPECT_EQ(r.err, "*.log\n") << fault;
    EXPECT_EQ(r.out, "") << fault;
    EXPECT_EQ(r.status, 1) << fault;
    EXPECT_EQ(list(), "") << fault;
  }
}

TEST_F(Klep, PatternFileThatCannotBeReadWholeIsNotUsed) {
  if (std::string(KIT_FAULT_SHIM).empty()) GTEST_SKIP() << "no read-failure shim here";
  file("a.log");
  writeFile(dir / "remove_e.txt", "keep");
  writeFile(dir / "p", "*.log\n*.txt\n");
  kit::test::RunOptions options;  // the first read gets half the file, then fails
  options.environment = kit::test::faultEnvironment(KIT_FAULT_SHIM, 1);
  const RunResult r = kit::test::runIn(dir.path(), KIT_PROGRAM, {"p"}, options);
  EXPECT_EQ(r.err, "p\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(list(), "keep");
}

#ifndef _WIN32
// klep over 1,000 matching names (about 50 KiB of list), held by the shim
// after its first write to the list (the first 16 KiB) until a signal comes:
// a list in the middle of its names.
class HeldKlep : public Klep {
 protected:
  void SetUp() override {
    if (std::string(KIT_FAULT_SHIM).empty()) GTEST_SKIP() << "no read-failure shim here";
    for (int i = 0; i < 1000; ++i) file("err" + std::string(40, 'x') + std::to_string(i) + ".txt");
  }
  // Starts the run and returns once it is held (or has ended).
  std::unique_ptr<kit::test::Started> held() {
    kit::test::RunOptions options;
    options.cwd = dir.path();
    options.environment = kit::test::faultEnvironment(KIT_FAULT_SHIM, 1, "KIT_PAUSE_WRITE");
    auto program =
        std::make_unique<kit::test::Started>(KIT_PROGRAM, std::vector<std::string>{}, options);
    std::error_code ec;  // the list may not exist yet
    while ((fs::file_size(dir / "remove_e.txt", ec) == 0 || ec) && !program->ended()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return program;
  }
};

TEST_F(HeldKlep, InterruptedListIsLeftEmpty) {
  kit::test::withoutCoreFiles();
  for (const int signal :
       {SIGINT, SIGTERM, SIGHUP, SIGABRT, SIGXCPU, SIGRTMIN, kit::test::highestRealTimeSignal()}) {
    const std::unique_ptr<kit::test::Started> program = held();
    program->interrupt(signal);
    const RunResult r = program->wait();
    EXPECT_EQ(r.status, 128 + signal);
    EXPECT_EQ(list(), "") << "signal " << signal;
  }
}

TEST_F(HeldKlep, SecondRunLeavesTheListOfARunUnderWay) {
  // A second run in the same folder would empty the held run's list under
  // its feet (and an interruption of the first would empty the second's
  // finished list).
  const std::unique_ptr<kit::test::Started> first = held();
  const std::string partial = list();
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-x"}}) {
    const RunResult second = klep(args);
    EXPECT_EQ(second.err, "remove_e.txt\n");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(list(), partial);
  }
  first->interrupt(SIGTERM);
  EXPECT_EQ(first->wait().status, 128 + SIGTERM);
  EXPECT_EQ(list(), "");
  expectSuccess(klep({}));  // the lock went with the first run
  EXPECT_EQ(sortedLines().size(), 1000u);
}

TEST_F(Klep, RunningOutOfMemoryIsAFailureTold) {
#if defined(KIT_EMULATOR) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit here limits the emulator or the sanitizer";
#else
  // A folder whose names klep keeps in memory between its searches (some
  // 1.3 MB), under address-space limits from where klep runs in an empty
  // folder up to where it lists this one: each run lists every name or
  // fails told (a pattern on a line, the list empty), never aborts.
  fs::create_directory(dir / "empty");
  for (int i = 0; i < 20000; ++i) file("und" + std::string(50, 'x') + std::to_string(i) + ".bin");
  const auto limited = [&](const fs::path& cwd, unsigned long kib) {
    kit::test::RunOptions options;
    options.cwd = cwd;
    return kit::test::run(
        "/bin/sh", {"-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\"", KIT_PROGRAM},
        options);
  };
  unsigned long kib = 1024;
  for (; kib < (1ul << 20); kib += 64) {
    const RunResult r = limited(dir / "empty", kib);
    if (r.status == 0 && r.err.empty()) break;
  }
  const std::vector<std::string> builtin = {"CCC*.txt", "DIR*.bat", "LS_*.bat", "FNL*.txt",
                                            "*.tmp",    "err*.txt", "pic*.txt", "tru*.txt",
                                            "see*.txt", "tab*.csv", "tab*.txt", "unq*.txt",
                                            "und*.bin", "who*.csv", "who*.txt", "remove_e.txt"};
  bool toldFailure = false;
  for (int listedWhole = 0; listedWhole < 3 && kib < (1ul << 20); kib += 64) {
    writeFile(dir / "remove_e.txt", "old");
    const RunResult r = limited(dir.path(), kib);
    if (r.status == 0) {
      ++listedWhole;
      EXPECT_EQ(r.err, "") << kib << " KiB";
      EXPECT_EQ(sortedLines().size(), 20000u) << kib << " KiB";
      continue;
    }
    toldFailure = true;
    EXPECT_EQ(r.status, 1) << kib << " KiB: " << r.err;
    const bool onePattern =
        !r.err.empty() && r.err.back() == '\n' &&
        std::count(builtin.begin(), builtin.end(), r.err.substr(0, r.err.size() - 1)) == 1;
    EXPECT_TRUE(onePattern) << kib << " KiB: " << r.err;
    EXPECT_EQ(list(), "") << kib << " KiB";
  }
  EXPECT_TRUE(toldFailure);
#endif
}

TEST_F(Klep, RunWaitingToOpenAFifoListCanBeEnded) {
  // remove_e.txt is a FIFO without a reader: the open waits, and a signal
  // ends the wait and the run, as it ends any wait.
  ASSERT_EQ(mkfifo((dir / "remove_e.txt").c_str(), 0600), 0);
  kit::test::RunOptions options;
  options.cwd = dir.path();
  options.timeout = 30;
  kit::test::Started program(KIT_PROGRAM, {}, options);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // to the open, most likely
  program.interrupt(SIGTERM);
  const RunResult r = program.wait();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 128 + SIGTERM);
}

TEST_F(Klep, SignalBeforeTheListIsCreatedLeavesItAlone) {
  // klep reads its pattern file from a pipe that gives nothing yet.
  writeFile(dir / "remove_e.txt", "keep");
  kit::test::Gate gate;
  kit::test::NamedPipe patterns(dir.path(), "patterns.pipe");
  patterns.feed(kit::test::pausingSource("", gate));
  kit::test::RunOptions options;
  options.cwd = dir.path();
  kit::test::Started program(KIT_PROGRAM, {patterns.name()}, options);
  while (!gate.reached() && !program.ended()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  program.interrupt(SIGTERM);
  const RunResult r = program.wait();
  gate.open();
  patterns.finish();
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(list(), "keep");
}
#endif

TEST_F(Klep, ListThatCannotBeWritten) {
  file("a.tmp");
  fs::create_directory(dir / "remove_e.txt");
  RunResult r = klep({});
  EXPECT_EQ(r.err, "remove_e.txt\n");
  EXPECT_EQ(r.status, 1);
  fs::remove(dir / "remove_e.txt");
  if (fs::exists("/dev/full")) {
    fs::create_symlink("/dev/full", dir / "remove_e.txt");
    r = klep({});
    EXPECT_EQ(r.err, "remove_e.txt\n");
    EXPECT_EQ(r.status, 1);
  }
}

}  // namespace
