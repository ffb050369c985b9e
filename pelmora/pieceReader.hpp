// The reading side of the stream conversion: the input read a block at a
// time into pieces, one reader at a time and in input order, each piece cut
// where the conversion's machine is in its ground state, so that every piece
// converts on its own.
//
// Why the pieces convert on their own: a byte that is no lead byte always
// leaves the machine in its ground state (as a trail it completes a pair;
// otherwise it stands alone), and so does an even run of lead bytes after
// it. A piece is therefore cut after its last such byte and an even part of
// the lead bytes that follow; at most one lead byte is carried into the next
// piece, which then starts in the ground state as well.
#ifndef PELMORA_PIECEREADER_HPP
#define PELMORA_PIECEREADER_HPP

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace pelmora {

// The size of a block read: 128 KiB keeps the buffers in the second-level
// cache.
constexpr std::size_t BLOCK = std::size_t{1} << 17;

// Where a piece that starts in the ground state may end so that the machine
// is in its ground state there: n, or n - 1 when one lead byte must wait for
// its trail.
std::size_t safeCut(const unsigned char* piece, std::size_t n);

// Whether n bytes from p hold a NUL, which ends the input.
bool holdsNul(const unsigned char* p, std::size_t n);

// One piece on its way: the bytes read (after room for a carried lead byte),
// and what they convert to.
struct Piece {
  std::unique_ptr<unsigned char[]> in;
  std::unique_ptr<unsigned char[]> out;
  std::size_t number = 0;  // the pieces read before this one
  std::size_t begin = 0;   // the piece is in[begin, begin + size)
  std::size_t size = 0;
  std::size_t outSize = 0;
  bool last = false;   // nothing is read after this piece
  bool ended = false;  // its conversion met a NUL
  // What its conversion saw for the report (ConversionState): something to
  // look at closely (a NUL, and a lead byte left waiting, too), and its LFs.
  bool noted = false;
  std::size_t lineFeeds = 0;

  // The buffers, each false when it cannot be allocated.
  bool allocateIn();
  bool allocateOut();
};

class PieceReader {
 public:
  // Reads up to room bytes into buffer and returns how many: fewer than room
  // only at the end of the input or after a read error, which sets failed.
  using Read = std::function<std::size_t(unsigned char* buffer, std::size_t room, bool& failed)>;

  explicit PieceReader(Read read) : read_(std::move(read)) {}

  // Reads the next piece into the piece's buffers, behind the lead byte
  // carried from the piece before; false once the input has ended (its end,
  // a NUL or a read error ended the piece before). Safe from any thread: one
  // reads at a time.
  bool next(Piece& piece);
  // A read error ended the input.
  bool failed() const;

 private:
  Read read_;
  mutable std::mutex mutex_;
  std::size_t count_ = 0;  // pieces read so far
  bool ended_ = false;
  bool failed_ = false;
  bool carrying_ = false;
  unsigned char carried_ = 0;
};

}  // namespace pelmora

#endif
