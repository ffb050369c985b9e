#include "streamConversion.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "settingKanji.hpp"

namespace pelmora {

std::size_t safeCut(const unsigned char* piece, std::size_t n) {
  std::size_t ground = n;  // just after the last byte that is no lead byte
  while (ground > 0 && isLead(piece[ground - 1])) --ground;
  return n - ((n - ground) & 1);
}

namespace {

// One piece on its way: the bytes read (after room for a carried lead byte),
// and what they convert to.
struct Slot {
  std::unique_ptr<unsigned char[]> in;
  std::unique_ptr<unsigned char[]> out;
  std::size_t number = 0;  // the pieces read before this one
  std::size_t begin = 0;   // the piece is in[begin, begin + size)
  std::size_t size = 0;
  std::size_t outSize = 0;
  bool last = false;   // nothing is read after this piece
  bool ended = false;  // its conversion met a NUL

  bool allocate() {
    in.reset(new (std::nothrow) unsigned char[1 + BLOCK]);
    out.reset(new (std::nothrow) unsigned char[outputRoom(1 + BLOCK)]);
    return in && out;
  }
};

}  // namespace

struct StreamConversion::Pipeline {
  const FastTables& tables;
  FastKernel kernel;
  Reader read;
  unsigned workerCount;
  std::vector<Slot> slots;  // one per thread, the caller's first
  bool allocated = false;

  // The reading side, one thread at a time.
  std::mutex readMutex;
  std::size_t readCount = 0;  // pieces read so far
  bool inputEnded = false;
  bool readFailed = false;
  bool carrying = false;
  unsigned char carried = 0;

  // The writing side: pieces are written in the order they were read. The
  // turn changes under writeMutex and is read without it while a thread
  // waits awake.
  static constexpr std::size_t STOPPED = ~std::size_t{0};
  std::mutex writeMutex;
  std::condition_variable turnChanged;
  // The number of the piece to write next, or STOPPED once the last piece is
  // written or a write failed.
  std::atomic<std::size_t> turn{0};
  bool writeFailed = false;
  static constexpr std::chrono::microseconds AWAKE{200};

  std::vector<std::thread> workers;

  Pipeline(const FastTables& t, FastKernel k, Reader r, unsigned w)
      : tables(t), kernel(k), read(std::move(r)), workerCount(w), slots(1) {
    allocated = slots[0].allocate();
  }

  ~Pipeline() { joinWorkers(); }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Reads the next block into the slot, behind the byte carried from the
  // block before, and cuts it where the machine is in its ground state.
  void readInto(Slot& slot) {
    slot.number = readCount++;
    slot.begin = 1;
    if (carrying) {
      slot.in[0] = carried;
      slot.begin = 0;
      carrying = false;
    }
    bool failed = false;
    const std::size_t got = read(slot.in.get() + 1, BLOCK, failed);
    readFailed = readFailed || failed;
    slot.size = (1 - slot.begin) + got;
    // A short read is the end of the input (or a read error), and a NUL ends
    // it too: nothing after it is read.
    slot.last = got < BLOCK || failed || std::memchr(slot.in.get() + 1, 0, got) != nullptr;
    inputEnded = slot.last;
    if (!slot.last) {
      const std::size_t cut = safeCut(slot.in.get() + slot.begin, slot.size);
      if (cut < slot.size) {
        carrying = true;
        carried = slot.in[slot.begin + cut];
        slot.size = cut;
      }
    }
  }

  // Reads the next piece into the slot; false once the input has ended or
  // the run stops.
  bool readNext(Slot& slot) {
    if (turn.load(std::memory_order_acquire) == STOPPED) return false;
    const std::lock_guard<std::mutex> lock(readMutex);
    if (inputEnded) return false;
    readInto(slot);
    return true;
  }

  void convert(Slot& slot) const {
    ConversionState state;  // every piece starts in the ground state
    unsigned char* end =
        kernel.convert(tables, state, slot.in.get() + slot.begin, slot.size, slot.out.get());
    slot.outSize = static_cast<std::size_t>(end - slot.out.get());
    slot.ended = state.ended;
  }

  // Waits for the slot's turn and writes it; false when the run stops
  // instead, or with this piece (a write failed, or it was the last).
  bool writeInTurn(const Slot& slot, const Writer& write) {
    // The turn usually comes within a write's time: waiting for it awake a
    // little saves the wake-up, which on some systems takes as long as the
    // write itself. A slow output still finds this thread asleep.
    const auto turnCame = [&] {
      const std::size_t now = turn.load(std::memory_order_acquire);
      return now == slot.number || now == STOPPED;
    };
    const auto giveUp = std::chrono::steady_clock::now() + AWAKE;
    while (!turnCame() && std::chrono::steady_clock::now() <= giveUp) std::this_thread::yield();
    {
      std::unique_lock<std::mutex> lock(writeMutex);
      turnChanged.wait(lock, turnCame);
      if (turn.load(std::memory_order_relaxed) == STOPPED) return false;
    }
    // Only the piece whose turn it is writes, so the write needs no lock.
    const bool wrote = write(slot.out.get(), slot.outSize);
    // A NUL is only ever in the last piece read: nothing is read after it.
    const bool goOn = wrote && !slot.ended && !slot.last;
    {
      const std::lock_guard<std::mutex> lock(writeMutex);
      writeFailed = !wrote;
      turn.store(goOn ? slot.number + 1 : STOPPED, std::memory_order_release);
    }
    turnChanged.notify_all();
    return goOn;
  }

  // What each thread does: convert its piece, write it in its turn, read the
  // next, until the input ends or the run stops. While one thread writes,
  // the other reads and converts, so neither the reads nor the writes wait
  // on the conversion.
  void lane(Slot& slot, const Writer& write, bool haveRead) {
    while (haveRead || readNext(slot)) {
      haveRead = false;
      convert(slot);
      if (!writeInTurn(slot, write)) return;
    }
  }

  // Starts as many of the workers as can have a slot and a thread; those
  // that cannot leave their share to the others.
  void startWorkers(const Writer& write) {
    try {
      slots.reserve(std::size_t{workerCount} + 1);
      workers.reserve(workerCount);
      while (slots.size() <= workerCount) {
        slots.emplace_back();
        if (!slots.back().allocate()) {
          slots.pop_back();
          break;
        }
      }
      for (std::size_t i = 1; i < slots.size(); ++i) {
        workers.emplace_back([this, &write, i] { lane(slots[i], write, false); });
      }
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {
    }
  }

  void joinWorkers() {
    for (std::thread& worker : workers) worker.join();
    workers.clear();
  }
};

StreamConversion::StreamConversion(const FastTables& tables, FastKernel kernel, Reader read,
                                   unsigned workers)
    : pipeline_(std::make_unique<Pipeline>(tables, kernel, std::move(read), workers)) {}

StreamConversion::~StreamConversion() = default;

bool StreamConversion::allocated() const { return pipeline_->allocated; }

bool StreamConversion::readFirst() {
  pipeline_->readInto(pipeline_->slots[0]);
  return !pipeline_->readFailed;
}

StreamConversion::Outcome StreamConversion::run(const Writer& write) {
  Pipeline& p = *pipeline_;
  // An input of one block stays on this thread.
  if (!p.slots[0].last) p.startWorkers(write);
  p.lane(p.slots[0], write, true);
  p.joinWorkers();
  if (p.writeFailed) return Outcome::WRITE_FAILED;
  return p.readFailed ? Outcome::READ_FAILED : Outcome::DONE;
}

}  // namespace pelmora
