// pelmora_kernels TABLE INPUT [CRLF]: how fast each conversion kernel that
// this processor runs converts INPUT in memory, one thread, in the blocks
// pelmora uses, and the plain reference beside them (MB/s of input); and how
// long building the fast tables takes, so from which input size they pay for
// themselves against the plain path (fastTablesThreshold).
#include <chrono>
#include <cstdio>
#include <cstring>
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

// Each block is first copied into a buffer of its own, untimed, as pelmora
// reads it: converted straight from the whole input, the kernels would wait
// on memory that pelmora's blocks never wait on (a block just read is in the
// cache), and the slowest waits would not be the same as pelmora's.
template <class Convert>
double seconds(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
               Convert convert) {
  std::vector<unsigned char> block(BLOCK);
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    std::chrono::duration<double> took{0};
    ConversionState state;
    for (std::size_t at = 0; at < in.size(); at += BLOCK) {
      const std::size_t n = std::min(BLOCK, in.size() - at);
      std::memcpy(block.data(), in.data() + at, n);
      const auto start = std::chrono::steady_clock::now();
      convert(state, block.data(), n, out.data());
      took += std::chrono::steady_clock::now() - start;
    }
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
  double build[2] = {1e9, 1e9};  // without and with the table by lead byte
  for (int round = 0; round < 20; ++round) {
    for (int byLead = 0; byLead < 2; ++byLead) {
      const auto start = std::chrono::steady_clock::now();
      buildFastTables(*tables, lineEnd, byLead != 0);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      build[byLead] = std::min(build[byLead], took.count());
    }
  }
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
    // The input size at which the plain path's time equals the tables'
    // building time plus the kernel's.
    const double perByte = plain / static_cast<double>(in.size());
    const double saved = perByte - t / static_cast<double>(in.size());
    const double tablesTime = build[kernel.readsByLead ? 1 : 0];
    std::printf("  %-9s %7.0f MB/s; its tables take %.0f us, ", kernel.name, mb / t,
                tablesTime * 1e6);
    if (saved > 0) {
      std::printf("and pay from %.0f KiB\n", tablesTime / saved / 1024);
    } else {
      std::printf("and never pay: the plain path is faster here\n");
    }
  }
  std::printf("  pelmora builds them from %zu KiB\n", fastTablesThreshold() >> 10);
  return 0;
}
