// The conversion of a whole input, a piece at a time: read, convert, write in
// input order, with the reads and writes done by functions the caller gives
// (main's files, or a test's memory). The pieces come from a PieceReader
// (pieceReader.hpp), cut so that each converts on its own, and are written in
// their turn (writeTurn.hpp). An input of more than one block is converted by
// threads of their own, each of which reads a piece, converts it, writes it
// in its turn and reads again: the reads, writes and conversions of the two
// overlap, and on two cores both stay busy. A smaller input stays on the
// caller's thread.
#ifndef PELMORA_STREAMCONVERSION_HPP
#define PELMORA_STREAMCONVERSION_HPP

#include <cstddef>
#include <functional>
#include <memory>

#include "kernels/kernels.hpp"
#include "pieceReader.hpp"

namespace pelmora {

// How the pieces are converted: by a kernel over the fast tables, or, with
// no fast tables, by the plain path straight from the loaded tables.
struct PieceConversion {
  const FastTables* tables = nullptr;
  FastKernel kernel = {"plain", nullptr};
  const char* lineEnd = "\n";
};

class StreamConversion {
 public:
  using Reader = PieceReader::Read;
  // Writes all of data; false when that fails.
  using Writer = std::function<bool(const unsigned char* data, std::size_t size)>;
  // Sees each piece's input in input order, after its output was written,
  // with what its conversion noted and its LFs (InputReport::take).
  using Watcher = std::function<void(const unsigned char* in, std::size_t size, bool noted,
                                     std::size_t lineFeeds)>;
  enum class Outcome { DONE, READ_FAILED, WRITE_FAILED };
  // What could not be allocated: the first piece's input or output block.
  enum class Shortage { NONE, INPUT_BLOCK, OUTPUT_BLOCK };

  // threads: how many threads convert an input larger than a block (1: the
  // caller's alone).
  StreamConversion(Reader read, unsigned threads);
  // Waits for every thread, also one still blocked in a read after a failed
  // run (see run()).
  ~StreamConversion();
  StreamConversion(const StreamConversion&) = delete;
  StreamConversion& operator=(const StreamConversion&) = delete;

  Shortage shortage() const;
  // Reads the first block: false after a read error, before anything else
  // has happened.
  bool readFirst();
  // After readFirst: the whole input was in the first block, and it is
  // smaller than n bytes.
  bool smallerThan(std::size_t n) const;
  // After readFirst: the first piece's bytes, up to its first n (fewer when
  // the input is shorter).
  std::size_t firstBytes(unsigned char* into, std::size_t n) const;
  // Converts the input through its end (or its first NUL) and writes it. A
  // read error ends the input, and is reported after what was read before it
  // has been written. A write error ends the run at once: run() returns
  // without waiting for a thread that is blocked in a read (a pipe whose
  // writer pauses may hold it for ever), so a caller that must not wait ends
  // the process rather than destroy this object.
  Outcome run(const PieceConversion& how, Writer write, Watcher watch = nullptr);

 private:
  struct Lanes;
  std::unique_ptr<Lanes> lanes_;
};

}  // namespace pelmora

#endif
