/*
 * Feeds each block of input to a LossScan and a Utf8Check, then turns what they found into the
 * lines printed on standard error. The UTF-8 check stops being fed once it reports invalid input.
 * finish must run before refusal or losses read the results. refusal tests a NUL byte first, then
 * UTF-8; refusalAtStart looks only at the first bytes, for byte-order marks.
 */
#include "inputReport.hpp"

#include <cstdio>

namespace pelmora {

namespace {

std::string number(std::uint64_t n) { return std::to_string(n); }

// "N things", "1 thing".
std::string counted(std::uint64_t n, const char* one, const char* many) {
  // counted(1, "CR", "CRs") gives "1 CR"; counted(0, ...) and counted(3, ...) take the plural, as
  // "3 CRs".
  return number(n) + " " + (n == 1 ? one : many);
}

// Where the first of a tally is: "the first at line 2 (byte 10)", or for the
// only one "at line 2 (byte 10)".
std::string firstOf(const Tally& tally) {
  return std::string(tally.count == 1 ? "at line " : "the first at line ") + number(tally.line) +
         " (byte " + number(tally.offset) + ")";
}

std::string hexBytes(const Tally& tally) {
  std::string text;
  for (unsigned k = 0; k < tally.length; ++k) {
    char hex[4];
    // Each byte becomes two upper-case hex digits, and spaces go between them, so the bytes 0x81
    // and 0x40 read "81 40"; hex has room for those two digits and the terminating NUL.
    std::snprintf(hex, sizeof hex, "%02X", tally.bytes[k]);
    text += (k == 0 ? "" : " ") + std::string(hex);
  }
  return text;
}

}  // namespace

void InputReport::take(const unsigned char* in, std::size_t n, bool noted, std::size_t lineFeeds) {
  losses_.take(in, n, noted, lineFeeds);
  // Once the input is known not to be valid UTF-8, feeding the check more blocks cannot change the
  // refusal, so it is skipped.
  if (utf8_.valid()) utf8_.take(in, n);
}

void InputReport::finish() {
  losses_.finish();
  utf8_.finish();
}

std::string InputReport::refusal(const char* name) const {
  const std::string input = name;
  // The NUL refusal is tested first, so an input with text after a NUL is refused as no text file
  // even when it is also valid UTF-8.
  if (losses_.textAfterNul()) {
    return input + ": not a text file (a NUL byte at byte " + number(losses_.nulOffset()) +
           ", with more than NUL bytes after it); not converted\n";
  }
  // Valid UTF-8 alone is not enough: the input must also hold at least UTF8_EVIDENCE multibyte
  // characters, and input with fewer is converted.
  if (utf8_.valid() && utf8_.multibyte() >= UTF8_EVIDENCE) {
    return input + ": already UTF-8 (valid UTF-8 throughout, " +
           counted(utf8_.multibyte(), "character", "characters") +
           " beyond ASCII); not converted\n";
  }
  return "";
}

std::string InputReport::losses(const char* name) const {
  std::string text;
  const Tally& characters = losses_.characters();
  // The two loss lines are independent: either, both or neither may appear, characters first.
  if (characters.count != 0) {
    text += std::string(name) + ": " + counted(characters.count, "character", "characters") +
            " not converted, " + firstOf(characters) + ": " + hexBytes(characters) + "\n";
  }
  const Tally& crs = losses_.loneCrs();
  if (crs.count != 0) {
    text += std::string(name) + ": " + counted(crs.count, "CR", "CRs") +
            " without an LF dropped (" + (crs.count == 1 ? "its lines" : "their lines") +
            " joined), " + firstOf(crs) + "\n";
  }
  return text;
}

std::string refusalAtStart(const char* name, const unsigned char* first, std::size_t n) {
  const std::string input = name;
  // The three-byte UTF-8 mark is tested before the two-byte UTF-16 marks; input shorter than two
  // bytes is never refused here.
  if (n >= 3 && first[0] == 0xEF && first[1] == 0xBB && first[2] == 0xBF) {
    return input + ": already UTF-8 (it starts with UTF-8's byte-order mark); not converted\n";
  }
  // Both byte orders of UTF-16, FF FE and FE FF, are refused the same way.
  if (n >= 2 &&
      ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF))) {
    return input +
           ": UTF-16, not Shift_JIS (it starts with a UTF-16 byte-order mark); not converted\n";
  }
  return "";
}

}  // namespace pelmora
