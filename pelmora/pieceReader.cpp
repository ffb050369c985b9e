#include "pieceReader.hpp"

#include <cstdint>
#include <cstring>
#include <new>

#include "awake.hpp"
#include "settingKanji.hpp"
#include "shiftJIStoUTF8.hpp"

namespace pelmora {

std::size_t safeCut(const unsigned char* piece, std::size_t n) {
  std::size_t ground = n;  // just after the last byte that is no lead byte
  while (ground > 0 && isLead(piece[ground - 1])) --ground;
  return n - ((n - ground) & 1);
}

bool holdsNul(const unsigned char* p, std::size_t n) {
#ifdef __MSVCRT__
  // msvcrt's memchr, the C library of the Windows builds, looks at one byte
  // at a time: a block took it 40 us, under the read lock. Here a word at a
  // time, and a word's bytes all at once (a zero byte is the only one whose
  // value less one sets its high bit where the byte's own is clear), over
  // chunks without a branch inside, which the compiler may widen further.
  using Word = std::uintptr_t;
  constexpr Word ONES = ~Word{0} / 0xFF;
  constexpr Word HIGHS = ONES << 7;
  constexpr std::size_t CHUNK = 256;
  std::size_t at = 0;
  for (; at + CHUNK <= n; at += CHUNK) {
    Word zeros = 0;
    for (std::size_t k = 0; k < CHUNK; k += sizeof(Word)) {
      Word word;
      std::memcpy(&word, p + at + k, sizeof word);
      zeros |= (word - ONES) & ~word;
    }
    if ((zeros & HIGHS) != 0) return true;
  }
  for (; at < n; ++at) {
    if (p[at] == 0) return true;
  }
  return false;
#else
  return std::memchr(p, 0, n) != nullptr;
#endif
}

bool Piece::allocateIn() {
  in.reset(new (std::nothrow) unsigned char[1 + BLOCK]);
  return in != nullptr;
}

bool Piece::allocateOut() {
  out.reset(new (std::nothrow) unsigned char[outputRoom(1 + BLOCK)]);
  return out != nullptr;
}

bool PieceReader::next(Piece& piece) {
  // A lane that finds the other reading waits awake: the read ends soon, and
  // a lock that sleeps costs a system call on each side (awake.hpp).
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  if (!waitAwake([&lock] { return lock.try_lock(); })) lock.lock();
  if (ended_) return false;
  piece.number = count_++;
  piece.begin = 1;
  if (carrying_) {
    piece.in[0] = carried_;
    piece.begin = 0;
    carrying_ = false;
  }
  bool failed = false;
  const std::size_t got = read_(piece.in.get() + 1, BLOCK, failed);
  failed_ = failed_ || failed;
  piece.size = (1 - piece.begin) + got;
  // A short read is the end of the input (or a read error), and a NUL ends
  // it too: nothing after it is read.
  piece.last = got < BLOCK || failed || holdsNul(piece.in.get() + 1, got);
  ended_ = piece.last;
  if (!piece.last) {
    const std::size_t cut = safeCut(piece.in.get() + piece.begin, piece.size);
    if (cut < piece.size) {
      carrying_ = true;
      carried_ = piece.in[piece.begin + cut];
      piece.size = cut;
    }
  }
  return true;
}

bool PieceReader::failed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

}  // namespace pelmora
