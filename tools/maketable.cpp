// Writes a conversion table for pelmora from the C library's iconv decoder
// of a Shift_JIS charset (by default CP932, the Windows mapping): one line per
// half-width katakana byte 0xA1..0xDF ("<byte>,<UTF-8>") and one per
// two-byte code 0x8140..0xFCFC ("<lead><trail>,<UTF-8>") that decodes to one
// character of at most three UTF-8 bytes, in code order, each line ended by
// CR LF. Codes that decode to more than one character, or to a character of
// four bytes, cannot be a table entry: they are left out and counted on the
// standard error stream.
//
//   maketable OUTPUT [CHARSET]          writes the table to OUTPUT
//   maketable --check TABLE [CHARSET]   exit 0 when TABLE holds exactly what
//                                       would be written, 1 when it differs
// A charset iconv lacks is refused with status 1 (77 with --check, so that
// the test that runs it is skipped), any other failure gives status 1.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int NO_CHARSET = 77;

enum class Decoded { CHARACTER, UNMAPPED, UNFIT };

// The UTF-8 bytes of one character of the charset: a single code point of
// at most three bytes that the loader can store (no NUL, LF, CR or Ctrl-Z).
Decoded decode(iconv_t cd, const std::string& sjis, std::string& utf8) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string in = sjis;
  char out[32];
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out;
  std::size_t outLeft = sizeof out;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0 || outPtr == out) {
    return Decoded::UNMAPPED;
  }
  utf8.assign(out, static_cast<std::size_t>(outPtr - out));
  std::size_t codePoints = 0;
  for (const char c : utf8) {
    codePoints += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1u : 0u;
  }
  if (codePoints != 1 || utf8.size() > 3) {
    return Decoded::UNFIT;
  }
  for (const char c : utf8) {
    // The loader ends a value at NUL and a line at LF, CR LF or Ctrl-Z.
    if (c == '\0' || c == '\n' || c == '\r' || c == 0x1A) {
      return Decoded::UNMAPPED;
    }
  }
  return Decoded::CHARACTER;
}

bool isLead(unsigned c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc >= 3 && argc <= 4 && std::string(argv[1]) == "--check";
  if (!check && (argc < 2 || argc > 3)) {
    std::fputs("usage: maketable OUTPUT [CHARSET] | maketable --check TABLE [CHARSET]\n", stderr);
    return 1;
  }
  const char* charset = check ? (argc == 4 ? argv[3] : "CP932") : (argc == 3 ? argv[2] : "CP932");
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd ==
      reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv's error value
    std::fprintf(stderr, "maketable: the C library's iconv has no %s decoder\n", charset);
    return check ? NO_CHARSET : 1;
  }
  std::string table;
  unsigned unfit = 0;
  const auto add = [&](const std::string& key, const std::string& separator) {
    std::string value;
    switch (decode(cd, key, value)) {
      case Decoded::CHARACTER:
        table.append(key).append(separator).append(value).append("\r\n");
        break;
      case Decoded::UNFIT:
        ++unfit;
        break;
      case Decoded::UNMAPPED:
        break;
    }
  };
  for (unsigned k = 0xA1; k <= 0xDF; ++k) {
    add(std::string(1, static_cast<char>(k)), ",");
  }
  for (unsigned code = 0x8140; code <= 0xFCFC; ++code) {
    const unsigned lead = code >> 8;
    const unsigned trail = code & 0xFF;
    if (!isLead(lead) || trail < 0x40 || trail == 0x7F || trail > 0xFC) {
      continue;
    }
    add(std::string{static_cast<char>(lead), static_cast<char>(trail)}, ",");
  }
  if (unfit > 0) {
    std::fprintf(stderr,
                 "maketable: %u codes of %s left out: more than one character, or more than "
                 "three bytes\n",
                 unfit, charset);
  }
  iconv_close(cd);

  if (check) {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::perror(argv[2]);
      return 1;
    }
    const std::string committed{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
    if (committed != table) {
      std::fprintf(stderr, "maketable: %s differs from the table iconv gives now\n", argv[2]);
      return 1;
    }
    return 0;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(table.data(), 1, table.size(), out) == table.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
