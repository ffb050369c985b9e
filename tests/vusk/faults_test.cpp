// vusk under the fault sweep: every call of every kind that the program makes
// fails in turn, and an ending signal lands at each call in turn. No run
// hangs; a run that ends with 0 printed every byte it was asked for; a run
// that fails says so on the standard error stream, with status 1; a run that
// a signal ends has the signal's status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files.hpp"
#include "process.hpp"
#include "sweep.hpp"

namespace {

namespace fs = std::filesystem;

class VuskFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(KIT_FAULT_SHIM).empty()) GTEST_SKIP() << "no fault shim here";
    sweep.shim = KIT_FAULT_SHIM;
    sweep.program = KIT_PROGRAM;
    sweep.args = {"-m3000", "lines.txt"};  // several reads and writes
    sweep.setUp = [](const fs::path& dir) {
      std::string in;
      while (in.size() < (200u << 10)) in += "a line of text\r\n";
      kit::test::writeFile(dir / "lines.txt", in);
    };
    const kit::test::TempDir clean;
    sweep.setUp(clean.path());
    const kit::test::RunResult r = kit::test::runIn(clean.path(), KIT_PROGRAM, sweep.args);
    ASSERT_EQ(r.status, 0) << r.err;
    whole = r.out;
  }

  kit::test::Sweep sweep;
  std::string whole;
};

TEST_F(VuskFaults, AFailingCallIsToldNeverReportedAsSuccess) {
  sweep.check = [&](const kit::test::Struck& run) {
    if (run.result.status == 0) {
      EXPECT_TRUE(run.result.out == whole)
          << "status 0 after " << run.result.out.size() << " of " << whole.size() << " bytes";
      return;
    }
    EXPECT_EQ(run.result.status, 1);
    EXPECT_FALSE(run.result.err.empty()) << "a failure that says nothing";
  };
  kit::test::sweepKinds(sweep);
}

TEST_F(VuskFaults, ASignalAtAnyCallEndsTheRunWithItsStatus) {
  for (const int signal : kit::test::sweptSignals()) {
    sweep.check = [&](const kit::test::Struck& run) {
      EXPECT_EQ(run.result.status, run.call.empty() ? 0 : 128 + signal);
    };
    kit::test::sweepKinds(sweep, signal);
  }
}

}  // namespace
