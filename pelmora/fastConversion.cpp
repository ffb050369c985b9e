#include "fastConversion.hpp"

#include <cstdint>
#include <cstring>

#include "fastSteps.hpp"
#include "settingKanji.hpp"

namespace pelmora {

#ifdef PELMORA_X86_KERNELS
// The vector kernels, in files of their own (fastConversion_sse2.cpp,
// fastConversion_avx2.cpp, fastConversion_avx512.cpp): each says whether
// this processor runs it.
bool sse2Runs();
unsigned char* convertSse2(const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out);
bool avx2Runs();
unsigned char* convertAvx2(const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out);
bool avx512Runs();
unsigned char* convertAvx512(const FastTables& tables, ConversionState& state,
                             const unsigned char* in, std::size_t n, unsigned char* out);
#endif

namespace {

// A table value as an entry; values hold at most three bytes.
FastTables::Entry entryOf(const char* value, unsigned char flags) {
  FastTables::Entry entry = {{0, 0, 0}, flags};
  unsigned length = 0;
  while (length < 3 && value[length] != '\0') {
    entry.bytes[length] = static_cast<unsigned char>(value[length]);
    ++length;
  }
  entry.meta = static_cast<unsigned char>(entry.meta | length);
  return entry;
}

constexpr FastTables::Entry END_ENTRY = {{0, 0, 0}, FastTables::END};

}  // namespace

void buildFastTables(FastTables& tables, const char* lineEnd) {
  tables.lfPlain = std::strcmp(lineEnd, "\n") == 0;
  tables.crlf = std::strcmp(lineEnd, "\r\n") == 0;
  for (unsigned c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    FastTables::Entry& entry = tables.single[c];
    if (byte == 0) {
      entry = END_ENTRY;
    } else if (byte == '\n') {
      entry = entryOf(lineEnd, 0);
    } else if (byte == '\r') {
      entry = entryOf("", 0);
    } else if (isLead(byte)) {
      entry = {{0, 0, 0}, FastTables::LEAD};
    } else if (isKana(byte)) {
      entry = entryOf(kana[byte - FIRST_KANA], 0);
    } else {
      entry = {{byte, 0, 0}, 1};
    }
  }
  for (unsigned index = 0; index < 65536; ++index) {
    const auto first = static_cast<unsigned char>(index);
    const auto second = static_cast<unsigned char>(index >> 8);
    FastTables::Entry& entry = tables.step[index];
    if (!isLead(first)) {
      entry = tables.single[first];
    } else if (second == 0) {
      entry = END_ENTRY;  // a NUL ends the input, also as a trail
    } else {
      entry = entryOf(unionKanji(first, second), FastTables::PAIR);
    }
  }
  // The rows of the other bytes are never looked up.
  for (unsigned index = 0; index < 65536; ++index) {
    const unsigned lead = index >> 8;
    tables.byLead[index] = lead == 0 ? tables.single[index]
                           : isLead(static_cast<unsigned char>(lead))
                               ? tables.step[lead | (index & 0xFF) << 8]
                               : END_ENTRY;
  }
}

unsigned char* convertFast(const FastTables& tables, ConversionState& state,
                           const unsigned char* in, std::size_t n, unsigned char* out) {
  constexpr std::uint64_t ONES = 0x0101010101010101u;
  constexpr std::uint64_t HIGH = 0x8080808080808080u;
  constexpr std::uint64_t BELOW = 0x0E * ONES;  // NUL, LF and CR all lie below 0x0E

  const unsigned char* p = in;
  const unsigned char* const end = in + n;
  if (!steps::startBlock(tables, state, p, end, out)) return out;
  while (end - p >= 9) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // Eight bytes in 0x0E..0x7F are copied as they are.
    if (((word | ((word - BELOW) & ~word)) & HIGH) == 0) {
      std::memcpy(out, p, 8);
      out += 8;
      p += 8;
      continue;
    }
    const FastTables::Entry& entry = steps::stepAt(tables, p);
    if ((entry.meta & FastTables::END) != 0) {
      state.ended = true;
      return out;
    }
    out = steps::put(out, entry);
    p += steps::advanceOf(entry);
  }
  return steps::finishBlock(tables, state, p, end, out);
}

std::vector<FastKernel> runnableKernels() {
  std::vector<FastKernel> kernels = {{"portable", convertFast}};
#ifdef PELMORA_X86_KERNELS
  if (sse2Runs()) kernels.push_back({"sse2", convertSse2});
  if (avx2Runs()) kernels.push_back({"avx2", convertAvx2});
  if (avx512Runs()) kernels.push_back({"avx512", convertAvx512});
#endif
  return kernels;
}

FastKernel fastestKernel() { return runnableKernels().back(); }

}  // namespace pelmora
