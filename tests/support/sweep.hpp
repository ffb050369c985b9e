// The fault sweep: a program run again and again, in a fresh directory each
// time, with the fault shim (faults.cpp) striking the 1st, 2nd, 3rd ... call
// of one kind, until a run no longer reaches the call struck. Each run's
// outcome goes to a check that holds the program's promises: a failure is
// told and leaves nothing half-written, a success is whole, no run hangs.
#ifndef KIT_TEST_SWEEP_HPP
#define KIT_TEST_SWEEP_HPP

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "process.hpp"

namespace kit::test {

// The kinds of call that the shim can strike.
const std::vector<std::string>& faultKinds();

// Signals swept: one that a user sends (SIGTERM), one that a watchdog sends
// (SIGABRT), one real-time signal. None on Windows, which has no shim.
std::vector<int> sweptSignals();

struct Struck {
  std::string fault;  // the shim's KIT_FAULT: "write:3", "write:3:15", "write:2,unlink:1"
  std::string call;   // the call struck ("write"), empty when none was
  RunResult result;
  std::filesystem::path dir;  // where the run ran, as it left it
};

struct Sweep {
  std::string shim;
  std::string program;
  std::vector<std::string> args;
  // Makes the run's directory what each run starts from.
  std::function<void(const std::filesystem::path& dir)> setUp;
  // Looks at one run; a failed expectation names the fault (SCOPED_TRACE).
  std::function<void(const Struck& run)> check;
  // A fault of another kind struck in every run ("write:2"), for a sweep of
  // what a failed run does after it.
  std::string alsoFault;
  unsigned timeout = 30;  // seconds a run may take before it counts as hung
  int limit = 400;        // calls of one kind swept at most
};

// Sweeps one kind of call: with signal 0 each struck call fails (EIO, or
// ENOSPC for a write), else the signal is sent at it. Returns the number of
// calls that were struck (under an emulator, past the first few, a sample).
int sweepKind(const Sweep& sweep, const std::string& kind, int signal = 0);
// Sweeps each of the kinds in turn (all when none are named), and prints how
// many calls of each were struck.
void sweepKinds(const Sweep& sweep, int signal = 0, const std::vector<std::string>& kinds = {});

}  // namespace kit::test

#endif
