// The list on POSIX systems, known by its descriptor from its creation on.
//
// A regular list is guarded from its creation to the end of the decision on
// it. Its phase says who acts on it: the run (keep, abandon, with every
// signal blocked while it decides) or a signal handler, which empties the
// list through its descriptor and never opens a name: a list that is a FIFO
// whose reader has gone would hold an open for ever. klep runs on one
// thread, so a handler runs between two of its calls, never inside a write.
// pelmora's output (pelmora/output_posix.cpp) is guarded the same way: keep
// them in step.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "listFile.hpp"

namespace klep {

namespace {

enum Phase : int {
  UNGUARDED,  // no list, or one that is no regular file
  GUARDED,    // a handler empties it
  SETTLING,   // the run keeps it or empties it
};

int listFd = -1;
bool guarded = false;
volatile sig_atomic_t phase = UNGUARDED;

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

extern "C" void onSignal(int signal) {
  if (phase == GUARDED) ftruncate(listFd, 0);
  ::signal(signal, SIG_DFL);
  raise(signal);  // delivered, by its default action, when this returns
}

void catchSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigfillset(&action.sa_mask);
  struct sigaction old {};
  if (sigaction(signal, &action, &old) == 0 && old.sa_handler == SIG_IGN) {
    sigaction(signal, &old, nullptr);  // ignored from the start (nohup): stays ignored
  }
}

// Every signal whose default action ends the process, but SIGKILL and SIGSTOP,
// which cannot be caught, and SIGXFSZ, which makes a write fail instead; set
// with every signal blocked, as a regular list is created.
void catchEndingSignals() {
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

}  // namespace

ListFile::~ListFile() {
  if (open_) abandon();
}

bool ListFile::open(const char* name, std::FILE* patternFile) {
  struct stat patterns {};
  if (patternFile != nullptr && fstat(fileno(patternFile), &patterns) != 0) return false;
  // A file-size limit makes a write fail, to be told, instead of ending the
  // process.
  signal(SIGXFSZ, SIG_IGN);
  {
    // The open cannot wait here (O_NONBLOCK: a FIFO without a reader fails at
    // once) and empties nothing: a regular list is emptied through its
    // descriptor once its guard is up.
    const SignalsBlocked blocked;
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
      struct stat opened;
      int asked = fstat(fd, &opened);
      if (asked != 0) asked = fstat(fd, &opened);  // once more: a passing fault
      if (asked != 0) {
        ftruncate(fd, 0);  // a list that may be regular is no list
        close(fd);
        return false;
      }
      const bool isPatternFile = patternFile != nullptr && opened.st_dev == patterns.st_dev &&
                                 opened.st_ino == patterns.st_ino;
      // Another run's list (a system without such locks lets every run
      // write; only a lock that is held refuses).
      const bool held =
          S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
      if (isPatternFile || held) {
        close(fd);
        return false;
      }
      listFd = fd;
      open_ = true;
      if (!S_ISREG(opened.st_mode)) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return true;
      }
      catchEndingSignals();
      guarded = true;
      phase = GUARDED;
      if (ftruncate(fd, 0) != 0) {
        abandon();
        return false;
      }
      return true;
    }
    if (errno != ENXIO) return false;
  }
  // A FIFO without a reader: the open waits for one, free to be interrupted
  // as any wait is. Such a list is never guarded.
  listFd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  open_ = listFd >= 0;
  return open_;
}

bool ListFile::writeOut(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(listFd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

bool ListFile::keep() {
  if (!flush()) {
    abandon();
    return false;
  }
  open_ = false;
  if (!guarded) return close(listFd) == 0;
  const SignalsBlocked blocked;
  phase = SETTLING;
  // A failed close may have lost what was written: a spare descriptor
  // empties the list then.
  const int spare = dup(listFd);
  const bool closed = close(listFd) == 0;
  if (!closed && spare >= 0) ftruncate(spare, 0);
  if (spare >= 0) close(spare);
  return closed;
}

void ListFile::abandon() {
  open_ = false;
  used_ = 0;
  const SignalsBlocked blocked;
  phase = SETTLING;
  ftruncate(listFd, 0);  // fails harmlessly on a FIFO or a device
  close(listFd);
}

}  // namespace klep
