// Which kernel converts: the fastest that this processor runs, found by the
// kernels' own processor checks at start-up.
#ifndef PELMORA_KERNELS_CHOICE_HPP
#define PELMORA_KERNELS_CHOICE_HPP

#include <vector>

#include "kernels/kernels.hpp"

namespace pelmora {

// The kernels this processor can run, the portable one first, the fastest
// last.
std::vector<FastKernel> runnableKernels();
FastKernel fastestKernel();

}  // namespace pelmora

#endif
