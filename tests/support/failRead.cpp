// A shim that the tests preload into a kit program (Linux, glibc), to fail
// its reads as a bad sector or a failing disk would:
//   KIT_FAIL_READ=N: the Nth fread of a file other than the standard input
//     hands back half of what it read and leaves the stream failed with EIO,
//     as a read that returns part of a block and then meets a bad sector;
//   KIT_FAIL_SYSREAD=N: the Nth read(2) of a descriptor other than the
//     standard input hands back half of what it read, and the read after it
//     fails with EIO (the C library's own reads, fread's among them, do not
//     come through here);
//   KIT_FAIL_READDIR=N: the Nth readdir returns no entry and sets EIO, as a
//     directory whose listing fails part of the way;
//   KIT_PAUSE_WRITE=N: the Nth fwrite, once done and flushed, holds its thread
//     until a signal ends the process: a program held in the middle of its
//     output, for a test that interrupts it there.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Whether this is the call of the kind that the variable names.
bool failingCall(const char* variable, int& calls) {
  const char* when = std::getenv(variable);
  return when != nullptr && ++calls == std::strtol(when, nullptr, 10);
}

template <class Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" std::size_t fread(void* data, std::size_t size, std::size_t count, std::FILE* stream) {
  using Fread = std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*);
  static const auto next = real<Fread>("fread");
  static int calls = 0;
  std::size_t got = next(data, size, count, stream);
  if (stream != stdin && failingCall("KIT_FAIL_READ", calls)) {
    got /= 2;
    stream->_flags |= _IO_ERR_SEEN;  // what ferror() reports
    errno = EIO;
  }
  return got;
}

extern "C" std::size_t fwrite(const void* data, std::size_t size, std::size_t count,
                              std::FILE* stream) {
  using Fwrite = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
  static const auto next = real<Fwrite>("fwrite");
  static int calls = 0;
  const std::size_t wrote = next(data, size, count, stream);
  if (failingCall("KIT_PAUSE_WRITE", calls)) {
    std::fflush(stream);
    for (;;) pause();
  }
  return wrote;
}

extern "C" ssize_t read(int fd, void* data, std::size_t size) {
  using Read = ssize_t (*)(int, void*, std::size_t);
  static const auto next = real<Read>("read");
  static int calls = 0;
  static bool failNext = false;
  if (fd == 0) return next(fd, data, size);
  if (failNext) {
    failNext = false;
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

namespace {

// readdir and readdir64 are one function on 64-bit systems and two on 32-bit
// ones; a program calls one of them, and each fails alike.
template <class Entry>
Entry* failingReaddir(DIR* dir, const char* name) {
  static const auto next = real<Entry* (*)(DIR*)>(name);
  static int calls = 0;
  if (failingCall("KIT_FAIL_READDIR", calls)) {
    errno = EIO;
    return nullptr;
  }
  return next(dir);
}

}  // namespace

extern "C" dirent* readdir(DIR* dir) { return failingReaddir<dirent>(dir, "readdir"); }

extern "C" dirent64* readdir64(DIR* dir) { return failingReaddir<dirent64>(dir, "readdir64"); }
