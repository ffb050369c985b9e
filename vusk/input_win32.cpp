// vusk's input on Windows: the C run-time's low-level files, in binary mode
// (no line-end translation, no end-of-file character). Windows refuses to
// open a directory.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <climits>

#include "input.hpp"

namespace vusk {

Input::~Input() {
  if (fd_ >= 0) _close(fd_);
}

bool Input::open(const char* name, int& error) {
  fd_ = _open(name, _O_RDONLY | _O_BINARY);
  if (fd_ < 0) {
    error = errno;
    return false;
  }
  return true;
}

long Input::read(unsigned char* buffer, std::size_t room, int& error) {
  const int ask = room < INT_MAX ? static_cast<int>(room) : INT_MAX;
  const int got = _read(fd_, buffer, static_cast<unsigned>(ask));
  if (got < 0) {
    error = errno;
    return -1;
  }
  return got;
}

}  // namespace vusk
