// Running a built program from the tests: in a directory of the test's
// choosing, with optional standard input, capturing both output streams.
#ifndef KIT_TEST_PROCESS_HPP
#define KIT_TEST_PROCESS_HPP

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kit::test {

struct RunResult {
  int status = -1;  // the exit status; 128 + the signal's number after a signal
  std::string out;
  std::string err;
};

struct RunOptions {
  std::filesystem::path cwd;             // empty: the test's own directory
  std::optional<std::string> stdinData;  // fed through a pipe; none: an empty input
  std::string stdoutFile;                // non-empty: standard output goes to this file
};

// The program's streams as they are, byte for byte.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options);

// The program run in dir as a user runs it there. Its standard output and
// error are text streams, read back with fromTextLines (files.hpp), so that
// LF-ended expectations hold on every platform.
RunResult runIn(const std::filesystem::path& dir, const std::string& program,
                const std::vector<std::string>& args, RunOptions options = {});

}  // namespace kit::test

#endif
