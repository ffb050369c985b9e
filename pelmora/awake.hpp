// Waiting awake: a thread that waits for another's short step (a read, a
// write) looks again and again for a moment before it sleeps. The step
// usually ends within that moment, while a sleep costs a system call on each
// side (under wine a call to its server on each side), which can take as
// long as the step itself.
#ifndef PELMORA_AWAKE_HPP
#define PELMORA_AWAKE_HPP

#include <chrono>
#include <thread>

namespace pelmora {

// How long a thread waits awake before it sleeps.
constexpr std::chrono::microseconds AWAKE{200};

// Looks at ready until it is true (true) or AWAKE has passed (false),
// giving the processor away between looks. Ready at the first look, it
// costs that look alone.
template <class Ready>
bool waitAwake(Ready ready) {
  if (ready()) return true;
  const auto giveUp = std::chrono::steady_clock::now() + AWAKE;
  while (std::chrono::steady_clock::now() <= giveUp) {
    std::this_thread::yield();
    if (ready()) return true;
  }
  return false;
}

}  // namespace pelmora

#endif
