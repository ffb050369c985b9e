// Interruptions on POSIX systems: every catchable signal whose default action
// ends the process. The handler does only what a signal handler may: it
// empties the list by the name saved when it was created (open with
// O_TRUNC), restores the signal's default action and raises it again.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "interruption.hpp"

namespace klep {

namespace {

const char* guardedName = nullptr;  // set before armed
volatile sig_atomic_t armed = 0;

extern "C" void onSignal(int signal) {
  if (armed != 0) {
    const int fd = open(guardedName, O_WRONLY | O_TRUNC);
    if (fd >= 0) close(fd);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);  // delivered, by its default action, when this returns
}

void catchSignal(int signal) {
  struct sigaction old {};
  if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigfillset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void prepareInterruptions() {
  signal(SIGXFSZ, SIG_IGN);
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE,
                           SIGXCPU, SIGVTALRM, SIGPROF, SIGIO}) {
    catchSignal(signal);
  }
#ifdef SIGPWR
  catchSignal(SIGPWR);
#endif
}

GuardedList::GuardedList(const char* name) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  file_ = std::fopen(name, "wb");
  if (file_ != nullptr) {
    guardedName = name;
    armed = 1;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

GuardedList::~GuardedList() {
  if (file_ != nullptr) close();
}

bool GuardedList::close() {
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  armed = 0;
  return closed;
}

}  // namespace klep
