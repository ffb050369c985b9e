// pelmora_kernels TABLE INPUT [CRLF]: how fast each conversion kernel that
// this processor runs converts INPUT in memory, one thread, in the blocks
// pelmora uses, and the plain reference beside them. Prints MB/s of input.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "conversionTable.hpp"
#include "fastConversion.hpp"
#include "kernels/choice.hpp"
#include "pieceReader.hpp"
#include "shiftJIStoUTF8.hpp"

namespace {

using namespace pelmora;

template <class Convert>
double seconds(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
               Convert convert) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    ConversionState state;
    for (std::size_t at = 0; at < in.size(); at += BLOCK) {
      const std::size_t n = std::min(BLOCK, in.size() - at);
      convert(state, in.data() + at, n, out.data());
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || conversionTable(argv[1]) == 0) {
    std::fputs("usage: pelmora_kernels TABLE INPUT [CRLF]\n", stderr);
    return 1;
  }
  std::ifstream file(argv[2], std::ios::binary);
  const std::vector<unsigned char> in{std::istreambuf_iterator<char>(file),
                                      std::istreambuf_iterator<char>()};
  const char* lineEnd = argc > 3 ? "\r\n" : "\n";
  std::vector<unsigned char> out(outputRoom(BLOCK));
  const auto tables = std::make_unique<FastTables>();
  buildFastTables(*tables, lineEnd);
  const double mb = static_cast<double>(in.size()) / 1e6;
  const double plain = seconds(
      in, out, [&](ConversionState& s, const unsigned char* p, std::size_t n, unsigned char* o) {
        convertReference(s, p, n, o, lineEnd);
      });
  std::printf("  %-9s %7.0f MB/s\n", "reference", mb / plain);
  for (const FastKernel& kernel : runnableKernels()) {
    const double t = seconds(
        in, out, [&](ConversionState& s, const unsigned char* p, std::size_t n, unsigned char* o) {
          kernel.convert(*tables, s, p, n, o);
        });
    std::printf("  %-9s %7.0f MB/s\n", kernel.name, mb / t);
  }
  return 0;
}
