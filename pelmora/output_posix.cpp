// The output on POSIX systems. What is compared, emptied and removed is
// known by what the run has open: the input's and the output's descriptors,
// and the output's device and inode numbers taken at the open.
//
// A regular output is guarded from its open to the end of the decision on
// it. Its phase says who acts on it: the run's thread (keep, abandon), or a
// signal handler, on whichever thread the signal lands. Neither acts while
// the other does, and no write begins once a handler has taken the output:
// writes and decisions run with every signal blocked on their thread, so a
// handler never runs inside one, and a handler waits for a write under way
// on another thread to end before it empties the file, sleeping meanwhile:
// a write to a stalled file system may take seconds. A write goes out in
// pieces, and no piece begins once a handler has taken the output. The
// handler does only what a handler may (ftruncate, lstat, unlink,
// nanosleep, raise). klep's list (klep/listFile_posix.cpp) is guarded the
// same way: keep them in step.
//
// A regular output is locked (flock) from before it is emptied until it is
// closed: a second run into the same file while one is under way is
// refused, and leaves it alone.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <initializer_list>

#include "output.hpp"

// Files of 2 GiB and more open and measure on 32-bit systems too.
static_assert(sizeof(off_t) == 8, "the build asks for 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace pelmora {

namespace {

enum Phase : int {
  UNGUARDED,  // no output, or one that is never removed
  GUARDED,    // open and written; a handler abandons it
  SETTLING,   // the run's thread keeps or abandons it
  HANDLED,    // a handler has taken it: no write begins
  SETTLED,    // kept or abandoned
};

// The output, set before the phase becomes GUARDED and read by a handler
// only after it has taken the output from GUARDED.
int outputFd = -1;
bool guarded = false;  // written and read only by the run's own calls
const char* outputName = nullptr;
dev_t outputDevice = 0;
ino_t outputInode = 0;

std::atomic<int> phase{UNGUARDED};
std::atomic<int> writing{0};  // writes under way
static_assert(std::atomic<int>::is_always_lock_free, "a handler may only use lock-free atomics");

// Every signal blocked on this thread while it lives.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

// Whether the output (opened or looked at) is the input: the same regular
// file or FIFO, or the same block device through any node.
bool isInput(const struct stat& output, const struct stat& input) {
  if (S_ISREG(output.st_mode) || S_ISFIFO(output.st_mode)) {
    return output.st_dev == input.st_dev && output.st_ino == input.st_ino;
  }
  if (S_ISBLK(output.st_mode)) {
    return S_ISBLK(input.st_mode) && output.st_rdev == input.st_rdev;
  }
  return false;
}

// Removes the output's name if it still names the file that was opened. A
// name that cannot be looked at is asked about once more (a passing fault),
// then left alone rather than removed unseen.
void removeIfStillOutput() {
  if (outputName == nullptr) return;  // a name never removed
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat there;
    if (lstat(outputName, &there) == 0) {
      if (there.st_dev == outputDevice && there.st_ino == outputInode) unlink(outputName);
      return;
    }
    if (errno == ENOENT || errno == ENOTDIR) return;
  }
}

// The rule of a failed run, for a guarded output; safe in a handler.
void emptyAndRemove() {
  ftruncate(outputFd, 0);  // other links to it keep nothing either
  removeIfStillOutput();
}

// A millisecond's sleep, for a handler that waits on another thread.
void nap() {
  const timespec millisecond{0, 1000000};
  nanosleep(&millisecond, nullptr);
}

extern "C" void onSignal(int signal) {
  int expected = GUARDED;
  if (phase.compare_exchange_strong(expected, HANDLED)) {
    while (writing.load() != 0) nap();  // a write on another thread ends, and no other begins
    emptyAndRemove();
  } else if (expected == SETTLING || expected == HANDLED) {
    // The run's thread settles the output, or another handler ends the
    // process: the process ends once that is done.
    while (phase.load() == SETTLING) nap();
    if (expected == HANDLED) {
      for (;;) pause();
    }
  }
  ::signal(signal, SIG_DFL);
  raise(signal);  // delivered, by its default action, when this returns
}

void catchSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigfillset(&action.sa_mask);  // no other signal's handler runs inside this one
  struct sigaction old {};
  if (sigaction(signal, &action, &old) == 0 && old.sa_handler == SIG_IGN) {
    sigaction(signal, &old, nullptr);  // ignored from the start (nohup): stays ignored
  }
}

// Every signal whose default action ends the process, but SIGKILL and SIGSTOP,
// which cannot be caught, and SIGXFSZ, which makes a write fail instead. Set
// once, with every signal blocked, as a guarded output is opened: a run that
// never opens one never pays for them.
void catchEndingSignals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (const int signal :
       {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
        SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS}) {
    catchSignal(signal);
  }
#ifdef SIGSTKFLT
  catchSignal(SIGSTKFLT);
#endif
#ifdef SIGIO
  catchSignal(SIGIO);
#endif
#ifdef SIGPWR
  catchSignal(SIGPWR);
#endif
#ifdef SIGEMT
  catchSignal(SIGEMT);
#endif
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) catchSignal(signal);
#endif
}

// The largest piece a guarded output is written in: once a handler has
// taken the output, no more than this goes to a file system that answers
// slowly.
constexpr std::size_t GUARDED_PIECE = std::size_t{1} << 20;

// Writes all of data; for a guarded output, in pieces of which none begins
// once a handler has taken the output.
bool writeAll(int fd, const unsigned char* data, std::size_t size, bool inPieces) {
  while (size > 0) {
    if (inPieces && phase.load() != GUARDED) return false;
    const ssize_t wrote = ::write(fd, data, inPieces ? std::min(size, GUARDED_PIECE) : size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// Whether another run holds the regular file open as its output (its lock);
// a file system without such locks lets every run write.
bool heldElsewhere(int fd) { return flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK; }

// Guards an open regular output from here on: emptied through its
// descriptor now and by a failed or interrupted run; its name (when it is
// one to remove) removed then too. Every signal waits meanwhile, and finds
// the handlers set.
bool guard(int fd, const char* removable, const struct stat& opened) {
  const SignalsBlocked blocked;
  catchEndingSignals();
  outputFd = fd;
  outputName = removable;
  outputDevice = opened.st_dev;
  outputInode = opened.st_ino;
  guarded = true;
  phase.store(GUARDED);
  return ftruncate(fd, 0) == 0;
}

// An output whose name is never removed (a device, a FIFO, a symbolic
// link, or what the name became meanwhile): opened as the name says, the
// open free to wait (a FIFO without a reader) and to be interrupted as any
// wait is. A regular file behind it is emptied, as opening for writing
// does, unless it is the input, and guarded: a failed run empties it again.
Output::Opened openUnguarded(const char* name, int fd, const struct stat& input, bool& open) {
  if (fd < 0) fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Output::Opened::NO;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || isInput(opened, input) ||
      (S_ISREG(opened.st_mode) && heldElsewhere(fd))) {
    close(fd);
    return Output::Opened::NO;
  }
  open = true;
  outputFd = fd;
  if (S_ISREG(opened.st_mode) && !guard(fd, nullptr, opened)) return Output::Opened::NO;
  return Output::Opened::YES;
}

}  // namespace

Output::~Output() {
  if (open_) abandon();
}

Output::Opened Output::open(const char* name, std::FILE* input) {
  // One output after another in a call: nothing of the last one's guard
  // holds for this one until it is up again.
  guarded = false;
  outputName = nullptr;
  // The input, as it is open, and what the name says now; a symbolic link
  // is asked about as itself and then as what it leads to. A question that
  // fails for any reason but "no such file" gets no guess: the output is
  // not opened.
  struct stat in;
  if (fstat(fileno(input), &in) != 0) return Opened::NO;
  struct stat there;
  bool exists = true;
  if (lstat(name, &there) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return Opened::NO;
    exists = false;
  } else if (S_ISLNK(there.st_mode)) {
    struct stat target;
    if (stat(name, &target) == 0) {
      if (isInput(target, in)) return Opened::NO;
    } else if (errno != ENOENT) {
      return Opened::NO;
    }
  } else if (isInput(there, in)) {
    return Opened::NO;
  }
  // A file-size limit makes a write fail, to be told, instead of ending the
  // process.
  signal(SIGXFSZ, SIG_IGN);
  if (exists && !S_ISREG(there.st_mode)) {
    const Opened opened = openUnguarded(name, -1, in, open_);
    if (opened == Opened::NO && open_) abandon();
    return opened;
  }

  // A new or regular output: its guard is up from the moment it exists. The
  // open cannot wait (O_NONBLOCK: a FIFO put there meanwhile fails at once)
  // nor follow a link put there meanwhile, and empties nothing: the file is
  // emptied through its descriptor once it is known not to be the input.
  // Every signal waits until the guard is up.
  const SignalsBlocked blocked;
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Opened::NO;
  struct stat opened;
  int asked = fstat(fd, &opened);
  if (asked != 0) asked = fstat(fd, &opened);  // once more: a passing fault
  if (asked != 0) {
    close(fd);
    return Opened::NO;
  }
  if (!S_ISREG(opened.st_mode)) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const Opened kept = openUnguarded(name, fd, in, open_);
    if (kept == Opened::NO && open_) abandon();
    return kept;
  }
  if (isInput(opened, in) || heldElsewhere(fd)) {
    close(fd);
    return Opened::NO;
  }
  open_ = true;
  if (!guard(fd, name, opened)) {
    abandon();
    return Opened::NO;
  }
  return Opened::YES;
}

bool Output::write(const unsigned char* data, std::size_t size) {
  if (!guarded) return writeAll(outputFd, data, size, false);
  const SignalsBlocked blocked;
  writing.fetch_add(1);
  const bool wrote = writeAll(outputFd, data, size, true);
  writing.fetch_sub(1);
  return wrote;
}

bool Output::keep() {
  open_ = false;
  if (!guarded) return close(outputFd) == 0;
  const SignalsBlocked blocked;
  int expected = GUARDED;
  if (!phase.compare_exchange_strong(expected, SETTLING)) {
    for (;;) pause();  // a handler on another thread ends the process
  }
  // A failed close may have lost what was written: the file is then no
  // output, and a spare descriptor empties it as abandoning does.
  const int spare = dup(outputFd);
  const bool closed = close(outputFd) == 0;
  if (!closed) {
    if (spare >= 0) ftruncate(spare, 0);
    removeIfStillOutput();
  }
  if (spare >= 0) close(spare);
  phase.store(SETTLED);
  return closed;
}

void Output::abandon() {
  open_ = false;
  if (!guarded) {
    close(outputFd);
    return;
  }
  const SignalsBlocked blocked;
  int expected = GUARDED;
  if (!phase.compare_exchange_strong(expected, SETTLING)) {
    for (;;) pause();  // a handler on another thread ends the process
  }
  emptyAndRemove();
  close(outputFd);
  phase.store(SETTLED);
}

}  // namespace pelmora
