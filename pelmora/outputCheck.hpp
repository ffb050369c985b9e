// What pelmora must know of its output's path before it opens it: whether it
// is the input under another name (opening it for writing would destroy the
// input while it is read), and whether a failed run may remove what it wrote
// there. The platform's own file information answers both
// (outputCheck_posix.cpp, outputCheck_win32.cpp).
#ifndef PELMORA_OUTPUTCHECK_HPP
#define PELMORA_OUTPUTCHECK_HPP

namespace pelmora {

// True when output is an existing regular file or FIFO that is the input
// (the same path, a hard or symbolic link), or a block device that is the
// input's device (through any device node). Terminals and character devices
// are never the input here.
bool outputIsInput(const char* input, const char* output);

// What a path names, a symbolic link at its end not followed: nothing (no
// such file, or a directory on the way that is none), a regular file, or
// anything else (a device, a pipe, a link, a directory, or a path that
// cannot be looked at).
enum class PathKind { NOTHING, REGULAR, OTHER };
PathKind pathKind(const char* path);

}  // namespace pelmora

#endif
