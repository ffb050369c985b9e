// What this x86 processor and its system run, read with CPUID once, when a
// kernel is first chosen. The C++ run-time's own check (__builtin_cpu_supports)
// reads every feature it knows at every start of the program, whether a
// kernel is chosen or not, and CPUID is slow under a hypervisor; this reads
// the two leaves that the kernels need, and only when asked.
#ifndef PELMORA_KERNELS_X86FEATURES_HPP
#define PELMORA_KERNELS_X86FEATURES_HPP

namespace pelmora {

struct X86Features {
  // The vector features count only where the system saves their registers.
  bool sse2 = false;
  bool popcnt = false;
  bool bmi = false;
  bool avx2 = false;
  bool avx512f = false;
  bool avx512bw = false;
  bool avx512vl = false;
  bool avx512vbmi = false;
  bool avx512vbmi2 = false;
};

// Read on the first call; the later calls return the same.
const X86Features& x86Features();

}  // namespace pelmora

#endif
