// What pelmora tells of its input: the scan for what a conversion loses, the
// check for UTF-8, and the lines printed, each over input given whole and
// cut anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases.hpp"
#include "inputReport.hpp"
#include "lossScan.hpp"
#include "settingKanji.hpp"
#include "utf8Check.hpp"

namespace {

using namespace pelmora;

const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// A table with 亜 (88 9F), ア (B1), and 88 A0 and B2 set to nothing.
class Report : public ::testing::Test {
 protected:
  // The kana table is cleared before the kanji table is allocated, so no katakana setting from an
  // earlier test leaks in; the zero settings map 88 A0 and B2 to nothing, which the
  // DeletedByTheTable case expects to count as no loss.
  void SetUp() override {
    clearKana();
    ASSERT_TRUE(allocateTable());
    settingKanjiBytes(0x88, 0x9F, '\xe4', '\xba', '\x9c');
    settingKanjiBytes(0x88, 0xA0, '\0', '\0', '\0');
    settingKana(0xB1, '\xef', '\xbd', '\xb1');
    settingKana(0xB2, '\0', '\0', '\0');
  }
  // Releasing and clearing here leaves the next test with the same empty start that SetUp assumes.
  void TearDown() override {
    releaseTable();
    clearKana();
  }
};

// The scan of in, taken whole or in two blocks cut at cut, all looked at.
LossScan scanned(const std::string& in, std::size_t cut) {
  // With cut at 0 or at in.size(), one of the two blocks is empty, so this also covers the input
  // taken whole and an empty block on either side.
  LossScan scan;
  scan.take(bytes(in), cut, true, 0);
  scan.take(bytes(in) + cut, in.size() - cut, true, 0);
  scan.finish();
  return scan;
}

// A count of 0 in a Tally stands for no loss, and then the other fields are never compared, so {}
// is enough.
struct Loss {
  const char* name;
  std::string in;
  Tally characters;  // count, offset, line, bytes, length
  Tally crs;
};

void PrintTo(const Loss& c, std::ostream* os) { *os << c.name; }

class Losses : public Report, public ::testing::WithParamInterface<Loss> {};

// Only the first expected.length bytes are compared, so a one-byte loss leaves the rest of bytes
// unchecked.
void expectTally(const Tally& got, const Tally& expected, const std::string& where) {
  EXPECT_EQ(got.count, expected.count) << where;
  if (expected.count == 0) return;
  EXPECT_EQ(got.offset, expected.offset) << where;
  EXPECT_EQ(got.line, expected.line) << where;
  EXPECT_EQ(got.length, expected.length) << where;
  for (unsigned k = 0; k < expected.length; ++k)
    EXPECT_EQ(got.bytes[k], expected.bytes[k]) << where;
}

// The cut goes up to in.size() inclusive, so every split point is tried, including before the
// first byte and after the last.
TEST_P(Losses, FoundWhereverTheInputIsCut) {
  const Loss& c = GetParam();
  for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
    const LossScan scan = scanned(c.in, cut);
    expectTally(scan.characters(), c.characters, "characters, cut at " + std::to_string(cut));
    expectTally(scan.loneCrs(), c.crs, "CRs, cut at " + std::to_string(cut));
    EXPECT_FALSE(scan.textAfterNul());
  }
}

const std::vector<Loss>& losses() {
  // In UnsetPair, 88 A1 has no entry and begins at offset 3, after one LF, giving {1, 3, 2}. In
  // LeadTakesTheLf, the 88 swallows the LF as its trail at offset 1, and 0x80 makes the count 2.
  // In NulPadding, the 88 at offset 2 is reported alone with length 1 because a NUL is not taken
  // as its trail, and the CR before it counts as lone.
  static const std::vector<Loss> all = {
      {"Nothing", "a\x88\x9f\xb1\r\nb\n", {}, {}},
      {"DeletedByTheTable", "\x88\xa0\xb2", {}, {}},
      {"UnsetPair", "a\nb\x88\xa1", {1, 3, 2, {0x88, 0xA1}, 2}, {}},
      {"UnsetKatakana", "\n\n\xb3", {1, 2, 3, {0xB3}, 1}, {}},
      {"PairOutsideTheTable", "\x81\x3f\xfc\xfd", {2, 0, 1, {0x81, 0x3F}, 2}, {}},
      {"LeadTakesTheLf", "a\x88\nb\nc\x80", {2, 1, 1, {0x88, 0x0A}, 2}, {}},
      {"LeadTakesTheCr", "a\x88\r\n", {1, 1, 1, {0x88, 0x0D}, 2}, {}},
      {"LeadAtTheEnd", "a\n\x88", {1, 2, 2, {0x88}, 1}, {}},
      {"RawBytes", "\x80\xfd\xfe\xff", {4, 0, 1, {0x80}, 1}, {}},
      {"LoneCrs", "a\rb\n\r", {}, {2, 1, 1, {'\r'}, 1}},
      {"CrLfIsNoLoss", "\r\n\r\n", {}, {}},
      {"NulPadding", std::string("a\r\x88\0\0", 5), {1, 2, 1, {0x88}, 1}, {1, 1, 1, {'\r'}, 1}},
  };
  return all;
}

INSTANTIATE_TEST_SUITE_P(Bytes, Losses, ::testing::ValuesIn(losses()), kit::test::ByName());

TEST_F(Report, BlocksThatNothingNotedAreCountedByTheirLineFeeds) {
  LossScan scan;
  const std::string clean = "abc\r\n";
  scan.take(bytes(clean), clean.size(), false, 41);  // the conversion's count
  scan.take(bytes("x\x80"), 2, true, 0);
  scan.finish();
  expectTally(scan.characters(), {1, 6, 42, {0x80}, 1}, "after a clean block");
  // A CR at a block's end is decided by the next block, noted or not.
  for (const char* next : {"\n", "y"}) {
    LossScan crs;
    crs.take(bytes("a\r"), 2, true, 0);
    // The second block is not looked at, so the given LF count (1 for "\n") is the only thing that
    // shows the CR was paired.
    crs.take(bytes(next), 1, false, next[0] == '\n' ? 1 : 0);
    crs.finish();
    EXPECT_EQ(crs.loneCrs().count, next[0] == '\n' ? 0u : 1u) << next;
  }
}

// NULs running across blocks do not count as text; only the x in the third block does, and the NUL
// reported is the first, at offset 2.
TEST_F(Report, TextAfterANulIsFoundInAnyLaterBlock) {
  LossScan scan;
  scan.take(bytes(std::string("ab\0\0", 4)), 4, true, 0);
  EXPECT_TRUE(scan.endedByNul());
  EXPECT_FALSE(scan.textAfterNul());
  scan.take(bytes(std::string("\0\0\0", 3)), 3, true, 0);
  EXPECT_FALSE(scan.textAfterNul());
  scan.take(bytes(std::string("\0x", 2)), 2, true, 0);
  EXPECT_TRUE(scan.textAfterNul());
  EXPECT_EQ(scan.nulOffset(), 2u);
}

struct Utf8Case {
  const char* name;
  std::string in;
  bool valid;
  std::uint64_t multibyte;
};

// multibyte counts characters beyond ASCII: "every length" holds one character each of two, three
// and four bytes, so 3.
TEST(Utf8Check, ValidOnlyWhenEveryCharacterIs) {
  const Utf8Case cases[] = {
      {"empty", "", true, 0},
      {"ASCII", "plain text\r\n", true, 0},
      {"every length",
       "\xc3\xa9\xe3\x81\x82\xf0\x9f\x98\x80"
       "a",
       true, 3},
      {"the edges of the ranges", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xf4\x8f\xbf\xbf", true,
       5},
      {"overlong two bytes", "\xc1\xbf", false, 0},
      {"overlong three bytes", "\xe0\x9f\xbf", false, 0},
      {"a surrogate", "\xed\xa0\x80", false, 0},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false, 0},
      {"a continuation alone", "a\x82", false, 0},
      {"cut short at the end", "a\xe3\x81", false, 0},
      {"cut short by ASCII",
       "\xe3\x81"
       "a",
       false, 0},
      {"Shift_JIS", "\x88\x9f\x82\xa0", false, 0},
      {"half-width katakana that pair up", "\xc3\xbd", true, 1},
  };
  for (const Utf8Case& c : cases) {
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      Utf8Check check;
      check.take(bytes(c.in), cut);
      check.take(bytes(c.in) + cut, c.in.size() - cut);
      check.finish();
      EXPECT_EQ(check.valid(), c.valid) << c.name << ", cut at " << cut;
      if (c.valid) {
        // The count is checked only for valid input.
        EXPECT_EQ(check.multibyte(), c.multibyte) << c.name;
      }
    }
  }
  // Long ASCII runs around a character, for the word-at-a-time path.
  Utf8Check check;
  // 37 + 3 + 29 = 69 bytes are valid, and the last byte, 0x82, is a continuation byte with no
  // lead, so only the second take makes the input invalid.
  const std::string long_ = std::string(37, 'a') + "\xe3\x81\x82" + std::string(29, 'b') + "\x82";
  check.take(bytes(long_), long_.size() - 1);
  EXPECT_TRUE(check.valid());
  check.take(bytes(long_) + long_.size() - 1, 1);
  EXPECT_FALSE(check.valid());
}

// The lines as printed: one and many, both kinds, and the refusals.
TEST_F(Report, Texts) {
  const auto report = [](const std::string& in) {
    InputReport r;
    r.take(bytes(in), in.size(), true, 0);
    r.finish();
    return r;
  };
  EXPECT_EQ(report("a\x88\x9f\r\n").losses("m.txt"), "");
  EXPECT_EQ(report("a\x88\x9f\r\n").refusal("m.txt"), "");
  EXPECT_EQ(report("ab\r\n\x85\x40\x85\x41\x80").losses("m.txt"),
            "m.txt: 3 characters not converted, the first at line 2 (byte 4): 85 40\n");
  // B3 sits at offset 4 and the CRs at 1 and 3; one loss is printed with "at line", more than one
  // with "the first at line".
  EXPECT_EQ(report("a\rb\r\xb3").losses("dir/m.txt"),
            "dir/m.txt: 1 character not converted, at line 1 (byte 4): B3\n"
            "dir/m.txt: 2 CRs without an LF dropped (their lines joined), the first at line 1 "
            "(byte 1)\n");
  EXPECT_EQ(report("a\r").losses("m.txt"),
            "m.txt: 1 CR without an LF dropped (its lines joined), at line 1 (byte 1)\n");
  EXPECT_EQ(report(std::string("a\0b", 3)).refusal("m.txt"),
            "m.txt: not a text file (a NUL byte at byte 1, with more than NUL bytes after it); "
            "not converted\n");
  std::string utf8;
  // Exactly UTF8_EVIDENCE two-byte characters are enough for a refusal; one fewer (substr(2)), or
  // a trailing Shift_JIS pair that breaks validity, gives none.
  for (std::uint64_t i = 0; i < UTF8_EVIDENCE; ++i) utf8 += "\xc3\xa9";
  EXPECT_EQ(report(utf8).refusal("m.txt"), "m.txt: already UTF-8 (valid UTF-8 throughout, " +
                                               std::to_string(UTF8_EVIDENCE) +
                                               " characters beyond ASCII); not converted\n");
  EXPECT_EQ(report(utf8.substr(2)).refusal("m.txt"), "");  // one too few
  EXPECT_EQ(report(utf8 + "\x88\x9f").refusal("m.txt"), "");
}

TEST(RefusalAtStart, ByteOrderMarks) {
  const struct {
    std::string first;
    const char* why;  // "" for none
  } cases[] = {
      {"\xef\xbb\xbf", "already UTF-8 (it starts with UTF-8's byte-order mark)"},
      {"\xff\xfe", "UTF-16, not Shift_JIS (it starts with a UTF-16 byte-order mark)"},
      {"\xfe\xff", "UTF-16, not Shift_JIS (it starts with a UTF-16 byte-order mark)"},
      {"\xef\xbb", ""},
      {"\xef\xbb\xbe", ""},
      {"\xff", ""},
      {"", ""},
      {"a\xef\xbb\xbf", ""},
  };
  // A byte-order mark counts only when it is complete and starts at offset 0; a prefix of one, EF
  // BB BE, or a mark after "a" gives no refusal.
  for (const auto& c : cases) {
    const std::string expected =
        *c.why == '\0' ? "" : std::string("x: ") + c.why + "; not converted\n";
    EXPECT_EQ(refusalAtStart("x", bytes(c.first), c.first.size()), expected) << c.first;
  }
}

}  // namespace
