// Running a built program from the tests: in a directory of the test's
// choosing, with optional standard input, capturing both output streams.
#ifndef KIT_TEST_PROCESS_HPP
#define KIT_TEST_PROCESS_HPP

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kit::test {

struct RunResult {
  int status = -1;  // the exit status; 128 + the signal's number after a signal
  std::string out;
  std::string err;
  bool timedOut = false;  // ended by the runner after RunOptions::timeout
  double cpuSeconds = 0;  // POSIX: the processor time the program used, user and system
};

struct RunOptions {
  std::filesystem::path cwd;             // empty: the test's own directory
  std::optional<std::string> stdinData;  // fed through a pipe; none: an empty input
  std::string stdoutFile;                // non-empty: standard output goes to this file
  // POSIX only: variables added to the environment ("NAME=value"); a limit
  // on the size of the files the program writes (0: none), past which the
  // system sends it SIGXFSZ and fails its writes with EFBIG; signals that
  // the program finds ignored when it starts, as under nohup.
  std::vector<std::string> environment;
  unsigned long fileSizeLimit = 0;
  std::vector<int> ignoredSignals;
  // Windows only: the program starts in a process group of its own, to
  // which a test can send Ctrl-Break.
  bool newProcessGroup = false;
  // POSIX only: seconds after which a program that has not ended is killed
  // (RunResult::timedOut); 0: no limit.
  unsigned timeout = 0;
};

// The program's streams as they are, byte for byte.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options);

// A program started and left running, for a test that interrupts it: on
// POSIX with a signal, on Windows with Ctrl-C or with Ctrl-Break to its
// process group (RunOptions::newProcessGroup).
class Started {
 public:
  Started(const std::string& program, const std::vector<std::string>& args,
          const RunOptions& options);
  ~Started();  // waits for the program
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  // POSIX: sends the signal. Windows: SIGINT sends Ctrl-C to every process
  // of the console (group 0), any other number Ctrl-Break to the program's
  // group; false when the system refuses.
  bool interrupt(int signal);
  // Whether the program has ended; it is then waited for.
  bool ended();
  // Waits for the program and returns what it wrote and its status.
  RunResult wait();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// The programs started from here on write no core file (POSIX: a signal
// such as SIGABRT would leave one in the test's directory).
void withoutCoreFiles();

#ifndef _WIN32
// The highest real-time signal that can reach a program under test: under
// qemu's user mode the last two are the emulator's own, and never arrive.
int highestRealTimeSignal();
#endif

// The program run in dir as a user runs it there. Its standard output and
// error are text streams, read back with fromTextLines (files.hpp), so that
// LF-ended expectations hold on every platform.
RunResult runIn(const std::filesystem::path& dir, const std::string& program,
                const std::vector<std::string>& args, RunOptions options = {});

// The environment that preloads the fault shim (faults.cpp, built at shim)
// into a program, so that its nth read of a file returns half a block and
// fails with EIO (KIT_FAIL_READ), or its nth readdir fails with EIO
// (KIT_FAIL_READDIR), and so on: the variable names what happens.
std::vector<std::string> faultEnvironment(const std::string& shim, int n,
                                          const char* variable = "KIT_FAIL_READ");
// The same with the shim's variables given whole ("KIT_FAULT=write:3").
std::vector<std::string> faultEnvironment(const std::string& shim,
                                          const std::vector<std::string>& variables);

// A gate that a test's thread waits at until the test opens it: a source that
// holds a pipe open, as a writer that pauses does, until the program under
// test has ended.
class Gate {
 public:
  void wait();
  void open();
  // Whether a thread has come to the gate: the source of a pipe whose
  // program has opened its end and asked for bytes.
  bool reached();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  bool reached_ = false;
};

// A named pipe that a program under test opens by its name, for inputs and
// outputs larger than the test's disk or memory: a FIFO in a directory, or
// on Windows a pipe under \\.\pipe\. A thread of the test serves the other
// end while the program runs; finish() (or the destructor) waits for it, and
// lets it go when the program never opened its end.
class NamedPipe {
 public:
  using Source = std::function<std::size_t(char* buffer, std::size_t room)>;
  using Sink = std::function<void(const char* data, std::size_t size)>;

  NamedPipe(const std::filesystem::path& dir, const std::string& name);
  ~NamedPipe();
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  // The name to give the program.
  const std::string& name() const;
  // The program reads: source fills the buffer and returns the bytes it put
  // there, 0 at the end.
  void feed(Source source);
  // The program writes: every block it writes goes to sink.
  void drain(Sink sink);
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A source for NamedPipe::feed that gives its bytes, then holds the pipe
// open, as a writer that pauses does, until the gate opens.
NamedPipe::Source pausingSource(std::string bytes, Gate& gate);

// A name with bytes above 0x7F, as a program's arguments carry it and the
// C library's file functions take it: on Windows in the ANSI code page,
// which must hold every character (empty when it holds none of the names
// tried); elsewhere in UTF-8.
std::string nonAsciiName();

}  // namespace kit::test

#endif
