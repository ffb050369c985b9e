/*
 * Runs a program again and again under the fault shim, each time in a new temporary directory that
 * the sweep's setUp fills, with KIT_FAULT naming the n-th call of one kind to strike and, if
 * given, a signal to send at it. After each run the shim's log, kept beside that directory, tells
 * whether the struck call was reached; the fault is traced for gtest and the outcome goes to the
 * sweep's check. sweepKind ends when a run no longer reaches the call, once a failure is recorded,
 * or past the limit; sweepKinds does this for each kind and prints the counts.
 */
#include "sweep.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "files.hpp"

namespace kit::test {

namespace fs = std::filesystem;

// Built once, on the first call, and shared by every later call.
const std::vector<std::string>& faultKinds() {
  static const std::vector<std::string> kinds = {"open", "read", "write",  "close",
                                                 "stat", "dir",  "unlink", "truncate"};
  return kinds;
}

std::vector<int> sweptSignals() {
#ifdef _WIN32
  return {};
#else
  return {SIGTERM, SIGABRT, SIGRTMIN + 2};
#endif
}

// Returns how many runs reached the call they struck.
int sweepKind(const Sweep& sweep, const std::string& kind, int signal) {
  withoutCoreFiles();
  int struck = 0;
#ifdef KIT_EMULATOR
  // Under an emulator a run costs a hundred times more: every call up to
  // the 12th, then every 5th (the native suite strikes them all).
  const auto next = [](int n) { return n < 12 ? n + 1 : n + 5; };
#else
  const auto next = [](int n) { return n + 1; };
#endif
  // n is the 1-based call to strike: natively 1, 2, 3 …; under the emulator 1 to 12, then 17, 22
  // and so on.
  for (int n = 1; n <= sweep.limit; n = next(n)) {
    const TempDir dir;
    sweep.setUp(dir.path());
    // The log sits beside the directory (for example /tmp/x.log for /tmp/x), so the directory that
    // check sees holds only what the program left there.
    const fs::path log = dir.path().parent_path() / (dir.path().filename().string() + ".log");
    Struck run;
    // For kind "write", n 3 and signal 15 this gives "write:3:15"; with signal 0 it gives
    // "write:3". An alsoFault of "write:2" turns "unlink:1" into "write:2,unlink:1".
    run.fault = kind + ":" + std::to_string(n) + (signal != 0 ? ":" + std::to_string(signal) : "");
    if (!sweep.alsoFault.empty()) run.fault = sweep.alsoFault + "," + run.fault;
    RunOptions options;
    options.environment =
        faultEnvironment(sweep.shim, {"KIT_FAULT=" + run.fault, "KIT_FAULT_LOG=" + log.string()});
    options.timeout = sweep.timeout;
    run.result = runIn(dir.path(), sweep.program, sweep.args, options);
    run.dir = dir.path();
    if (fs::exists(log)) {
      // "KIND N call" lines: the swept kind's, if it was reached.
      const std::string lines = readFile(log);
      std::size_t start = 0;
      while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(start, end - start);
        // This is a starts-with test. The last word of the last matching line wins, and call stays
        // empty when the shim logged nothing of this kind.
        if (line.rfind(kind + " ", 0) == 0) run.call = line.substr(line.rfind(' ') + 1);
        start = end + 1;
      }
      fs::remove(log);
    }
    SCOPED_TRACE("KIT_FAULT=" + run.fault + (run.call.empty() ? "" : " (" + run.call + ")"));
    EXPECT_FALSE(run.result.timedOut) << "the run hung";
    sweep.check(run);
    // This run was checked but is not counted, so natively the result is n - 1.
    if (run.call.empty()) return struck;  // the run made fewer such calls
    ++struck;
    // HasFailure covers the whole test, earlier kinds included, so after one failure each later
    // kind stops after its first run that reaches its call.
    if (::testing::Test::HasFailure()) return struck;  // one failing run tells enough
  }
  // This is reached only when every run up to the limit reached its call.
  ADD_FAILURE() << "more than " << sweep.limit << " " << kind << " calls";
  return struck;
}

void sweepKinds(const Sweep& sweep, int signal, const std::vector<std::string>& kinds) {
  // An empty list selects every kind the shim knows.
  for (const std::string& kind : kinds.empty() ? faultKinds() : kinds) {
    const int struck = sweepKind(sweep, kind, signal);
    if (signal == 0) {
      std::printf("%s: %d calls failed in turn\n", kind.c_str(), struck);
    } else {
      std::printf("signal %d: at %d %s calls in turn\n", signal, struck, kind.c_str());
    }
  }
}

}  // namespace kit::test
