#include "streamConversion.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "writeTurn.hpp"

namespace pelmora {

struct StreamConversion::Lanes {
  PieceConversion how;
  PieceReader reader;
  WriteTurn turn;
  Writer write;
  Watcher watch;
  unsigned threadCount;
  std::vector<Piece> pieces;  // one per lane; the first holds the first block
  Shortage shortage = Shortage::NONE;
  std::atomic<bool> writeFailed{false};
  std::vector<std::thread> threads;

  Lanes(Reader read, unsigned n) : reader(std::move(read)), threadCount(n), pieces(1) {
    if (!pieces[0].allocateIn()) {
      shortage = Shortage::INPUT_BLOCK;
    } else if (!pieces[0].allocateOut()) {
      shortage = Shortage::OUTPUT_BLOCK;
    }
  }

  ~Lanes() {
    for (std::thread& thread : threads) thread.join();
  }
  Lanes(const Lanes&) = delete;
  Lanes& operator=(const Lanes&) = delete;

  void convert(Piece& piece) const {
    ConversionState state;  // every piece starts in the ground state
    const unsigned char* in = piece.in.get() + piece.begin;
    unsigned char* end =
        how.tables != nullptr
            ? how.kernel.convert(*how.tables, state, in, piece.size, piece.out.get())
            : convertReference(state, in, piece.size, piece.out.get(), how.lineEnd);
    piece.outSize = static_cast<std::size_t>(end - piece.out.get());
    piece.ended = state.ended;
    piece.noted = state.noted || state.ended || state.leadPending;
    piece.lineFeeds = state.lineFeeds;
  }

  // Writes the piece in its turn; false when the run stops instead, or with
  // this piece (a write failed, or it was the last).
  bool writeInTurn(const Piece& piece) {
    if (!turn.await(piece.number)) return false;
    // Only the piece whose turn it is writes, so the write needs no lock.
    const bool wrote = write(piece.out.get(), piece.outSize);
    if (!wrote) writeFailed.store(true, std::memory_order_relaxed);
    if (wrote && watch) {
      watch(piece.in.get() + piece.begin, piece.size, piece.noted, piece.lineFeeds);
    }
    // A NUL is only ever in the last piece read: nothing is read after it.
    const bool goOn = wrote && !piece.ended && !piece.last;
    turn.pass(piece.number, goOn);
    return goOn;
  }

  // One lane: read, convert, write in turn, until the input ends or the run
  // stops. While one lane writes, the other reads and converts, so neither
  // the reads nor the writes wait on the conversion.
  void lane(Piece& piece, bool haveRead) {
    while (haveRead || (!turn.stopped() && reader.next(piece))) {
      haveRead = false;
      if (turn.stopped()) return;  // the run failed while this lane read
      convert(piece);
      if (!writeInTurn(piece)) return;
    }
  }

  // Starts the lanes that can have a piece and a thread; the first takes the
  // first block. False when none could start.
  bool startThreads() {
    try {
      pieces.reserve(threadCount);
      threads.reserve(threadCount);
      while (pieces.size() < threadCount) {
        Piece piece;
        if (!piece.allocateIn() || !piece.allocateOut()) break;
        pieces.push_back(std::move(piece));
      }
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        threads.emplace_back([this, i] { lane(pieces[i], i == 0); });
      }
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
    return !threads.empty();
  }
};

StreamConversion::StreamConversion(Reader read, unsigned threads)
    : lanes_(std::make_unique<Lanes>(std::move(read), threads)) {}

StreamConversion::~StreamConversion() = default;

StreamConversion::Shortage StreamConversion::shortage() const { return lanes_->shortage; }

bool StreamConversion::readFirst() {
  lanes_->reader.next(lanes_->pieces[0]);
  return !lanes_->reader.failed();
}

bool StreamConversion::smallerThan(std::size_t n) const {
  const Piece& first = lanes_->pieces[0];
  return first.last && first.size < n;
}

std::size_t StreamConversion::firstBytes(unsigned char* into, std::size_t n) const {
  const Piece& first = lanes_->pieces[0];
  const std::size_t size = first.size < n ? first.size : n;
  std::copy_n(first.in.get() + first.begin, size, into);
  return size;
}

StreamConversion::Outcome StreamConversion::run(const PieceConversion& how, Writer write,
                                                Watcher watch) {
  Lanes& l = *lanes_;
  l.how = how;
  l.write = std::move(write);
  l.watch = std::move(watch);
  // An input of one block stays on this thread; so does a larger one when
  // one thread is asked for or no other can start. Otherwise this thread
  // only waits for the lanes, so that it is never the one held in a read
  // when a write fails.
  if (l.pieces[0].last || l.threadCount < 2 || !l.startThreads()) {
    l.lane(l.pieces[0], true);
  } else {
    l.turn.awaitStop();
    // After a failed write a lane may be held in a read for ever: it is
    // left to the destructor, or to the end of the process.
    if (!l.writeFailed.load(std::memory_order_relaxed)) {
      for (std::thread& thread : l.threads) thread.join();
      l.threads.clear();
    }
  }
  if (l.writeFailed.load(std::memory_order_relaxed)) return Outcome::WRITE_FAILED;
  return l.reader.failed() ? Outcome::READ_FAILED : Outcome::DONE;
}

}  // namespace pelmora
