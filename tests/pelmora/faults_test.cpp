// pelmora under the fault sweep: every call of every kind that the program
// makes (opens, reads, writes, closes, stats, truncations, removals) fails in
// turn, and every ending signal lands at each of those calls in turn. Whatever
// happens, the input is untouched and no run hangs; a run that ends with 0
// wrote the whole conversion; a run that fails says so, with status 1, and
// leaves no half-written output (the output is gone, empty, or, when the run
// failed before opening it, as it was); a run that a signal ends leaves the
// output gone, as it was, or whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files.hpp"
#include "process.hpp"
#include "sweep.hpp"

namespace {

namespace fs = std::filesystem;
using kit::test::readFile;
using kit::test::writeFile;

// Three blocks and more of text: half-width katakana, kanji, CR LF.
std::string input() {
  std::string text;
  while (text.size() < (300u << 10)) text += "A\xb1\x88\x9f line\r\nB\xdf\x82\xa0\n";
  return text;
}

struct Case {
  const char* name;
  std::optional<std::string> oldOutput;  // out.txt before the run, if any
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The sweep of one run, from a folder with the table, in.txt and, when
// given, an old out.txt.
class FaultSweep : public ::testing::Test {
 protected:
  void prepare(const std::optional<std::string>& oldOutput) {
    if (std::string(KIT_FAULT_SHIM).empty()) GTEST_SKIP() << "no fault shim here";
    sweep.shim = KIT_FAULT_SHIM;
    sweep.program = KIT_PROGRAM;
    sweep.args = {"-CRLF", "in.txt", "out.txt"};
    sweep.setUp = [oldOutput](const fs::path& dir) {
      fs::copy_file(PELMORA_TABLE, dir / "conversionTable.bin");
      writeFile(dir / "in.txt", input());
      if (oldOutput) writeFile(dir / "out.txt", *oldOutput);
    };
    // The whole conversion, from a run without faults.
    const kit::test::TempDir clean;
    sweep.setUp(clean.path());
    const kit::test::RunResult r = kit::test::runIn(clean.path(), KIT_PROGRAM, sweep.args);
    ASSERT_EQ(r.status, 0) << r.err;
    usualErr = r.err;  // the fixed location's table miss, unless one is installed
    whole = readFile(clean / "out.txt");
  }

  // What out.txt is after a run, or nullopt when it is gone.
  static std::optional<std::string> output(const fs::path& dir) {
    if (!fs::exists(dir / "out.txt")) return std::nullopt;
    return readFile(dir / "out.txt");
  }

  kit::test::Sweep sweep;
  std::string usualErr;
  std::string whole;
};

// The sweeps that write out.txt, once with no old output and once over one.
class PelmoraFaults : public FaultSweep, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override { prepare(GetParam().oldOutput); }
};

// The sweeps whose output is another name of the input: out.txt plays no part.
class PelmoraOutputIsInputFaults : public FaultSweep {
 protected:
  void SetUp() override { prepare(std::nullopt); }
};

TEST_P(PelmoraFaults, AFailingCallIsToldAndLeavesNoHalfOutput) {
  const std::optional<std::string> old = GetParam().oldOutput;
  sweep.check = [&](const kit::test::Struck& run) {
    EXPECT_EQ(readFile(run.dir / "in.txt"), input()) << "the input changed";
    const std::optional<std::string> out = output(run.dir);
    if (run.result.status == 0) {
      EXPECT_TRUE(out == whole) << "status 0 without the whole conversion";
      return;
    }
    EXPECT_EQ(run.result.status, 1) << run.result.err;
    EXPECT_NE(run.result.err, usualErr) << "a failure that says nothing";
    EXPECT_TRUE(!out || out->empty() || out == old)
        << "a failed run left " << out->size() << " bytes of output";
  };
  kit::test::sweepKinds(sweep);
}

TEST_P(PelmoraFaults, ASignalAtAnyCallLeavesTheOutputGoneOrWhole) {
  const std::optional<std::string> old = GetParam().oldOutput;
  for (const int signal : kit::test::sweptSignals()) {
    sweep.check = [&](const kit::test::Struck& run) {
      EXPECT_EQ(readFile(run.dir / "in.txt"), input()) << "the input changed";
      const std::optional<std::string> out = output(run.dir);
      EXPECT_TRUE(!out || out == old || out == whole)
          << "an interrupted run left " << out->size() << " bytes of output";
      if (run.call.empty()) {
        EXPECT_EQ(run.result.status, 0);
      } else {
        EXPECT_EQ(run.result.status, 128 + signal) << run.result.err;
      }
    };
    kit::test::sweepKinds(sweep, signal);
  }
}

TEST_P(PelmoraFaults, AFailedRunCleansUpWhateverFailsOrArrivesMeanwhile) {
  // The second write fails; then each call of the clean-up fails in turn, or
  // a signal lands at it. The output is gone or empty all the same (or, for
  // a fault before the output was opened, as it was).
  const std::optional<std::string> old = GetParam().oldOutput;
  sweep.alsoFault = "write:2";
  for (const int signal : std::vector<int>{0, kit::test::sweptSignals().front()}) {
    sweep.check = [&](const kit::test::Struck& run) {
      EXPECT_EQ(readFile(run.dir / "in.txt"), input()) << "the input changed";
      const std::optional<std::string> out = output(run.dir);
      EXPECT_TRUE(!out || out->empty() || out == old)
          << "a failed run left " << out->size() << " bytes of output";
      EXPECT_TRUE(run.result.status == 1 || (signal != 0 && run.result.status == 128 + signal))
          << run.result.status;
    };
    kit::test::sweepKinds(sweep, signal, {"stat", "unlink", "truncate", "close"});
  }
}

TEST_F(PelmoraOutputIsInputFaults, RefusedWhateverFails) {
  // The output is the input under its own name, a symbolic link or a hard
  // link; each call that asks about them or opens them fails in turn. The
  // run is refused (or fails) every time, and the input stays as it was.
  const auto setUp = sweep.setUp;
  sweep.setUp = [setUp](const fs::path& dir) {
    setUp(dir);
    fs::create_symlink("in.txt", dir / "symbolic.txt");
    fs::create_hard_link(dir / "in.txt", dir / "hard.txt");
  };
  sweep.check = [&](const kit::test::Struck& run) {
    EXPECT_EQ(readFile(run.dir / "in.txt"), input()) << "the input changed";
    EXPECT_EQ(run.result.status, 1);
    EXPECT_NE(run.result.err, usualErr) << "a refusal that says nothing";
  };
  for (const char* name : {"in.txt", "symbolic.txt", "hard.txt"}) {
    sweep.args = {"-LF", "in.txt", name};
    std::printf("the output named %s:\n", name);
    kit::test::sweepKinds(sweep, 0, {"stat", "open", "read"});
  }
}

INSTANTIATE_TEST_SUITE_P(, PelmoraFaults,
                         ::testing::Values(Case{"NewOutput", std::nullopt},
                                           Case{"ExistingOutput", std::string("old output\n")}),
                         [](const ::testing::TestParamInfo<Case>& row) { return row.param.name; });

}  // namespace
