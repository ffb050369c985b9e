// Whether the output pelmora would create is its input under another name:
// opening it for writing would destroy the input while it is read. The
// platform's own file identities answer it (outputCheck_posix.cpp,
// outputCheck_win32.cpp).
#ifndef PELMORA_OUTPUTCHECK_HPP
#define PELMORA_OUTPUTCHECK_HPP

namespace pelmora {

// True when output is an existing regular file or FIFO that is the input
// (the same path, a hard or symbolic link), or a block device that is the
// input's device (through any device node). Terminals and character devices
// are never the input here.
bool outputIsInput(const char* input, const char* output);

}  // namespace pelmora

#endif
