// How many characters beyond ASCII it takes before a text that is valid
// UTF-8 throughout is UTF-8 and not Shift_JIS (UTF8_EVIDENCE): every line of
// the CP932 files named is taken as an input of its own, and the lines that
// are valid UTF-8 are counted by their characters beyond ASCII, apart for
// lines whose Shift_JIS characters are all half-width katakana (which pair
// up as UTF-8's two-byte characters, "ﾃｽ" as C3 BD) and lines with any other
// Shift_JIS character. The rule refuses a line of the second kind only if
// some such line reaches UTF8_EVIDENCE.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "settingKanji.hpp"
#include "utf8Check.hpp"

int main(int argc, char** argv) {
  using namespace pelmora;
  std::map<std::uint64_t, std::uint64_t> kanaOnly;  // characters -> lines
  std::map<std::uint64_t, std::uint64_t> other;
  std::uint64_t lines = 0;
  std::uint64_t japanese = 0;  // lines with a character beyond ASCII
  for (int a = 1; a < argc; ++a) {
    std::ifstream file(argv[a], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      end = end == std::string::npos ? text.size() : end + 1;
      const auto* line = reinterpret_cast<const unsigned char*>(text.data() + start);
      const std::size_t n = end - start;
      start = end;
      ++lines;
      bool beyondAscii = false;
      bool beyondKana = false;
      for (std::size_t i = 0; i < n; ++i) {
        if (line[i] < 0x80) continue;
        beyondAscii = true;
        if (isLead(line[i])) {
          beyondKana = true;
          ++i;
        }
      }
      if (!beyondAscii) continue;
      ++japanese;
      Utf8Check check;
      check.take(line, n);
      check.finish();
      if (!check.valid()) continue;
      ++(beyondKana ? other : kanaOnly)[check.multibyte()];
    }
  }
  std::printf("%llu lines, %llu with Shift_JIS characters\n",
              static_cast<unsigned long long>(lines), static_cast<unsigned long long>(japanese));
  std::uint64_t refused = 0;
  for (const auto& [count, n] : other) {
    std::printf("valid UTF-8 with %llu characters beyond ASCII: %llu lines with kanji or kana\n",
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(n));
    if (count >= UTF8_EVIDENCE) refused += n;
  }
  std::uint64_t kanaRefused = 0;
  for (const auto& [count, n] : kanaOnly) {
    std::printf(
        "valid UTF-8 with %llu characters beyond ASCII: %llu lines of half-width katakana\n",
        static_cast<unsigned long long>(count), static_cast<unsigned long long>(n));
    if (count >= UTF8_EVIDENCE) kanaRefused += n;
  }
  std::printf(
      "refused from %llu characters on: %llu lines with kanji or kana, %llu of half-width "
      "katakana only\n",
      static_cast<unsigned long long>(UTF8_EVIDENCE), static_cast<unsigned long long>(refused),
      static_cast<unsigned long long>(kanaRefused));
  return refused == 0 ? 0 : 1;
}
