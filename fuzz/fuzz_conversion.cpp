// A fast kernel over arbitrary text, fed in blocks cut where the input says,
// must give exactly what a plain two-state machine written here gives for the
// whole text. The first byte picks one of a few tables (built once, so that
// every input is cheap) and the line end, the second the cuts; the rest is
// the text. FUZZ_KERNEL names the kernel; where the processor lacks it, the
// input is skipped.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fastConversion.hpp"
#include "kernels/choice.hpp"
#include "settingKanji.hpp"
#include "shiftJIStoUTF8.hpp"

#ifndef FUZZ_KERNEL
#define FUZZ_KERNEL "portable"
#endif

using namespace pelmora;

namespace {

// One table, as the plain machine reads it and as the kernels read it.
struct Prepared {
  std::vector<std::string> pair = std::vector<std::string>(65536);
  std::array<std::string, 256> single;
  std::unique_ptr<FastTables> fast[2];  // LF, CR LF
};

constexpr int TABLES = 4;

// 0: random values for half the codes; 1: every entry three bytes long;
// 2: nothing mapped; 3: a few values holding line-end and high bytes.
Prepared prepare(int kind) {
  std::mt19937 engine(static_cast<unsigned>(kind) + 1);
  // uint_fast32_t differs between platforms: draws as unsigned.
  const auto random = [&engine] {
    const unsigned long draw = engine();
    return static_cast<unsigned>(draw);
  };
  clearKana();
  if (!allocateTable()) std::abort();
  for (unsigned code = FIRST_CODE; code <= LAST_CODE; ++code) {
    char v[3] = {};
    if (kind == 0 && random() % 2 == 0) {
      for (unsigned k = 0, n = random() % 4; k < n; ++k)
        v[k] = static_cast<char>(1 + random() % 255);
    } else if (kind == 1) {
      v[0] = '\xe4';
      v[1] = static_cast<char>(0x80 + code % 64);
      v[2] = static_cast<char>(0x80 + code / 64 % 64);
    } else if (kind == 3 && random() % 64 == 0) {
      const char pool[] = {'\n', '\r', '\x80', '\xff', 'a', '\x1a'};
      for (unsigned k = 0, n = 1 + random() % 3; k < n; ++k) v[k] = pool[random() % 6];
    }
    settingKanjiBytes(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code), v[0],
                      v[1], v[2]);
  }
  for (unsigned k = FIRST_KANA; k <= LAST_KANA; ++k) {
    if (kind != 2) settingKana(static_cast<int>(k), '\xef', '\xbd', static_cast<char>(k - 0x20));
  }
  Prepared table;
  for (unsigned code = 0; code < 65536; ++code) {
    table.pair[code] =
        unionKanji(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
  }
  for (unsigned k = FIRST_KANA; k <= LAST_KANA; ++k) table.single[k] = kana[k - FIRST_KANA];
  for (int crlf = 0; crlf < 2; ++crlf) {
    table.fast[crlf] = std::make_unique<FastTables>();
    buildFastTables(*table.fast[crlf], crlf != 0 ? "\r\n" : "\n", true);
  }
  releaseTable();
  clearKana();
  return table;
}

const Prepared& table(int kind) {
  static std::unique_ptr<Prepared> tables[TABLES];
  if (!tables[kind]) tables[kind] = std::make_unique<Prepared>(prepare(kind));
  return *tables[kind];
}

std::string plainConversion(const Prepared& table, const std::uint8_t* in, std::size_t n,
                            const char* lineEnd) {
  std::string out;
  bool pending = false;
  unsigned char lead = 0;
  for (std::size_t i = 0; i < n && in[i] != 0; ++i) {
    const unsigned char c = in[i];
    if (pending) {
      out += table.pair[lead * 256u + c];
      pending = false;
    } else if (c == '\n') {
      out += lineEnd;
    } else if (c == '\r') {
    } else if ((c >= 0x81 && c <= 0xA0) || (c >= 0xE0 && c <= 0xFC)) {
      pending = true;
      lead = c;
    } else if (c >= 0xA1 && c <= 0xDF) {
      out += table.single[c];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

const FastKernel* kernel() {
  static const std::vector<FastKernel> kernels = runnableKernels();
  for (const FastKernel& k : kernels) {
    if (std::strcmp(k.name, FUZZ_KERNEL) == 0) return &k;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || kernel() == nullptr) return 0;
  const Prepared& chosen = table(data[0] % TABLES);
  const int crlf = (data[0] >> 2) & 1;
  const std::uint8_t cutSeed = data[1];
  const std::uint8_t* text = data + 2;
  const std::size_t n = size - 2;
  const std::string expected = plainConversion(chosen, text, n, crlf != 0 ? "\r\n" : "\n");

  // Whole, then in blocks of sizes the input chooses, each a copy of its
  // own so that a read past a block's end shows under the sanitizers.
  for (int way = 0; way < 2; ++way) {
    ConversionState state;
    std::string got;
    std::size_t at = 0;
    std::size_t step = way == 0 ? std::max<std::size_t>(n, 1) : 1 + cutSeed % 17;
    do {
      const std::size_t piece = std::min(step, n - at);
      const std::vector<unsigned char> block(text + at, text + at + piece);
      std::vector<unsigned char> out(outputRoom(piece));
      unsigned char* end =
          kernel()->convert(*chosen.fast[crlf], state, block.data(), piece, out.data());
      if (static_cast<std::size_t>(end - out.data()) > 3 * piece) std::abort();
      got.append(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(end - out.data()));
      at += piece;
      step = 1 + (step * 7 + cutSeed) % 300;
    } while (at < n);
    if (got != expected) std::abort();
  }
  return 0;
}
