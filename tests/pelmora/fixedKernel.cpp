// pelmora's choice of kernel, fixed when a test program is built: the
// black-box suite runs once for each kernel through such a program (its main
// is pelmora's own), not only for the kernel this processor picks first.
// KIT_KERNEL_NAME, KIT_KERNEL_CONVERT and KIT_KERNEL_RUNS name the kernel,
// KIT_KERNEL_BY_LEAD whether it reads the table by lead byte. Every input
// goes through the kernel, however small (the shipped program converts a
// small one by the plain path).
#include <cstdio>
#include <cstdlib>

#include "kernels/choice.hpp"

namespace pelmora {

FastKernel fastestKernel() {
  if (!KIT_KERNEL_RUNS()) {
    std::fputs("this processor does not run the " KIT_KERNEL_NAME " kernel\n", stderr);
    std::exit(2);
  }
  return {KIT_KERNEL_NAME, KIT_KERNEL_CONVERT, KIT_KERNEL_BY_LEAD};
}

std::size_t fastTablesThreshold() { return 0; }

}  // namespace pelmora
