// klep under the fault sweep: every call of every kind that the program makes
// (opens, directory reads, stats, writes, closes, truncations) fails in turn,
// and ending signals land at each of those calls in turn. No run hangs; a run
// that ends with 0 wrote the whole list; a run that fails says so, with
// status 1, and leaves the list empty (or, when it failed before creating
// it, as it was); a run that a signal ends leaves the list empty, as it was,
// or whole: never a list cut short, which a batch file would act on.
#include <gtest/gtest.h>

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

// More names than the list's buffer holds, some of them in a folder, of
// several sizes (for -x).
void makeEntries(const fs::path& dir) {
  fs::create_directory(dir / "sub");
  for (int i = 0; i < 70; ++i) {
    const std::string name = "CCC" + std::to_string(i) + std::string(230, 'n') + ".txt";
    writeFile(dir / name, std::string(static_cast<std::size_t>(i), 'x'));
    if (i % 10 == 0) writeFile(dir / "sub" / (std::to_string(i) + ".tmp"), "");
  }
  writeFile(dir / "patterns.txt", "sub/*.tmp\nCCC*.txt\n");
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> oldList;  // remove_e.txt before the run, if any
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KlepFaults : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (std::string(KIT_FAULT_SHIM).empty()) GTEST_SKIP() << "no fault shim here";
    const Case& c = GetParam();
    sweep.shim = KIT_FAULT_SHIM;
    sweep.program = KIT_PROGRAM;
    sweep.args = c.args;
    sweep.limit = 1000;
    sweep.setUp = [c](const fs::path& dir) {
      makeEntries(dir);
      if (c.oldList) writeFile(dir / "remove_e.txt", *c.oldList);
    };
    const kit::test::TempDir clean;
    sweep.setUp(clean.path());
    const kit::test::RunResult r = kit::test::runIn(clean.path(), KIT_PROGRAM, sweep.args);
    ASSERT_EQ(r.status, 0) << r.err;
    whole = readFile(clean / "remove_e.txt");
    ASSERT_GT(whole.size(), 16u << 10);
  }

  static std::optional<std::string> list(const fs::path& dir) {
    if (!fs::exists(dir / "remove_e.txt")) return std::nullopt;
    return readFile(dir / "remove_e.txt");
  }

  kit::test::Sweep sweep;
  std::string whole;
};

TEST_P(KlepFaults, AFailingCallIsToldAndLeavesNoListCutShort) {
  const std::optional<std::string> old = GetParam().oldList;
  sweep.check = [&](const kit::test::Struck& run) {
    const std::optional<std::string> now = list(run.dir);
    if (run.result.status == 0) {
      EXPECT_TRUE(now == whole) << "status 0 without the whole list";
      return;
    }
    EXPECT_EQ(run.result.status, 1);
    EXPECT_FALSE(run.result.err.empty()) << "a failure that says nothing";
    EXPECT_TRUE(!now || now->empty() || now == old)
        << "a failed run left a list of " << now->size() << " bytes";
  };
  kit::test::sweepKinds(sweep);
}

TEST_P(KlepFaults, ASignalAtAnyCallLeavesTheListEmptyOrWhole) {
  const std::optional<std::string> old = GetParam().oldList;
  for (const int signal : kit::test::sweptSignals()) {
    sweep.check = [&](const kit::test::Struck& run) {
      const std::optional<std::string> now = list(run.dir);
      EXPECT_TRUE(!now || now->empty() || now == old || now == whole)
          << "an interrupted run left a list of " << now->size() << " bytes";
      EXPECT_EQ(run.result.status, run.call.empty() ? 0 : 128 + signal);
    };
    // The first signal at every call; the others where the list is made.
    if (signal == kit::test::sweptSignals().front()) {
      kit::test::sweepKinds(sweep, signal);
    } else {
      kit::test::sweepKinds(sweep, signal, {"open", "read", "write", "close", "truncate"});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    , KlepFaults,
    ::testing::Values(
        Case{"BuiltInPatternsBelowTheLimit", {"-x200"}, std::nullopt},
        Case{"PatternFileOverAnOldList", {"patterns.txt"}, std::string("old.txt\r\n")}),
    [](const ::testing::TestParamInfo<Case>& row) { return row.param.name; });

}  // namespace
