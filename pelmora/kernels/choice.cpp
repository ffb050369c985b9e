/*
 * Filters the candidate kernels by their own processor checks, keeping the table's order, so the
 * last kept is the fastest. It also gives the input size from which building the fast tables pays.
 */
#include "kernels/choice.hpp"

namespace pelmora {

std::vector<FastKernel> runnableKernels() {
  struct Candidate {
    FastKernel kernel;
    RunsFunction runs;
  };
  // Slowest first, as bench/pelmora.sh and bench/windows.sh measure them in
  // this build.
  static const Candidate CANDIDATES[] = {
      {{"portable", convertPortable}, portableRuns},
#ifdef PELMORA_X86_KERNELS
      {{"sse2", convertSse2}, sse2Runs},
      {{"avx2", convertAvx2}, avx2Runs},
      {{"avx512", convertAvx512, true}, avx512Runs},
#endif
  };
  std::vector<FastKernel> kernels;
  for (const Candidate& candidate : CANDIDATES) {
    if (candidate.runs()) kernels.push_back(candidate.kernel);
  }
  return kernels;
}

// The list is never empty: the portable candidate comes first and portableRuns always returns
// true.
FastKernel fastestKernel() { return runnableKernels().back(); }

// 64 shifted left by 10 is 65536 bytes.
std::size_t fastTablesThreshold() { return std::size_t{64} << 10; }

}  // namespace pelmora
