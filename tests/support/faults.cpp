// A shim that the tests preload into a kit program (Linux, glibc) to make
// its calls fail as a failing disk or system would, or to interrupt it at a
// chosen call. It sees the calls that the program makes itself, not those
// that the C library makes inside its own functions.
//
// The fault sweep's variables:
//   KIT_FAULT=KIND:N[:SIGNAL][,KIND:N[:SIGNAL]...]: the Nth call of that
//     kind fails with EIO (ENOSPC for a write), or, with SIGNAL, the signal
//     is sent to the process at that call, which then goes on. The kinds and
//     their calls:
//       open      open, open64, openat, openat64, fopen, fopen64
//       read      read, fread
//       write     write, fwrite, fflush (not of the standard error stream)
//       close     close, fclose (not of the standard error stream)
//       stat      stat, lstat, fstat, fstatat and their 64-bit names
//       dir       opendir, readdir, readdir64, closedir
//       unlink    unlink, unlinkat, remove
//       truncate  ftruncate, ftruncate64
//   KIT_FAULT_LOG=PATH: the call struck is noted in PATH ("KIND N call"), so
//     that a sweep knows when a run no longer reaches its Nth call.
//
// The single cases' variables:
//   KIT_FAIL_READ=N: the Nth fread of a file other than the standard input
//     hands back half of what it read and leaves the stream failed with EIO,
//     as a read that returns part of a block and then meets a bad sector;
//   KIT_FAIL_SYSREAD=N: the Nth read(2) of a descriptor other than the
//     standard input hands back half of what it read, and the read after it
//     fails with EIO;
//   KIT_FAIL_READDIR=N: the Nth readdir returns no entry and sets EIO, as a
//     directory whose listing fails part of the way;
//   KIT_SLOW_WRITE=N:MS: the Nth write(2) to a descriptor past the standard
//     streams waits MS milliseconds, then writes at most 64 KiB, as a file
//     system that answers late and takes part of a block; every write(2) to
//     such a descriptor after it is noted in KIT_FAULT_LOG ("write K late").
//   KIT_PAUSE_WRITE=N: the Nth write of a file (write(2) to a descriptor past
//     the standard streams, or fwrite to another stream), once done, holds
//     its thread until a signal ends the process: a program held in the
//     middle of its output, for a test that interrupts it there.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

template <class Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Whether this is the call of the kind that the variable names.
bool failingCall(const char* variable, std::atomic<int>& calls) {
  const char* when = std::getenv(variable);
  return when != nullptr && ++calls == std::strtol(when, nullptr, 10);
}

enum Kind { OPEN, READ, WRITE, CLOSE, STAT, DIR_KIND, UNLINK, TRUNCATE, KINDS };
const char* const KIND_NAMES[KINDS] = {"open", "read", "write",  "close",
                                       "stat", "dir",  "unlink", "truncate"};

struct Plan {
  long n[KINDS] = {};      // the call struck of each kind; 0: none
  int signal[KINDS] = {};  // sent at that call instead of failing it
  const char* log = nullptr;
};

// KIT_FAULT: "KIND:N[:SIGNAL]", several joined by commas.
const Plan& plan() {
  static const Plan parsed = [] {
    Plan p;
    p.log = std::getenv("KIT_FAULT_LOG");
    const char* fault = std::getenv("KIT_FAULT");
    while (fault != nullptr && *fault != '\0') {
      const char* colon = std::strchr(fault, ':');
      if (colon == nullptr) break;
      int kind = -1;
      for (int k = 0; k < KINDS; ++k) {
        const std::size_t length = std::strlen(KIND_NAMES[k]);
        if (static_cast<std::size_t>(colon - fault) == length &&
            std::strncmp(fault, KIND_NAMES[k], length) == 0) {
          kind = k;
        }
      }
      char* rest = nullptr;
      const long n = std::strtol(colon + 1, &rest, 10);
      int signal = 0;
      if (*rest == ':') signal = static_cast<int>(std::strtol(rest + 1, &rest, 10));
      if (kind >= 0) {
        p.n[kind] = n;
        p.signal[kind] = signal;
      }
      fault = *rest == ',' ? rest + 1 : nullptr;
    }
    return p;
  }();
  return parsed;
}

std::atomic<long> counts[KINDS];

// Appends a line to the log through the system's own calls, which no
// wrapper here counts.
void note(int kind, long n, const char* call) {
  const char* log = plan().log;
  if (log == nullptr) return;
  char line[128];
  const int length = std::snprintf(line, sizeof line, "%s %ld %s\n", KIND_NAMES[kind], n, call);
  const long fd =
      syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (length > 0) syscall(SYS_write, fd, line, static_cast<std::size_t>(length));
  syscall(SYS_close, fd);
}

// Whether this call fails now (errno is then set); at the call that the
// plan sends a signal at, the signal goes to the process and the call goes
// on.
bool strike(Kind kind, const char* call, int error = EIO) {
  const Plan& p = plan();
  if (p.n[kind] == 0) return false;
  const long n = counts[kind].fetch_add(1) + 1;
  if (n != p.n[kind]) return false;
  note(kind, n, call);
  if (p.signal[kind] != 0) {
    kill(getpid(), p.signal[kind]);
    return false;
  }
  errno = error;
  return true;
}

// KIT_SLOW_WRITE, read once: the write that waits (0: none) and how long.
struct SlowWrite {
  long n = 0;
  long milliseconds = 0;
};

const SlowWrite& slowWrite() {
  static const SlowWrite parsed = [] {
    SlowWrite slow;
    const char* text = std::getenv("KIT_SLOW_WRITE");
    if (text == nullptr) return slow;
    char* rest = nullptr;
    slow.n = std::strtol(text, &rest, 10);
    if (*rest == ':') slow.milliseconds = std::strtol(rest + 1, nullptr, 10);
    return slow;
  }();
  return parsed;
}

std::atomic<long> fileWrites{0};

std::atomic<int> pauseCalls{0};

// After the write that KIT_PAUSE_WRITE names, once it has reached the file:
// the thread holds until a signal ends the process.
void pauseAfterWrite(std::FILE* stream) {
  if (failingCall("KIT_PAUSE_WRITE", pauseCalls)) {
    if (stream != nullptr) real<int (*)(std::FILE*)>("fflush")(stream);
    for (;;) pause();
  }
}

// The mode argument of an open that creates; every caller has started rest,
// which the analyzer does not follow across the call.
mode_t modeOf(int flags, va_list& rest) {
  if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE) return 0;
  return va_arg(rest, mode_t);  // NOLINT(clang-analyzer-valist.Uninitialized)
}

using OpenAt = int (*)(int, const char*, int, ...);

int openVia(const char* name, int dir, const char* path, int flags, mode_t mode) {
  if (strike(OPEN, name)) return -1;
  return real<OpenAt>(name)(dir, path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = modeOf(flags, rest);
  va_end(rest);
  if (strike(OPEN, "open")) return -1;
  return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = modeOf(flags, rest);
  va_end(rest);
  if (strike(OPEN, "open64")) return -1;
  return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = modeOf(flags, rest);
  va_end(rest);
  return openVia("openat", dir, path, flags, mode);
}

extern "C" int openat64(int dir, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = modeOf(flags, rest);
  va_end(rest);
  return openVia("openat64", dir, path, flags, mode);
}

extern "C" std::FILE* fopen(const char* path, const char* how) {
  if (strike(OPEN, "fopen")) return nullptr;
  return real<std::FILE* (*)(const char*, const char*)>("fopen")(path, how);
}

extern "C" std::FILE* fopen64(const char* path, const char* how) {
  if (strike(OPEN, "fopen64")) return nullptr;
  return real<std::FILE* (*)(const char*, const char*)>("fopen64")(path, how);
}

extern "C" std::size_t fread(void* data, std::size_t size, std::size_t count, std::FILE* stream) {
  using Fread = std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*);
  static const auto next = real<Fread>("fread");
  static std::atomic<int> calls{0};
  if (stream != stdin && strike(READ, "fread")) {
    stream->_flags |= _IO_ERR_SEEN;  // what ferror() reports
    return 0;
  }
  std::size_t got = next(data, size, count, stream);
  if (stream != stdin && failingCall("KIT_FAIL_READ", calls)) {
    got /= 2;
    stream->_flags |= _IO_ERR_SEEN;
    errno = EIO;
  }
  return got;
}

extern "C" ssize_t read(int fd, void* data, std::size_t size) {
  using Read = ssize_t (*)(int, void*, std::size_t);
  static const auto next = real<Read>("read");
  static std::atomic<int> calls{0};
  static std::atomic<bool> failNext{false};
  if (fd == 0) return next(fd, data, size);
  if (strike(READ, "read")) return -1;
  if (failNext.exchange(false)) {
    errno = EIO;
    return -1;
  }
  ssize_t got = next(fd, data, size);
  if (got > 0 && failingCall("KIT_FAIL_SYSREAD", calls)) {
    got /= 2;
    failNext = true;
  }
  return got;
}

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count,
                              std::FILE* stream) {
  using Fwrite = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
  static const auto next = real<Fwrite>("fwrite");
  if (stream != stderr && strike(WRITE, "fwrite", ENOSPC)) {
    stream->_flags |= _IO_ERR_SEEN;
    return 0;
  }
  const std::size_t wrote = next(data, size, count, stream);
  if (stream != stdout && stream != stderr) pauseAfterWrite(stream);
  return wrote;
}

extern "C" int fflush(std::FILE* stream) {
  static const auto next = real<int (*)(std::FILE*)>("fflush");
  if (stream != nullptr && stream != stderr && strike(WRITE, "fflush", ENOSPC)) {
    stream->_flags |= _IO_ERR_SEEN;
    return EOF;
  }
  return next(stream);
}

extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
  static const auto next = real<ssize_t (*)(int, const void*, std::size_t)>("write");
  if (fd != 2 && strike(WRITE, "write", ENOSPC)) return -1;
  const SlowWrite& slow = slowWrite();
  if (fd > 2 && slow.n != 0) {
    const long k = fileWrites.fetch_add(1) + 1;
    if (k == slow.n) {
      const timespec wait{slow.milliseconds / 1000, (slow.milliseconds % 1000) * 1000000};
      nanosleep(&wait, nullptr);
      return next(fd, data, size < (std::size_t{1} << 16) ? size : std::size_t{1} << 16);
    }
    if (k > slow.n) note(WRITE, k, "late");
  }
  const ssize_t wrote = next(fd, data, size);
  if (fd > 2) pauseAfterWrite(nullptr);
  return wrote;
}

extern "C" int close(int fd) {
  static const auto next = real<int (*)(int)>("close");
  if (fd != 2 && strike(CLOSE, "close")) {
    next(fd);  // a failed close still frees the descriptor (Linux)
    errno = EIO;
    return -1;
  }
  return next(fd);
}

extern "C" int fclose(std::FILE* stream) {
  static const auto next = real<int (*)(std::FILE*)>("fclose");
  if (stream != stderr && strike(CLOSE, "fclose")) {
    next(stream);
    errno = EIO;
    return EOF;
  }
  return next(stream);
}

namespace {

// The stat family: each name, in its 32-bit and 64-bit forms, fails alike.
template <class Buffer>
int statVia(const char* name, const char* path, Buffer* buffer) {
  if (strike(STAT, name)) return -1;
  return real<int (*)(const char*, Buffer*)>(name)(path, buffer);
}

template <class Buffer>
int fstatVia(const char* name, int fd, Buffer* buffer) {
  if (strike(STAT, name)) return -1;
  return real<int (*)(int, Buffer*)>(name)(fd, buffer);
}

template <class Buffer>
int fstatatVia(const char* name, int dir, const char* path, Buffer* buffer, int flags) {
  if (strike(STAT, name)) return -1;
  return real<int (*)(int, const char*, Buffer*, int)>(name)(dir, path, buffer, flags);
}

}  // namespace

// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" int stat(const char* path, struct stat* buffer) { return statVia("stat", path, buffer); }
extern "C" int stat64(const char* path, struct stat64* buffer) {
  return statVia("stat64", path, buffer);
}
extern "C" int lstat(const char* path, struct stat* buffer) {
  return statVia("lstat", path, buffer);
}
extern "C" int lstat64(const char* path, struct stat64* buffer) {
  return statVia("lstat64", path, buffer);
}
extern "C" int fstat(int fd, struct stat* buffer) { return fstatVia("fstat", fd, buffer); }
extern "C" int fstat64(int fd, struct stat64* buffer) { return fstatVia("fstat64", fd, buffer); }
extern "C" int fstatat(int dir, const char* path, struct stat* buffer, int flags) {
  return fstatatVia("fstatat", dir, path, buffer, flags);
}
extern "C" int fstatat64(int dir, const char* path, struct stat64* buffer, int flags) {
  return fstatatVia("fstatat64", dir, path, buffer, flags);
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)

extern "C" DIR* opendir(const char* path) {
  if (strike(DIR_KIND, "opendir")) return nullptr;
  return real<DIR* (*)(const char*)>("opendir")(path);
}

extern "C" int closedir(DIR* dir) {
  static const auto next = real<int (*)(DIR*)>("closedir");
  if (strike(DIR_KIND, "closedir")) {
    next(dir);
    errno = EIO;
    return -1;
  }
  return next(dir);
}

namespace {

// readdir and readdir64 are one function on 64-bit systems and two on 32-bit
// ones; a program calls one of them, and each fails alike.
template <class Entry>
Entry* failingReaddir(DIR* dir, const char* name) {
  static const auto next = real<Entry* (*)(DIR*)>(name);
  static std::atomic<int> calls{0};
  if (strike(DIR_KIND, name) || failingCall("KIT_FAIL_READDIR", calls)) {
    errno = EIO;
    return nullptr;
  }
  return next(dir);
}

}  // namespace

extern "C" dirent* readdir(DIR* dir) { return failingReaddir<dirent>(dir, "readdir"); }

extern "C" dirent64* readdir64(DIR* dir) { return failingReaddir<dirent64>(dir, "readdir64"); }

extern "C" int unlink(const char* path) {
  if (strike(UNLINK, "unlink")) return -1;
  return real<int (*)(const char*)>("unlink")(path);
}

extern "C" int unlinkat(int dir, const char* path, int flags) {
  if (strike(UNLINK, "unlinkat")) return -1;
  return real<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags);
}

extern "C" int remove(const char* path) {
  if (strike(UNLINK, "remove")) return -1;
  return real<int (*)(const char*)>("remove")(path);
}

extern "C" int ftruncate(int fd, off_t length) {
  if (strike(TRUNCATE, "ftruncate")) return -1;
  return real<int (*)(int, off_t)>("ftruncate")(fd, length);
}

extern "C" int ftruncate64(int fd, off64_t length) {
  if (strike(TRUNCATE, "ftruncate64")) return -1;
  return real<int (*)(int, off64_t)>("ftruncate64")(fd, length);
}
