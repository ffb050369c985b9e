#include "streamConversion.hpp"

#include <condition_variable>
#include <cstring>
#include <deque>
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
  std::size_t begin = 0;  // the piece is in[begin, begin + size)
  std::size_t size = 0;
  std::size_t outSize = 0;
  bool last = false;   // nothing is read after this piece
  bool ended = false;  // its conversion met a NUL
  bool ready = false;  // converted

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
  std::vector<Slot> slots;
  bool allocated = false;

  // The reading side.
  bool inputEnded = false;
  bool readFailed = false;
  bool carrying = false;
  unsigned char carried = 0;

  // The workers and what they share.
  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable work;  // a piece was queued, or the run stops
  std::condition_variable done;  // a piece was converted
  std::deque<Slot*> queue;
  bool stopping = false;

  Pipeline(const FastTables& t, FastKernel k, Reader r, unsigned w)
      : tables(t), kernel(k), read(std::move(r)), workerCount(w), slots(1) {
    allocated = slots[0].allocate();
  }

  ~Pipeline() { stopWorkers(); }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Reads the next block into the slot, behind the byte carried from the
  // block before, and cuts it where the machine is in its ground state.
  void readInto(Slot& slot) {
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
    slot.ready = false;
  }

  void convert(Slot& slot) const {
    ConversionState state;  // every piece starts in the ground state
    unsigned char* end =
        kernel.convert(tables, state, slot.in.get() + slot.begin, slot.size, slot.out.get());
    slot.outSize = static_cast<std::size_t>(end - slot.out.get());
    slot.ended = state.ended;
  }

  // Takes the oldest queued piece and converts it with the lock released;
  // the queue must not be empty.
  void convertQueued(std::unique_lock<std::mutex>& lock) {
    Slot* slot = queue.front();
    queue.pop_front();
    lock.unlock();
    convert(*slot);
    lock.lock();
    slot->ready = true;
    done.notify_all();
  }

  void workerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      work.wait(lock, [this] { return stopping || !queue.empty(); });
      if (stopping) return;
      convertQueued(lock);
    }
  }

  // Starts the workers and the slots they need; false (and no worker) when
  // either cannot be had, and the run goes on in this thread.
  bool startWorkers() {
    if (workerCount == 0) return false;
    const std::size_t count = 2 * std::size_t{workerCount} + 2;
    try {
      slots.resize(count);
    } catch (const std::bad_alloc&) {
      slots.resize(1);
      return false;
    }
    for (std::size_t i = 1; i < count; ++i) {
      if (!slots[i].allocate()) {
        slots.resize(1);
        return false;
      }
    }
    try {
      for (unsigned i = 0; i < workerCount; ++i) workers.emplace_back([this] { workerLoop(); });
    } catch (const std::system_error&) {
      stopWorkers();
      return false;
    }
    return true;
  }

  void stopWorkers() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      queue.clear();
    }
    work.notify_all();
    for (std::thread& worker : workers) worker.join();
    workers.clear();
  }

  void submit(Slot& slot) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(&slot);
    }
    work.notify_one();
  }

  // Waits until the slot is converted, converting queued pieces meanwhile
  // rather than idling.
  void waitFor(const Slot& slot) {
    std::unique_lock<std::mutex> lock(mutex);
    while (!slot.ready) {
      if (queue.empty()) {
        done.wait(lock);
      } else {
        convertQueued(lock);
      }
    }
  }

  Outcome finish(bool writeFailed) {
    stopWorkers();
    if (writeFailed) return Outcome::WRITE_FAILED;
    return readFailed ? Outcome::READ_FAILED : Outcome::DONE;
  }

  // One thread: read, convert, write, block after block.
  Outcome runAlone(const Writer& write) {
    Slot& slot = slots[0];
    for (;;) {
      convert(slot);
      if (!write(slot.out.get(), slot.outSize)) return finish(true);
      if (slot.ended || slot.last) return finish(false);
      readInto(slot);
    }
  }

  // With workers: this thread reads ahead into free slots, converts queued
  // pieces while it waits, and writes the converted pieces in the order they
  // were read.
  Outcome runWorkers(const Writer& write) {
    const std::size_t count = slots.size();
    std::size_t submitted = 0;
    std::size_t written = 0;
    submit(slots[submitted++ % count]);
    for (;;) {
      while (!inputEnded && submitted - written < count) {
        Slot& slot = slots[submitted++ % count];
        readInto(slot);
        submit(slot);
      }
      Slot& next = slots[written++ % count];
      waitFor(next);
      if (!write(next.out.get(), next.outSize)) return finish(true);
      // A NUL is only ever in the last piece read: nothing is read after it.
      if (next.ended || next.last) return finish(false);
    }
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
  if (!p.slots[0].last && p.startWorkers()) return p.runWorkers(write);
  return p.runAlone(write);
}

}  // namespace pelmora
