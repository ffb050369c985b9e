// vusk's formatter against a plain snprintf dump written here, over arbitrary
// bytes fed in pieces: the first byte gives the line limit, the second the
// cuts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vuskCore.hpp"

namespace {

// Checks that vusk::Dumper, fed the input whole and then in pieces, writes the same text as
// plainDump: each byte as two hex digits and a space, a line break after every VALUES_PER_ROW
// values, stopping once limit '\n' bytes have been dumped. Any difference, or a piece that writes
// past its room, aborts.
std::string plainDump(const std::uint8_t* in, std::size_t n, int limit) {
  std::string text;
  int lines = 0;
  for (std::size_t i = 0; i < n && lines < limit; ++i) {
    char value[4];
    std::snprintf(value, sizeof value, "%02X ", in[i]);
    text += value;
    if (i % vusk::VALUES_PER_ROW == vusk::VALUES_PER_ROW - 1) text += '\n';
    // The '\n' is counted after it is dumped, so with limit 1, "A\nB" gives "41 0A ".
    if (in[i] == '\n') ++lines;
  }
  return text;
}

std::string dump(const std::uint8_t* in, std::size_t n, int limit, std::size_t step) {
  vusk::Dumper dumper(limit);
  std::string out;
  // One Dumper across all pieces, so its count of lines and row position carries over each cut.
  for (std::size_t at = 0; at < n; at += step) {
    const std::size_t piece = std::min(step, n - at);
    std::vector<char> buffer(vusk::Dumper::room(piece));
    char* end = dumper.format(in + at, piece, buffer.data());
    if (static_cast<std::size_t>(end - buffer.data()) > vusk::Dumper::room(piece)) std::abort();
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int limit = data[0] % 50;
  const std::size_t step = 1 + data[1] % 64;
  const std::uint8_t* in = data + 2;
  const std::size_t n = size - 2;
  const std::string expected = plainDump(in, n, limit);
  // The whole input as one piece; for an empty input the step is 1 rather than 0.
  if (dump(in, n, limit, n == 0 ? 1 : n) != expected) std::abort();
  if (dump(in, n, limit, step) != expected) std::abort();
  return 0;
}
