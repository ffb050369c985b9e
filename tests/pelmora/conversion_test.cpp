// The conversion: byte classes, pairs, line ends and the end of the input,
// through the plain path, the fast path and the fast path fed in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cases.hpp"
#include "fastConversion.hpp"
#include "kernels/choice.hpp"
#ifdef PELMORA_X86_KERNELS
#include "kernels/x86Features.hpp"
#endif
#include "settingKanji.hpp"
#include "shiftJIStoUTF8.hpp"

namespace {

using namespace pelmora;

// One way through the conversion: the whole text through shiftJIStoUTF8, or
// block by block through convertReference or one of the fast kernels.
struct Path {
  std::string name;
  ConvertFunction kernel;  // null: convertReference
  bool whole;
};

// The plain paths and every kernel this processor runs.
std::vector<Path> blockPaths() {
  std::vector<Path> paths = {{"plain", nullptr, false}};
  for (const FastKernel& kernel : runnableKernels()) {
    paths.push_back({kernel.name, kernel.convert, false});
  }
  return paths;
}
const Path WHOLE = {"whole", nullptr, true};

// The conversion of in through one path, fed in pieces cut at the given
// offsets (the whole text takes it in one piece).
std::string convert(const std::string& in, const char* lineEnd, const Path& path,
                    std::vector<std::size_t> cuts = {}) {
  if (path.whole) {
    std::vector<char> out(outputRoom(in.size()));
    shiftJIStoUTF8(in.c_str(), out.data(), lineEnd);
    return out.data();
  }
  std::unique_ptr<FastTables> tables;
  if (path.kernel != nullptr) {
    tables = std::make_unique<FastTables>();
    buildFastTables(*tables, lineEnd, true);
  }
  ConversionState state;
  std::string result;
  std::size_t start = 0;
  cuts.push_back(in.size());
  for (const std::size_t cut : cuts) {
    // A block of its own, so that reads past its end show under sanitizers.
    std::vector<unsigned char> piece(in.begin() + static_cast<std::ptrdiff_t>(start),
                                     in.begin() + static_cast<std::ptrdiff_t>(cut));
    std::vector<unsigned char> out(outputRoom(piece.size()));
    unsigned char* end =
        path.kernel != nullptr
            ? path.kernel(*tables, state, piece.data(), piece.size(), out.data())
            : convertReference(state, piece.data(), piece.size(), out.data(), lineEnd);
    EXPECT_LE(static_cast<std::size_t>(end - out.data()), 3 * piece.size());
    result.append(reinterpret_cast<const char*>(out.data()),
                  static_cast<std::size_t>(end - out.data()));
    start = cut;
  }
  return result;
}

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    clearKana();
    ASSERT_TRUE(allocateTable());
    settingKanjiBytes(0x88, 0x9F, '\xe4', '\xba', '\x9c');  // 亜
    settingKanjiBytes(0x82, 0xA0, '\xe3', '\x81', '\x82');  // あ
    settingKanjiBytes(0x81, 0x40, '\xe3', '\x80', '\x80');  // ideographic space
    settingKanjiBytes(0xFC, 0xFC, '\xef', '\xbc', '\x82');  // the last code
    settingKanjiBytes(0xF0, 0x40, '\xee', '\x80', '\x80');  // user-defined U+E000
    settingKanjiBytes(0x82, 0x0D, 'C', 'R', '\0');          // a pair whose trail is CR
    settingKanjiBytes(0x83, 0x41, '\xc3', '\xa9', '\0');    // a two-byte value
    settingKana(0xB1, '\xef', '\xbd', '\xb1');              // half-width ア
    settingKana(0xDF, '\xef', '\xbe', '\x9f');              // half-width semi-voiced mark
  }
  void TearDown() override {
    releaseTable();
    clearKana();
  }
};

std::string repeat(const std::string& s, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += s;
  return all;
}

struct Case {
  const char* name;
  std::string in;
  const char* lineEnd;
  std::string out;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"Empty", "", "\n", ""},
      {"AsciiPassesThrough", "Hello, world 123", "\n", "Hello, world 123"},
      {"CrLfToLf", "A\r\nB", "\n", "A\nB"},
      {"CrLfToCrLf", "A\r\nB", "\r\n", "A\r\nB"},
      {"LfToCrLf", "A\nB\n", "\r\n", "A\r\nB\r\n"},
      {"LoneCrDropped", "A\rB\r", "\n", "AB"},
      {"TwoByteCharacter", "\x88\x9f\x82\xa0", "\n", "\xe4\xba\x9c\xe3\x81\x82"},
      {"TableEdges", "\x81\x40\xfc\xfc", "\n", "\xe3\x80\x80\xef\xbc\x82"},
      {"TwoByteValue", "\x83\x41!", "\n", "\xc3\xa9!"},
      {"Katakana", "\xb1\xdf", "\n", "\xef\xbd\xb1\xef\xbe\x9f"},
      {"KatakanaWithoutEntry", "x\xb2y", "\n", "xy"},
      {"KatakanaGrowsThreefold", std::string(40, '\xb1'), "\n",
       [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "\xef\xbd\xb1";
         return s;
       }()},
      {"LeadTakesTheLineFeed", "A\x81\nB", "\n", "AB"},
      {"LeadTakesTheCarriageReturn", "A\x82\r\nB", "\r\n", "ACR\r\nB"},
      {"LeadTakesAnAsciiByte",
       "\x88"
       "A|",
       "\n", "|"},
      {"LeadAtTheEnd", "AB\x88", "\n", "AB"},
      {"NulEndsTheInput", std::string("AB\0CD", 5), "\n", "AB"},
      {"NulAfterALead", std::string("A\x88\0\x9f", 4), "\n", "A"},
      {"HighSingleBytes", "\x80\xfd\xfe\xff", "\n", "\x80\xfd\xfe\xff"},
      {"A0IsALead",
       "\xa0"
       "A",
       "\n", ""},
      {"LeadF0ConvertsWhereMapped", "<\xf0\x40\xf0\x9f>", "\n", "<\xee\x80\x80>"},
      {"PairPastTheTableVanishes", "<\xfc\xfd\xfc\x3f>", "\n", "<>"},
      {"UnsetPairVanishes", "<\x88\xa0>", "\n", "<>"},
      {"PairOutsideBelowTable", "<\x81\x3f>", "\n", "<>"},
      {"ControlBytesPassThrough", "\x01\x09\x0b\x0c\x0e\x1a\x7f", "\n",
       "\x01\x09\x0b\x0c\x0e\x1a\x7f"},
      {"FourPairsAtOnce", "\x88\x9f\x82\xa0\x81\x40\xfc\xfc\x83\x41\x88\xa0", "\n",
       "\xe4\xba\x9c\xe3\x81\x82\xe3\x80\x80\xef\xbc\x82\xc3\xa9"},
      {"FourPairsWithANulTrail", std::string("\x88\x9f\x82\xa0\x81\x00\xfc\xfc", 8), "\n",
       "\xe4\xba\x9c\xe3\x81\x82"},
      {"LongAsciiRunThenKanji", std::string(37, 'a') + "\x88\x9f" + std::string(19, 'b') + "\r\n",
       "\n", std::string(37, 'a') + "\xe4\xba\x9c" + std::string(19, 'b') + "\n"},
      // Longer texts, for the kernels' windows (32 or 64 bytes) and their edges.
      {"AsciiWindowsWithCrLf", repeat(std::string(60, 'a') + "\r\n", 5), "\n",
       repeat(std::string(60, 'a') + "\n", 5)},
      {"AsciiWindowsKeepCrLf", repeat(std::string(60, 'a') + "\r\n", 5), "\r\n",
       repeat(std::string(60, 'a') + "\r\n", 5)},
      {"CrLfAcrossAWindowEdge", std::string(63, 'a') + "\r\n" + std::string(200, 'b'), "\r\n",
       std::string(63, 'a') + "\r\n" + std::string(200, 'b')},
      {"LoneCrsAndLfsInLongText",
       repeat(std::string(30, 'a') + "\r" + std::string(30, 'b') + "\n", 6), "\r\n",
       repeat(std::string(30, 'a') + std::string(30, 'b') + "\r\n", 6)},
      {"KanjiRunAcrossWindows",
       std::string(50, 'a') + repeat("\x88\x9f", 70) + std::string(150, 'b'), "\n",
       std::string(50, 'a') + repeat("\xe4\xba\x9c", 70) + std::string(150, 'b')},
      // Leads at odd places: a pair across each 16-byte group's edge.
      {"KanjiRunAtOddPlaces",
       std::string(51, 'a') + repeat("\x88\x9f\x82\xa0", 35) + std::string(150, 'b'), "\n",
       std::string(51, 'a') + repeat("\xe4\xba\x9c\xe3\x81\x82", 35) + std::string(150, 'b')},
      // The next window starts with the trail, and is plain ASCII after it.
      {"AsciiTrailAcrossAWindowEdge", std::string(63, 'a') + "\x83\x41" + std::string(150, 'c'),
       "\n", std::string(63, 'a') + "\xc3\xa9" + std::string(150, 'c')},
      // The same inside a window, where the trail starts one of AVX-512's
      // groups of sixteen.
      {"AsciiTrailAcrossAGroupEdge", std::string(15, 'a') + "\x83\x41" + std::string(150, 'c'),
       "\n", std::string(15, 'a') + "\xc3\xa9" + std::string(150, 'c')},
      {"PairAcrossAWindowEdge", std::string(63, 'a') + "\x88\x9f" + std::string(150, 'c'), "\n",
       std::string(63, 'a') + "\xe4\xba\x9c" + std::string(150, 'c')},
      {"LeadTakesAnAsciiTrailInLongText", std::string(70, 'a') + "\x88" + std::string(150, 'b'),
       "\n", std::string(70, 'a') + std::string(149, 'b')},
      {"NulInALongText", std::string(100, 'a') + std::string(1, '\0') + std::string(200, 'b'), "\n",
       std::string(100, 'a')},
      {"NulTrailInALongText",
       std::string(100, 'a') + "\x88" + std::string(1, '\0') + std::string(200, 'b'), "\n",
       std::string(100, 'a')},
      {"KatakanaAndHighSinglesInLongText", repeat("ab\xb1\x80\xfd" + std::string(20, 'c'), 12),
       "\n", repeat("ab\xef\xbd\xb1\x80\xfd" + std::string(20, 'c'), 12)},
      // Windows of every shape: ASCII runs of odd and even lengths between
      // pairs and katakana (AVX-512 takes ASCII two bytes at a time), line
      // ends among pairs, and a CR or an LF at either end of a window.
      {"AsciiRunsBetweenPairs",
       repeat("\x88\x9f"
              "ab\x82\xa0"
              "abc\xb1"
              "d",
              12),
       "\n",
       repeat("\xe4\xba\x9c"
              "ab\xe3\x81\x82"
              "abc\xef\xbd\xb1"
              "d",
              12)},
      {"CrLfAmongPairsToLf",
       repeat("\x88\x9f"
              "a\r\n\x82\xa0\r\n"
              "bc\r\n",
              10),
       "\n",
       repeat("\xe4\xba\x9c"
              "a\n\xe3\x81\x82\n"
              "bc\n",
              10)},
      {"CrLfAmongPairsKept",
       repeat("\x88\x9f"
              "a\r\n\x82\xa0\r\n"
              "bc\r\n",
              10),
       "\r\n",
       repeat("\xe4\xba\x9c"
              "a\r\n\xe3\x81\x82\r\n"
              "bc\r\n",
              10)},
      {"LoneLfsAndCrsAmongPairs",
       repeat("\x88\x9f"
              "a\n\x82\xa0"
              "b\r"
              "c\r",
              12),
       "\r\n",
       repeat("\xe4\xba\x9c"
              "a\r\n\xe3\x81\x82"
              "bc",
              12)},
      {"CrTrailsAmongPairsToLf",
       repeat("\x88\x9f\x82\r\n"
              "x",
              16),
       "\n",
       repeat("\xe4\xba\x9c"
              "CR\nx",
              16)},
      {"CrTrailsAmongPairsToCrLf",
       repeat("\x88\x9f\x82\r\n"
              "x",
              16),
       "\r\n",
       repeat("\xe4\xba\x9c"
              "CR\r\nx",
              16)},
      {"CrLfAcrossAWindowEdgeAmongPairs",
       repeat("\x88\x9f", 31) + "a\r\n" + repeat("\x82\xa0", 40) + "\n", "\r\n",
       repeat("\xe4\xba\x9c", 31) + "a\r\n" + repeat("\xe3\x81\x82", 40) + "\r\n"},
      {"LfAtAWindowsStartAmongPairs", repeat("\x88\x9f", 31) + "ab\n" + repeat("\x82\xa0", 40),
       "\r\n", repeat("\xe4\xba\x9c", 31) + "ab\r\n" + repeat("\xe3\x81\x82", 40)},
  };
  return all;
}

class Cases : public Conversion, public ::testing::WithParamInterface<Case> {};

TEST_P(Cases, WholeText) {
  const Case& c = GetParam();
  EXPECT_EQ(convert(c.in, c.lineEnd, WHOLE), c.out);
}

TEST_P(Cases, EveryPathCutAnywhere) {
  const Case& c = GetParam();
  for (const Path& path : blockPaths()) {
    EXPECT_EQ(convert(c.in, c.lineEnd, path), c.out) << path.name;
    for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
      EXPECT_EQ(convert(c.in, c.lineEnd, path, {cut}), c.out) << path.name << ", cut at " << cut;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, Cases, ::testing::ValuesIn(cases()), kit::test::ByName());

// Numbers drawn from a fixed seed, the same on every platform.
class Draws {
 public:
  explicit Draws(unsigned seed) : random_(seed) {}
  unsigned below(std::uint64_t n) {
    const unsigned long draw = random_();  // uint_fast32_t differs between platforms
    return static_cast<unsigned>(draw % n);
  }

 private:
  std::mt19937 random_;
};

// Every block path, fed whole and in the pieces cuts makes, gives what the
// whole text's conversion gives, with either line end.
void expectEveryPathAgrees(const std::string& in, const std::vector<std::size_t>& cuts, int round) {
  for (const char* lineEnd : {"\n", "\r\n"}) {
    const std::string expected = convert(in, lineEnd, WHOLE);
    for (const Path& path : blockPaths()) {
      EXPECT_EQ(convert(in, lineEnd, path), expected) << path.name << ", round " << round;
      EXPECT_EQ(convert(in, lineEnd, path, cuts), expected) << path.name << ", round " << round;
    }
  }
}

// Random tables and random text, biased toward what real text holds: the
// fast path in random pieces must agree with the plain path byte for byte.
TEST(ConversionDifferential, FastPathMatchesReference) {
  Draws draws(20261211);
  for (int round = 0; round < 40; ++round) {
    clearKana();
    ASSERT_TRUE(allocateTable());
    for (int i = 0; i < 2000; ++i) {
      const unsigned code = FIRST_CODE + draws.below(LAST_CODE - FIRST_CODE + 1);
      char v[3] = {};
      const unsigned length = draws.below(4);
      for (unsigned k = 0; k < length; ++k) v[k] = static_cast<char>(1 + draws.below(255));
      settingKanjiBytes(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code),
                        v[0], v[1], v[2]);
    }
    for (unsigned k = FIRST_KANA; k <= LAST_KANA; ++k) {
      if (draws.below(2) != 0)
        settingKana(static_cast<int>(k), '\xef', '\xbd', static_cast<char>(0x80 + draws.below(64)));
    }
    std::string in;
    const std::size_t size = draws.below(5000);
    // Every kind of section; only ASCII lines (the kernels' whole-window
    // paths); ASCII lines and runs of two-byte characters.
    const unsigned kinds = round % 3 == 0 ? 6 : round % 3 == 1 ? 2 : 3;
    while (in.size() < size) {
      switch (draws.below(kinds)) {
        case 0:
          in.append(draws.below(40), static_cast<char>('a' + draws.below(26)));
          break;
        case 1:
          in += "\r\n";
          break;
        case 2:  // a run of two-byte characters, the fast path's four-at-a-time case
          for (unsigned k = 1 + draws.below(12); k > 0; --k) {
            const unsigned lead =
                draws.below(2) != 0 ? 0x81 + draws.below(0x20) : 0xE0 + draws.below(0x1D);
            in += static_cast<char>(lead);
            in += static_cast<char>(draws.below(64) != 0 ? 0x40 + draws.below(0xBD)
                                                         : draws.below(256));
          }
          break;
        case 3:
          in += static_cast<char>(0xA1 + draws.below(63));
          break;
        case 4:
          in += static_cast<char>(draws.below(256));
          break;
        default:
          in += static_cast<char>(draws.below(0x20));
          break;
      }
    }
    if (draws.below(4) != 0) {
      std::replace(in.begin(), in.end(), '\0', '.');  // mostly no NUL: convert it all
    }
    std::vector<std::size_t> cuts;
    for (std::size_t at = draws.below(300); at < in.size(); at += 1 + draws.below(300))
      cuts.push_back(at);
    expectEveryPathAgrees(in, cuts, round);
    releaseTable();
  }
  clearKana();
}

// Long texts of every kind of character and line end, with no window of
// ASCII alone: a kernel that holds a window's characters back to convert
// them later holds thousands here before it must let them go.
TEST_F(Conversion, LongTextsWithoutAPlainWindow) {
  Draws draws(20261214);
  const std::string pieces[] = {"\x88\x9f", "\x82\xa0", "\x81\x40", "\x83\x41", "\xb1", "a",
                                "bc",       "def",      "\r\n",     "\n",       "\r",   "\x82\r\n"};
  for (int round = 0; round < 6; ++round) {
    std::string in;
    const std::size_t size = 20000 + draws.below(60000);
    while (in.size() < size) {
      in += "\x88\x9f";  // a pair at least every few bytes
      for (unsigned k = draws.below(6); k > 0; --k) in += pieces[draws.below(12)];
    }
    std::vector<std::size_t> cuts;
    for (std::size_t at = draws.below(9000); at < in.size(); at += 1 + draws.below(9000))
      cuts.push_back(at);
    expectEveryPathAgrees(in, cuts, round);
  }
}

// What each path notes for the report: never a block of clean text, whose
// LFs it counts exactly, and always a block that holds something to tell,
// wherever in the block (and so in which of a kernel's windows) that is.
TEST_F(Conversion, EveryPathNotesWhatTheReportMustSee) {
  Draws draws(20261213);
  const std::string clean[] = {"ascii text ", "\r\n",     "\n",       "\x88\x9f",
                               "\x82\xa0",    "\x81\x40", "\xfc\xfc", "\xf0\x40",
                               "\x83\x41",    "\xb1",     "\xdf",     std::string(70, 'w')};
  const std::string told[] = {"\x88\xa0", "\xb2",   "\x80",     "\xfd",    "\xff",
                              "\r",       "\x81\n", "\x82\r\n", "\x81\x3f"};
  for (int round = 0; round < 300; ++round) {
    std::string in;
    const std::size_t size = draws.below(3000);
    while (in.size() < size) in += clean[draws.below(12)];
    const bool withLoss = round % 2 == 1;
    if (withLoss) {
      const std::string& loss = told[draws.below(9)];
      // Anywhere, but not inside a pair or between a CR and its LF.
      std::size_t at = 0;
      for (std::size_t i = 0, stop = draws.below(in.size() + 1); i < stop;) {
        i += isLead(static_cast<unsigned char>(in[i])) || in[i] == '\r' ? 2u : 1u;
        if (i <= in.size()) at = i;
      }
      in.insert(at, loss + (loss == "\r" ? "x" : ""));
    }
    const std::size_t lineFeeds = static_cast<std::size_t>(std::count(in.begin(), in.end(), '\n'));
    for (const char* lineEnd : {"\n", "\r\n"}) {
      FastTables tables;
      buildFastTables(tables, lineEnd, true);
      for (const Path& path : blockPaths()) {
        ConversionState state;
        std::vector<unsigned char> piece(in.begin(), in.end());
        std::vector<unsigned char> out(outputRoom(piece.size()));
        if (path.kernel != nullptr) {
          path.kernel(tables, state, piece.data(), piece.size(), out.data());
        } else {
          convertReference(state, piece.data(), piece.size(), out.data(), lineEnd);
        }
        const bool noted = state.noted || state.leadPending || state.ended;
        EXPECT_EQ(noted, withLoss) << path.name << ", round " << round << ", " << in.size();
        if (!noted) {
          EXPECT_EQ(state.lineFeeds, lineFeeds) << path.name << ", round " << round;
        }
      }
    }
  }
}

#ifdef PELMORA_X86_KERNELS
// The features pelmora reads itself are those the compiler's run-time reads
// (which checks the system's saved state the same way): a kernel is neither
// picked on a processor that lacks it nor left out on one that has it.
TEST(KernelChoice, FeaturesAsTheCompilerReadsThem) {
  __builtin_cpu_init();
  const X86Features& has = x86Features();
  EXPECT_EQ(has.sse2, __builtin_cpu_supports("sse2") != 0);
  EXPECT_EQ(has.popcnt, __builtin_cpu_supports("popcnt") != 0);
  EXPECT_EQ(has.bmi, __builtin_cpu_supports("bmi") != 0);
  EXPECT_EQ(has.avx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(has.avx512f, __builtin_cpu_supports("avx512f") != 0);
  EXPECT_EQ(has.avx512bw, __builtin_cpu_supports("avx512bw") != 0);
  EXPECT_EQ(has.avx512vbmi, __builtin_cpu_supports("avx512vbmi") != 0);
  EXPECT_EQ(has.avx512vbmi2, __builtin_cpu_supports("avx512vbmi2") != 0);
  EXPECT_EQ(has.avx512vl, __builtin_cpu_supports("avx512vl") != 0);
}
#endif

}  // namespace
