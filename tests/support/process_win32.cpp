// The Windows side of the process helper: CreateProcessA with pipes, both
// output streams drained by threads of their own so neither can fill up.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "process.hpp"

namespace kit::test {

namespace {

// One argument as the C run-time splits a command line. Arguments without
// blanks or quotes go as they are, so that "*.txt" can still be expanded by a
// program that asks its run-time to.
std::string quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    return arg;
  }
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

struct Handle {
  HANDLE h = nullptr;
  ~Handle() { reset(); }
  void reset() {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

void makePipe(Handle& read, Handle& write, bool childReads) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  if (!CreatePipe(&read.h, &write.h, &sa, 0)) throw std::runtime_error("CreatePipe failed");
  // Only the child's end is inherited.
  SetHandleInformation(childReads ? write.h : read.h, HANDLE_FLAG_INHERIT, 0);
}

void drain(HANDLE from, std::string& into) {
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    into.append(buffer, got);
  }
}

}  // namespace

struct Started::State {
  Handle inWrite;
  Handle outRead;
  Handle errRead;
  HANDLE process = nullptr;
  DWORD id = 0;
  RunResult result;
  std::thread outThread;
  std::thread errThread;
  bool waited = false;
};

Started::Started(const std::string& program, const std::vector<std::string>& args,
                 const RunOptions& options)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  Handle inRead, outWrite, errWrite;
  makePipe(inRead, s.inWrite, true);
  makePipe(s.outRead, outWrite, false);
  makePipe(s.errRead, errWrite, false);
  Handle outFile;
  if (!options.stdoutFile.empty()) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    outFile.h = CreateFileA(options.stdoutFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (outFile.h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open stdout file");
  }

  std::string commandLine = quote(program);
  for (const std::string& arg : args) commandLine += " " + quote(arg);

  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead.h;
  si.hStdOutput = options.stdoutFile.empty() ? outWrite.h : outFile.h;
  si.hStdError = errWrite.h;
  PROCESS_INFORMATION pi{};
  const std::string cwd = options.cwd.string();
  const DWORD flags = options.newProcessGroup ? CREATE_NEW_PROCESS_GROUP : 0;
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                      cwd.empty() ? nullptr : cwd.c_str(), &si, &pi)) {
    throw std::runtime_error("CreateProcess " + program + " failed");
  }
  CloseHandle(pi.hThread);
  s.process = pi.hProcess;
  s.id = pi.dwProcessId;
  s.outThread = std::thread(drain, s.outRead.h, std::ref(s.result.out));
  s.errThread = std::thread(drain, s.errRead.h, std::ref(s.result.err));
  if (options.stdinData) {
    const std::string& feed = *options.stdinData;
    for (std::size_t fed = 0; fed < feed.size();) {
      DWORD wrote = 0;
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(feed.size() - fed, 1 << 16));
      if (!WriteFile(s.inWrite.h, feed.data() + fed, chunk, &wrote, nullptr)) break;
      fed += wrote;
    }
  }
  s.inWrite.reset();
}

Started::~Started() {
  try {
    if (!state_->waited) wait();
  } catch (const std::exception&) {
    // The program cannot be waited for: nothing to do.
  }
}

bool Started::interrupt(int signal) {
  // Ctrl-C reaches every process of the console (group 0), the test's too;
  // Ctrl-Break only the program's own group.
  return signal == SIGINT ? GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0
                          : GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, state_->id) != 0;
}

bool Started::ended() { return WaitForSingleObject(state_->process, 0) == WAIT_OBJECT_0; }

RunResult Started::wait() {
  State& s = *state_;
  if (!s.waited) {
    s.outThread.join();
    s.errThread.join();
    WaitForSingleObject(s.process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(s.process, &code);
    CloseHandle(s.process);
    s.result.status = static_cast<int>(code);
    s.waited = true;
  }
  return s.result;
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
  return Started(program, args, options).wait();
}

struct NamedPipe::State {
  std::string name;
  std::thread server;  // owns the pipe's handle
  HANDLE pipe = INVALID_HANDLE_VALUE;
  DWORD access = 0;  // the program's side: GENERIC_READ or GENERIC_WRITE
};

NamedPipe::NamedPipe(const std::filesystem::path& /*dir*/, const std::string& name)
    : state_(std::make_unique<State>()) {
  std::random_device seed;
  state_->name = "\\\\.\\pipe\\kit-test-" + std::to_string(seed()) + "-" + name;
}

NamedPipe::~NamedPipe() { finish(); }

const std::string& NamedPipe::name() const { return state_->name; }

namespace {

HANDLE createPipe(const std::string& name, DWORD direction) {
  HANDLE pipe = CreateNamedPipeA(name.c_str(), direction, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 20,
                                 1 << 20, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateNamedPipe " + name + " failed");
  return pipe;
}

bool connect(HANDLE pipe) {
  return ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
}

}  // namespace

void NamedPipe::feed(Source source) {
  state_->pipe = createPipe(state_->name, PIPE_ACCESS_OUTBOUND);
  state_->access = GENERIC_READ;
  state_->server = std::thread([pipe = state_->pipe, source = std::move(source)] {
    const Handle owned{pipe};
    if (!connect(pipe)) return;  // waits for the program
    std::vector<char> buffer(std::size_t{1} << 20);
    for (std::size_t n; (n = source(buffer.data(), buffer.size())) > 0;) {
      for (std::size_t done = 0; done < n;) {
        DWORD wrote = 0;
        if (!WriteFile(pipe, buffer.data() + done, static_cast<DWORD>(n - done), &wrote, nullptr) ||
            wrote == 0) {
          return;  // the program closed its end
        }
        done += wrote;
      }
    }
    FlushFileBuffers(pipe);  // the program has read it all; closing ends its input
  });
}

void NamedPipe::drain(Sink sink) {
  state_->pipe = createPipe(state_->name, PIPE_ACCESS_INBOUND);
  state_->access = GENERIC_WRITE;
  state_->server = std::thread([pipe = state_->pipe, sink = std::move(sink)] {
    const Handle owned{pipe};
    if (!connect(pipe)) return;  // waits for the program
    std::vector<char> buffer(std::size_t{1} << 20);
    DWORD got = 0;
    while (ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
           got > 0) {
      sink(buffer.data(), got);
    }
  });
}

void NamedPipe::finish() {
  if (!state_ || !state_->server.joinable()) return;
  // A server still waiting for a program that has ended is let go by
  // opening the program's end here and closing it at once.
  HANDLE other =
      CreateFileA(state_->name.c_str(), state_->access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  state_->server.join();
}

std::string nonAsciiName() {
  // Japanese, then the euro sign: each has a byte in 0x80..0x9F in its code
  // page (932, 1252), where a byte for byte reading of the name goes wrong.
  for (const wchar_t* wide : {L"\u30c6\u30b9\u30c8", L"\u20ac\u00e9"}) {
    char name[32];
    BOOL lost = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, name,
                                           sizeof name, nullptr, &lost);
    if (length > 0 && !lost) return name;
  }
  return "";
}

void withoutCoreFiles() {}

}  // namespace kit::test
