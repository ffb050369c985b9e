// The processors of the process's affinity mask where the system has one
// (Linux), else those online.
#include <sched.h>

#include <thread>

#include "processors.hpp"

namespace pelmora {

unsigned usableProcessors() {
#ifdef CPU_COUNT
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
#endif
  const unsigned online = std::thread::hardware_concurrency();
  return online > 0 ? online : 1;
}

}  // namespace pelmora
