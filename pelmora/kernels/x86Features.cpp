#include "kernels/x86Features.hpp"

#include <cpuid.h>

namespace pelmora {

namespace {

// The register state that the system saves on a switch (XCR0), read with
// XGETBV, which the processor has when CPUID leaf 1 says OSXSAVE.
unsigned long long savedState() {
  unsigned eax = 0;
  unsigned edx = 0;
  __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
  return (static_cast<unsigned long long>(edx) << 32) | eax;
}

bool bit(unsigned word, int n) { return ((word >> n) & 1u) != 0; }

X86Features read() {
  X86Features f;
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return f;
  f.sse2 = bit(edx, 26);
  f.popcnt = bit(ecx, 23);
  const bool avx = bit(ecx, 28);
  // What the system saves (OSXSAVE: it says): the SSE and AVX registers
  // (YMM), and with them the opmasks, the upper halves of ZMM0-15 and
  // ZMM16-31 (ZMM).
  const unsigned long long state = bit(ecx, 27) ? savedState() : 0;
  const bool ymm = (state & 0x06) == 0x06;
  const bool zmm = ymm && (state & 0xE0) == 0xE0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return f;
  f.bmi = bit(ebx, 3);
  f.avx2 = avx && ymm && bit(ebx, 5);
  f.avx512f = zmm && bit(ebx, 16);
  f.avx512bw = zmm && bit(ebx, 30);
  f.avx512vl = zmm && bit(ebx, 31);
  f.avx512vbmi = zmm && bit(ecx, 1);
  f.avx512vbmi2 = zmm && bit(ecx, 6);
  return f;
}

}  // namespace

const X86Features& x86Features() {
  static const X86Features features = read();
  return features;
}

}  // namespace pelmora
