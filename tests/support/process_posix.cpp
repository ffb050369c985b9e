// The POSIX side of the process helper: posix_spawn with pipes, read back
// through poll so that neither output stream can fill up and stall the child.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "process.hpp"

extern char** environ;

namespace kit::test {

namespace {

void check(int rc, const char* what) {
  if (rc != 0) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(rc));
  }
}

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (pipe(fd) != 0) {
      throw std::runtime_error("pipe failed");
    }
  }
  ~Pipe() {
    closeEnd(0);
    closeEnd(1);
  }
  void closeEnd(int end) {
    if (fd[end] >= 0) {
      close(fd[end]);
      fd[end] = -1;
    }
  }
};

#ifdef KIT_EMULATOR
// The processor that an ELF file is for (its e_machine), or -1 for any
// other file.
int elfMachine(const std::string& path) {
  unsigned char header[20] = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t got = read(fd, header, sizeof header);
  close(fd);
  if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header,
                                                                "\x7f"
                                                                "ELF",
                                                                4) != 0) {
    return -1;
  }
  return header[5] == 2 ? header[18] << 8 | header[19] : header[19] << 8 | header[18];
}

// Under an emulator (qemu's user mode, KIT_EMULATOR) the kit's programs are
// for the emulated processor, as this test is, which the system cannot run
// itself: they run under the emulator. A program of the system's own
// (/bin/sh) runs as it is.
bool emulated(const std::string& program) {
  static const int own = elfMachine("/proc/self/exe");
  return own != -1 && elfMachine(program) == own;
}
#endif

}  // namespace

struct Started::State {
  Pipe in;
  Pipe out;
  Pipe err;
  pid_t pid = 0;
  std::string feed;
  bool reaped = false;
  int status = 0;
  rusage usage{};        // what the program used, once it is reaped
  unsigned timeout = 0;  // seconds; 0: none
  std::chrono::steady_clock::time_point deadline;
  bool timedOut = false;

  // Milliseconds until the deadline (-1: none); at the deadline the program
  // is killed.
  int remaining() {
    if (timeout == 0 || timedOut) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() > 0) return static_cast<int>(left.count());
    kill(pid, SIGKILL);
    timedOut = true;
    return -1;
  }
};

Started::Started(const std::string& program, const std::vector<std::string>& args,
                 const RunOptions& options)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  posix_spawn_file_actions_t actions;
  check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
  posix_spawn_file_actions_adddup2(&actions, s.in.fd[0], 0);
  if (options.stdoutFile.empty()) {
    posix_spawn_file_actions_adddup2(&actions, s.out.fd[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, options.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_adddup2(&actions, s.err.fd[1], 2);
  for (const Pipe* p : {&s.in, &s.out, &s.err}) {
    posix_spawn_file_actions_addclose(&actions, p->fd[0]);
    posix_spawn_file_actions_addclose(&actions, p->fd[1]);
  }
  if (!options.cwd.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  }

  std::vector<std::string> argvStrings;
  argvStrings.push_back(program);
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<std::string> environment = options.environment;
  const char* executable = program.c_str();
#ifdef KIT_EMULATOR
  if (emulated(program)) {
    // A library to preload goes to the emulated program alone (qemu's -E),
    // never to the emulator.
    std::vector<std::string> emulator = {KIT_EMULATOR, "-L", KIT_EMULATOR_ROOT};
    for (auto it = environment.begin(); it != environment.end();) {
      if (it->rfind("LD_PRELOAD=", 0) == 0) {
        emulator.push_back("-E");
        emulator.push_back(*it);
        it = environment.erase(it);
      } else {
        ++it;
      }
    }
    argvStrings.insert(argvStrings.begin(), emulator.begin(), emulator.end());
    executable = KIT_EMULATOR;
  }
#endif
  std::vector<char*> argv;
  argv.reserve(argvStrings.size() + 1);
  for (std::string& arg : argvStrings) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  // The environment, with the options' variables in place of any of the
  // same name.
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& extra : options.environment) {
      replaced = replaced || extra.rfind(name, 0) == 0;
    }
    if (!replaced) envp.push_back(*e);
  }
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A file-size limit, and ignored signals, are inherited by the child: the
  // test's own process holds them only while it starts the child, and
  // writes no regular file meanwhile.
  rlimit saved{};
  if (options.fileSizeLimit != 0) {
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = options.fileSizeLimit;
    setrlimit(RLIMIT_FSIZE, &limited);
  }

  std::vector<std::pair<int, struct sigaction>> dispositions;
  for (const int signal : options.ignoredSignals) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    sigaction(signal, &ignore, &before);
    dispositions.emplace_back(signal, before);
  }
  // Every other signal starts with its default action, whatever this
  // process was started with (a background job ignores SIGINT).
  posix_spawnattr_t attributes;
  check(posix_spawnattr_init(&attributes), "posix_spawnattr_init");
  sigset_t defaults;
  sigfillset(&defaults);
  for (const int signal : options.ignoredSignals) sigdelset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int rc = posix_spawn(&s.pid, executable, &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  for (const auto& [signal, before] : dispositions) sigaction(signal, &before, nullptr);
  if (options.fileSizeLimit != 0) setrlimit(RLIMIT_FSIZE, &saved);
  posix_spawn_file_actions_destroy(&actions);
  check(rc, ("posix_spawn " + program).c_str());
  s.timeout = options.timeout;
  s.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout);
  s.in.closeEnd(0);
  s.out.closeEnd(1);
  s.err.closeEnd(1);

  // A child that exits early must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  s.feed = options.stdinData.value_or("");
  if (s.feed.empty()) {
    s.in.closeEnd(1);
  } else {
    fcntl(s.in.fd[1], F_SETFL, O_NONBLOCK);
  }
}

Started::~Started() {
  try {
    if (!state_->reaped) wait();
  } catch (const std::exception&) {
    // The program is gone already, or cannot be waited for: nothing to do.
  }
}

bool Started::interrupt(int signal) { return kill(state_->pid, signal) == 0; }

bool Started::ended() {
  State& s = *state_;
  if (!s.reaped && wait4(s.pid, &s.status, WNOHANG, &s.usage) == s.pid) s.reaped = true;
  return s.reaped;
}

RunResult Started::wait() {
  State& s = *state_;
  std::size_t fed = 0;
  RunResult result;
  for (;;) {
    pollfd fds[3];
    nfds_t count = 0;
    if (s.out.fd[0] >= 0) fds[count++] = {s.out.fd[0], POLLIN, 0};
    if (s.err.fd[0] >= 0) fds[count++] = {s.err.fd[0], POLLIN, 0};
    if (s.in.fd[1] >= 0) fds[count++] = {s.in.fd[1], POLLOUT, 0};
    if (count == 0) break;
    const int ready = poll(fds, count, s.remaining());
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == s.in.fd[1]) {
        const ssize_t n = write(s.in.fd[1], s.feed.data() + fed, s.feed.size() - fed);
        if (n > 0) fed += static_cast<std::size_t>(n);
        if (n < 0 || fed == s.feed.size()) s.in.closeEnd(1);
        continue;
      }
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      std::string& target = fds[i].fd == s.out.fd[0] ? result.out : result.err;
      if (n > 0) {
        target.append(buffer, static_cast<std::size_t>(n));
      } else {
        (fds[i].fd == s.out.fd[0] ? s.out : s.err).closeEnd(0);
      }
    }
  }
  while (!s.reaped) {
    const pid_t done = wait4(s.pid, &s.status, s.remaining() < 0 ? 0 : WNOHANG, &s.usage);
    if (done == s.pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  s.reaped = true;
  result.status = WIFEXITED(s.status) ? WEXITSTATUS(s.status) : 128 + WTERMSIG(s.status);
  result.timedOut = s.timedOut;
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  result.cpuSeconds = seconds(s.usage.ru_utime) + seconds(s.usage.ru_stime);
  return result;
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options) {
  return Started(program, args, options).wait();
}

namespace {

// A larger pipe buffer where the system has one: fewer switches between the
// program and the test on inputs of gigabytes.
void widen([[maybe_unused]] int fd) {
#ifdef F_SETPIPE_SZ
  fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#endif
}

}  // namespace

struct NamedPipe::State {
  std::string name;
  std::thread server;
  int serverFlags = O_RDONLY;  // the end the server opens
};

NamedPipe::NamedPipe(const std::filesystem::path& dir, const std::string& name)
    : state_(std::make_unique<State>()) {
  state_->name = (dir / name).string();
  if (mkfifo(state_->name.c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo " + state_->name + ": " + std::strerror(errno));
  }
  // A program that stops reading early must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
}

NamedPipe::~NamedPipe() { finish(); }

const std::string& NamedPipe::name() const { return state_->name; }

void NamedPipe::feed(Source source) {
  state_->serverFlags = O_WRONLY;
  state_->server = std::thread([path = state_->name, source = std::move(source)] {
    const int fd = open(path.c_str(), O_WRONLY);  // waits for the program
    if (fd < 0) return;
    widen(fd);
    std::vector<char> buffer(std::size_t{1} << 16);
    for (std::size_t n; (n = source(buffer.data(), buffer.size())) > 0;) {
      for (std::size_t done = 0; done < n;) {
        const ssize_t wrote = write(fd, buffer.data() + done, n - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
          close(fd);
          return;  // the program closed its end
        }
        done += static_cast<std::size_t>(wrote);
      }
    }
    close(fd);
  });
}

void NamedPipe::drain(Sink sink) {
  state_->serverFlags = O_RDONLY;
  state_->server = std::thread([path = state_->name, sink = std::move(sink)] {
    const int fd = open(path.c_str(), O_RDONLY);  // waits for the program
    if (fd < 0) return;
    widen(fd);
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      sink(buffer.data(), static_cast<std::size_t>(got));
    }
    close(fd);
  });
}

void NamedPipe::finish() {
  if (!state_ || !state_->server.joinable()) return;
  // A server still waiting in open() for a program that has ended is let go
  // by opening the other end here: it then sees the end of the pipe.
  const int other = state_->serverFlags == O_WRONLY ? O_RDONLY : O_WRONLY;
  const int fd = open(state_->name.c_str(), other | O_NONBLOCK);
  if (fd >= 0) close(fd);
  state_->server.join();
}

std::string nonAsciiName() { return "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xe2\x82\xac"; }

int highestRealTimeSignal() {
#ifdef KIT_EMULATOR
  return SIGRTMAX - 2;
#else
  return SIGRTMAX;
#endif
}

void withoutCoreFiles() {
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  core.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &core);
}

}  // namespace kit::test
