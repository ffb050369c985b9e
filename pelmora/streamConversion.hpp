// The conversion of a whole input, a block at a time: read, convert, write in
// input order, with the reads and writes done by functions the caller gives
// (main's files, or a test's memory). An input of more than one block is cut
// into pieces, and each of two threads (a worker and the caller's) reads a
// piece, converts it and writes it in its turn, then reads the next: the
// reads, writes and conversions of the two overlap, and on two cores both
// stay busy. A smaller input stays on the caller's thread.
//
// Why the pieces convert on their own: a byte that is no lead byte always
// leaves the machine in its ground state (as a trail it completes a pair;
// otherwise it stands alone), and so does an even run of lead bytes after
// it. A piece is therefore cut after its last such byte and an even part of
// the lead bytes that follow; at most one lead byte is carried into the next
// piece, which then starts in the ground state as well.
#ifndef PELMORA_STREAMCONVERSION_HPP
#define PELMORA_STREAMCONVERSION_HPP

#include <cstddef>
#include <functional>
#include <memory>

#include "kernels/kernels.hpp"

namespace pelmora {

// The size of a block read: 128 KiB keeps the buffers in the second-level
// cache.
constexpr std::size_t BLOCK = std::size_t{1} << 17;

// Where a piece that starts in the ground state may end so that the machine
// is in its ground state there: n, or n - 1 when one lead byte must wait for
// its trail.
std::size_t safeCut(const unsigned char* piece, std::size_t n);

class StreamConversion {
 public:
  // Reads up to room bytes into buffer and returns how many: fewer than room
  // only at the end of the input or after a read error, which sets failed.
  using Reader = std::function<std::size_t(unsigned char* buffer, std::size_t room, bool& failed)>;
  // Writes all of data; false when that fails.
  using Writer = std::function<bool(const unsigned char* data, std::size_t size)>;
  enum class Outcome { DONE, READ_FAILED, WRITE_FAILED };

  // workers: how many threads read, convert and write beside the caller's
  // when the input is larger than a block.
  StreamConversion(const FastTables& tables, FastKernel kernel, Reader read, unsigned workers = 1);
  ~StreamConversion();
  StreamConversion(const StreamConversion&) = delete;
  StreamConversion& operator=(const StreamConversion&) = delete;

  // False when the first buffers could not be allocated.
  bool allocated() const;
  // Reads the first block: false after a read error, before anything else
  // has happened.
  bool readFirst();
  // Converts the input through its end (or its first NUL) and writes it. A
  // write error ends the run at once; a read error ends the input, and is
  // reported after what was read before it has been written.
  Outcome run(const Writer& write);

 private:
  struct Pipeline;
  std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace pelmora

#endif
