// The output check on POSIX systems: stat's device and inode numbers (of a
// regular file or a FIFO), and a block device's own number; lstat's type.
#include <sys/stat.h>

#include <cerrno>

#include "outputCheck.hpp"

// Files of 2 GiB and more open and measure on 32-bit systems too.
static_assert(sizeof(off_t) == 8, "the build asks for 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace pelmora {

bool outputIsInput(const char* input, const char* output) {
  struct stat out;
  struct stat in;
  if (stat(output, &out) != 0 || stat(input, &in) != 0) {
    return false;
  }
  if (S_ISREG(out.st_mode) || S_ISFIFO(out.st_mode)) {
    // A FIFO that is both would feed the output back into the input.
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
  }
  if (S_ISBLK(out.st_mode)) {
    return S_ISBLK(in.st_mode) && in.st_rdev == out.st_rdev;
  }
  return false;
}

PathKind pathKind(const char* path) {
  struct stat there;
  if (lstat(path, &there) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? PathKind::NOTHING : PathKind::OTHER;
  }
  return S_ISREG(there.st_mode) ? PathKind::REGULAR : PathKind::OTHER;
}

}  // namespace pelmora
