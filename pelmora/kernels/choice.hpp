// How pelmora converts: an input too small to pay for the fast tables by the
// plain path, straight from the loaded table; any other by the fastest
// kernel that this processor runs, found by the kernels' own processor
// checks once the input is known to need one.
#ifndef PELMORA_KERNELS_CHOICE_HPP
#define PELMORA_KERNELS_CHOICE_HPP

#include <cstddef>
#include <vector>

#include "kernels/kernels.hpp"

namespace pelmora {

// The kernels this processor can run, the portable one first, the fastest
// last.
std::vector<FastKernel> runnableKernels();
FastKernel fastestKernel();

// The size from which an input is converted over the fast tables: building
// them costs about as much as converting this many bytes by the plain path
// (bench/pelmora_kernels.cpp measures it). Only an input that one block
// holds can be smaller.
std::size_t fastTablesThreshold();

}  // namespace pelmora

#endif
