// Interruptions on POSIX systems: every catchable signal whose default action
// ends the process. The handler does only what a signal handler may: it
// unlinks the name saved when the output was opened, restores the signal's
// default action and raises it again, on whichever thread it runs.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

#include "interruption.hpp"

namespace pelmora {

namespace {

// The output's name, set before armed and read only while armed.
const char* guardedName = nullptr;
volatile sig_atomic_t armed = 0;

extern "C" void onSignal(int signal) {
  if (armed != 0) unlink(guardedName);
  ::signal(signal, SIG_DFL);
  raise(signal);  // delivered, by its default action, when this returns
}

void catchSignal(int signal) {
  struct sigaction old {};
  if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigfillset(&action.sa_mask);  // no other signal's handler runs inside this one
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

GuardedOutput::GuardedOutput(const char* name, bool removable) {
  // No signal comes between the output's creation and its guard: one that
  // arrives meanwhile is handled once the guard is up.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  file_ = std::fopen(name, "wb");
  if (file_ != nullptr && removable) {
    guardedName = name;
    armed = 1;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

GuardedOutput::~GuardedOutput() {
  if (file_ != nullptr) close();
}

bool GuardedOutput::close() {
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  armed = 0;
  return closed;
}

}  // namespace pelmora
