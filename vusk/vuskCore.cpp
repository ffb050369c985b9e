#include "vuskCore.hpp"

#include <climits>
#include <cstdio>
#include <cstring>

namespace vusk {

int parseCount(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
    ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  long long value = 0;  // held at INT_MAX + 1 at most, so it never overflows
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (negative && value > 0) {
    return DEFAULT_LINES;
  }
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

Invocation parseCommandLine(int argc, const char* const* argv) {
  Invocation run;
  if (argc == 2) {
    if (std::strcmp(argv[1], "-VC") == 0) {
      run.action = Invocation::COMMENTED_GUIDE;
    } else if (std::strcmp(argv[1], "-V") != 0) {
      run.action = Invocation::DUMP;
      run.fileName = argv[1];
    }
  } else if (argc == 3 && std::strncmp(argv[1], "-m", 2) == 0) {
    run.action = Invocation::DUMP;
    run.lineLimit = parseCount(argv[1] + 2);
    run.fileName = argv[2];
  }
  return run;
}

std::string guideText(int withComments) {
  char version[32];
  std::snprintf(version, sizeof version, "vusk Version %1.3f\n\n", 1.04);
  std::string text = version;
  if (withComments != 0) {
    text +=
        "vusk -m3 file_name # Express 3 lines in hexadecimal notation. \n"
        "vusk file_name     # Express the first part of file as hexadecimal. \n"
        "vusk -V            # version \n"
        "vusk -VC           # version with comments \n";
  } else {
    text += "vusk -m3 file_name \nvusk file_name \nvusk -V \nvusk -VC \n";
  }
  return text;
}

namespace {

// "XX " for every byte value, as the first three bytes in memory of a 32-bit
// word (the fourth is 0), so that two values join into one 64-bit store.
struct HexTable {
  std::uint32_t text[256];
  HexTable() {
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      const char value[4] = {digits[b >> 4], digits[b & 15], ' ', '\0'};
      std::memcpy(&text[b], value, 4);
    }
  }
};
const HexTable HEX;

// Whether the machine stores the low byte of a word first.
bool littleEndian() {
  const std::uint16_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}
const bool LITTLE_ENDIAN_WORDS = littleEndian();

// Writes "XX YY " for a and b, and two bytes the next values overwrite.
inline char* pair(char* out, unsigned char a, unsigned char b) {
  const std::uint64_t first = HEX.text[a];
  const std::uint64_t second = HEX.text[b];
  const std::uint64_t both =
      LITTLE_ENDIAN_WORDS ? first | (second << 24) : (first << 32) | (second << 8);
  std::memcpy(out, &both, 8);
  return out + 6;
}

}  // namespace

char* Dumper::format(const unsigned char* in, std::size_t n, char* out) {
  if (done_) {
    return out;
  }
  // How much of the block is shown: up to the line feed that completes the
  // last line asked for, found first, so that the loops below test nothing
  // per byte.
  std::size_t take = n;
  const unsigned char* p = in;
  const unsigned char* const end = in + n;
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (lf == nullptr) {
      break;
    }
    p = static_cast<const unsigned char*>(lf) + 1;
    if (++lines_ == lineLimit_) {
      take = static_cast<std::size_t>(p - in);
      done_ = true;
      break;
    }
  }
  const auto value = [&out](unsigned char byte) {
    std::memcpy(out, &HEX.text[byte], 4);  // "XX " and one byte the next value overwrites
    out += 3;
  };
  std::size_t i = 0;
  // The rest of the current row, then whole rows, then the start of one.
  for (; i < take && column_ != 0; ++i) {
    value(in[i]);
    if (++column_ == VALUES_PER_ROW) {
      *out++ = '\n';
      column_ = 0;
    }
  }
  for (; take - i >= VALUES_PER_ROW; i += VALUES_PER_ROW) {
    const unsigned char* row = in + i;
    for (std::size_t k = 0; k < VALUES_PER_ROW; k += 2) {
      out = pair(out, row[k], row[k + 1]);
    }
    *out++ = '\n';
  }
  for (; i < take; ++i) {
    value(in[i]);
    ++column_;
  }
  return out;
}

}  // namespace vusk
