// vusk's input on POSIX systems: open, read and close on a descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "input.hpp"

// Files of 2 GiB and more open and measure on 32-bit systems too.
static_assert(sizeof(off_t) == 8, "the build asks for 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace vusk {

Input::~Input() {
  if (fd_ >= 0) close(fd_);
}

bool Input::open(const char* name, int& error) {
  fd_ = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error = errno;
    return false;
  }
  // Some systems open a directory for reading; it is a failed open all the
  // same, also when nothing would be read from it.
  struct stat st;
  if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    error = EISDIR;
    return false;
  }
  return true;
}

long Input::read(unsigned char* buffer, std::size_t room, int& error) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, room);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

}  // namespace vusk
