// A shim that the tests preload into a kit program (Linux, glibc): when
// KIT_FAIL_READ=N, the Nth fread of a file other than the standard input
// hands back half of what it read and leaves the stream failed with EIO, as a
// read that returns part of a block and then meets a bad sector.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern "C" std::size_t fread(void* data, std::size_t size, std::size_t count, std::FILE* stream) {
  using Fread = std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*);
  static const auto real = reinterpret_cast<Fread>(dlsym(RTLD_NEXT, "fread"));
  static int calls = 0;
  std::size_t got = real(data, size, count, stream);
  const char* when = std::getenv("KIT_FAIL_READ");
  if (when != nullptr && stream != stdin && ++calls == std::strtol(when, nullptr, 10)) {
    got /= 2;
    stream->_flags |= _IO_ERR_SEEN;  // what ferror() reports
    errno = EIO;
  }
  return got;
}
