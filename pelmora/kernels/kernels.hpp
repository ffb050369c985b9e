// The conversion kernels: each converts a block over the fast tables
// (fastConversion.hpp) and gives the same bytes as convertReference
// (shiftJIStoUTF8.hpp), against which each is tested. Each lives in a file of
// its own in this folder, compiled for its instruction set, beside a check of
// whether this processor runs it; the portable kernel runs everywhere, the
// vector kernels are built for x86 only (PELMORA_X86_KERNELS). choice.hpp
// picks among them. Nothing here does I/O.
#ifndef PELMORA_KERNELS_KERNELS_HPP
#define PELMORA_KERNELS_KERNELS_HPP

#include <cstddef>

#include "fastConversion.hpp"
#include "shiftJIStoUTF8.hpp"

namespace pelmora {

// A kernel's entry point: converts in[0..n) from the state, appends at out
// (which needs outputRoom(n) bytes) and returns the new end.
using ConvertFunction = unsigned char* (*)(const FastTables& tables, ConversionState& state,
                                           const unsigned char* in, std::size_t n,
                                           unsigned char* out);
// Whether this processor runs a kernel.
using RunsFunction = bool (*)();

struct FastKernel {
  const char* name;
  ConvertFunction convert;
  bool readsByLead = false;  // it reads FastTables::byLead, which is built for it
};

// portable.cpp: eight plain bytes at a time, every other character one table
// step.
bool portableRuns();
unsigned char* convertPortable(const FastTables& tables, ConversionState& state,
                               const unsigned char* in, std::size_t n, unsigned char* out);

#ifdef PELMORA_X86_KERNELS
// sse2.cpp: the window walk, with a window's events walked one by one.
bool sse2Runs();
unsigned char* convertSse2(const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out);
// avx2.cpp: every position's entry gathered, packed by byte shuffles.
bool avx2Runs();
unsigned char* convertAvx2(const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out);
// avx512.cpp: a window's units queued, sixteen to a gather, packed by byte
// compression.
bool avx512Runs();
unsigned char* convertAvx512(const FastTables& tables, ConversionState& state,
                             const unsigned char* in, std::size_t n, unsigned char* out);
#endif

}  // namespace pelmora

#endif
