// The processors of the process's affinity mask.
#include <windows.h>

#include <bitset>

#include "processors.hpp"

namespace pelmora {

unsigned usableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) {
    return 1;
  }
  return static_cast<unsigned>(std::bitset<8 * sizeof process>(process).count());
}

}  // namespace pelmora
