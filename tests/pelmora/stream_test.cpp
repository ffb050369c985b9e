// The conversion of a whole stream: where pieces may be cut, and the stream,
// on one thread and with two workers, against the plain reference, with read
// errors, write errors and NULs in any block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fastConversion.hpp"
#include "kernels/choice.hpp"
#include "settingKanji.hpp"
#include "shiftJIStoUTF8.hpp"
#include "streamConversion.hpp"

namespace {

using namespace pelmora;

TEST(SafeCut, EndsInTheGroundState) {
  const struct {
    std::string piece;
    std::size_t cut;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"ab\x88", 2},             // a lead byte waits for its trail
      {"ab\x88\x9f", 4},         // the pair is whole
      {"ab\x88\x88\x88", 4},     // three lead bytes after a plain one: a pair and one more
      {"\x88\x9f\x88", 2},       // from the start, which is in the ground state
      {"\x88\x41", 2},           // an ASCII trail completes the pair
      {"\x88\xb1", 2},           // so does a katakana byte
      {"a\xe0\xfc\xa0\x81", 5},  // lead bytes of both ranges, an even run
      {"\xfd\x88", 1},           // 0xFD stands alone
      {"\x80\x88\x89", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safeCut(reinterpret_cast<const unsigned char*>(c.piece.data()), c.piece.size()),
              c.cut)
        << testing::PrintToString(c.piece);
  }
}

// What the stream sees: blocks of a text from memory, with a read error at
// one call, and a sink that fails at one write.
struct Faults {
  int failingRead = -1;   // the read call (0 the first) that fails after half its bytes
  int failingWrite = -1;  // the write call that fails
};

struct Streamed {
  StreamConversion::Outcome outcome;
  std::string written;
  int reads = 0;
  int writes = 0;
  bool firstReadFailed = false;
};

Streamed stream(const std::string& text, const FastTables& tables, FastKernel kernel,
                unsigned workers, Faults faults = {}) {
  Streamed run{StreamConversion::Outcome::DONE, "", 0, 0, false};
  std::size_t at = 0;
  StreamConversion conversion(
      tables, kernel,
      [&](unsigned char* buffer, std::size_t room, bool& failed) {
        std::size_t take = std::min(room, text.size() - at);
        if (run.reads++ == faults.failingRead) {
          take /= 2;
          failed = true;
        }
        text.copy(reinterpret_cast<char*>(buffer), take, at);
        at += take;
        return take;
      },
      workers);
  EXPECT_TRUE(conversion.allocated());
  if (!conversion.readFirst()) {
    run.firstReadFailed = true;
    return run;
  }
  run.outcome = conversion.run([&](const unsigned char* data, std::size_t size) {
    EXPECT_FALSE(faults.failingWrite >= 0 && run.writes > faults.failingWrite)
        << "a write after the failed one";
    if (run.writes++ == faults.failingWrite) return false;
    run.written.append(reinterpret_cast<const char*>(data), size);
    return true;
  });
  return run;
}

std::string reference(const std::string& text, const char* lineEnd) {
  std::vector<unsigned char> out(outputRoom(text.size()));
  ConversionState state;
  unsigned char* end = convertReference(state, reinterpret_cast<const unsigned char*>(text.data()),
                                        text.size(), out.data(), lineEnd);
  return std::string(reinterpret_cast<const char*>(out.data()),
                     static_cast<std::size_t>(end - out.data()));
}

class Stream : public ::testing::Test {
 protected:
  void SetUp() override {
    clearKana();
    ASSERT_TRUE(allocateTable());
    for (unsigned code = FIRST_CODE; code <= LAST_CODE; code += 1 + code % 3) {
      settingKanjiBytes(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code),
                        '\xe4', static_cast<char>(0x80 + code % 64),
                        static_cast<char>(0x80 + code % 61));
    }
    settingKana(0xB1, '\xef', '\xbd', '\xb1');
    for (const char* lineEnd : {"\n", "\r\n"}) {
      auto tables = std::make_unique<FastTables>();
      buildFastTables(*tables, lineEnd);
      fast.push_back(std::move(tables));
    }
  }
  void TearDown() override {
    releaseTable();
    clearKana();
  }
  std::vector<std::unique_ptr<FastTables>> fast;  // LF, CR LF
  const char* lineEnds[2] = {"\n", "\r\n"};
};

// Text of the given size: lines of ASCII, runs of pairs, katakana and CR LF.
std::string text(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  const auto random = [&engine] {
    const unsigned long draw = engine();  // uint_fast32_t differs between platforms
    return static_cast<unsigned>(draw);
  };
  std::string s;
  while (s.size() < size) {
    switch (random() % 4) {
      case 0:
        s.append(random() % 80, static_cast<char>('a' + random() % 26));
        break;
      case 1:
        for (unsigned k = random() % 30; k > 0; --k) {
          s += static_cast<char>(random() % 2 != 0 ? 0x88 + random() % 8 : 0xE0 + random() % 29);
          s += static_cast<char>(0x40 + random() % 0xBD);
        }
        break;
      case 2:
        s += '\xb1';
        break;
      default:
        s += "\r\n";
        break;
    }
  }
  s.resize(size);
  return s;
}

// Texts whose blocks end in every way a block can: on a lead byte, inside
// a long run of lead bytes, exactly at the end of a block.
std::vector<std::string> texts() {
  std::vector<std::string> all = {
      text(3 * BLOCK + 12345, 1),
      text(5 * BLOCK, 2),  // whole blocks: the last read is empty
      text(BLOCK - 3, 3),  // one block only: the caller's thread
      std::string(BLOCK - 1, 'a') + std::string(3 * BLOCK, '\x88'),  // lead bytes only
      std::string(BLOCK, 'b') + "\x88",                              // a lead byte at the end
  };
  std::string pairs = "x";
  while (pairs.size() < 4 * BLOCK) pairs += "\x88\x9f";
  all.push_back(pairs);  // every block boundary inside a pair
  return all;
}

TEST_F(Stream, MatchesTheReferenceOnOneThreadAndWithWorkers) {
  const std::vector<std::string> all = texts();
  for (const FastKernel& kernel : runnableKernels()) {
    for (int crlf = 0; crlf < 2; ++crlf) {
      for (std::size_t t = 0; t < all.size(); ++t) {
        const std::string expected = reference(all[t], lineEnds[crlf]);
        for (const unsigned workers : {0u, 1u, 2u}) {
          const Streamed r = stream(all[t], *fast[static_cast<std::size_t>(crlf)], kernel, workers);
          EXPECT_EQ(r.outcome, StreamConversion::Outcome::DONE);
          EXPECT_TRUE(r.written == expected)
              << kernel.name << ", text " << t << ", " << workers << " workers";
        }
      }
    }
  }
}

TEST_F(Stream, ReadErrorAfterWhatWasReadIsWritten) {
  const std::string all = text(6 * BLOCK + 99, 4);
  for (const unsigned workers : {0u, 1u, 2u}) {
    for (const int failing : {1, 3, 6}) {
      const Streamed r = stream(all, *fast[0], fastestKernel(), workers, {failing, -1});
      EXPECT_EQ(r.outcome, StreamConversion::Outcome::READ_FAILED);
      EXPECT_EQ(r.reads, failing + 1) << "no read after the failed one";
      // Whole blocks before the failing read, then half of what it had.
      const std::size_t before = static_cast<std::size_t>(failing) * BLOCK;
      const std::size_t read = before + std::min(BLOCK, all.size() - before) / 2;
      EXPECT_TRUE(r.written == reference(all.substr(0, read), "\n"))
          << workers << " workers, read " << failing;
    }
  }
  // A failed first read is told before anything is converted.
  const Streamed first = stream(all, *fast[0], fastestKernel(), 2, {0, -1});
  EXPECT_TRUE(first.firstReadFailed);
}

TEST_F(Stream, WriteErrorEndsTheRun) {
  const std::string all = text(6 * BLOCK, 5);
  for (const unsigned workers : {0u, 1u, 2u}) {
    for (const int failing : {0, 2, 5}) {
      const Streamed r = stream(all, *fast[1], fastestKernel(), workers, {-1, failing});
      EXPECT_EQ(r.outcome, StreamConversion::Outcome::WRITE_FAILED);
      EXPECT_EQ(r.writes, failing + 1);
    }
  }
  // A write error wins over a later read error.
  const Streamed both = stream(all, *fast[1], fastestKernel(), 2, {4, 1});
  EXPECT_EQ(both.outcome, StreamConversion::Outcome::WRITE_FAILED);
}

TEST_F(Stream, NulEndsTheInputInAnyBlock) {
  for (const std::size_t at : {std::size_t{10}, BLOCK - 1, BLOCK, 3 * BLOCK + 7}) {
    std::string all = text(6 * BLOCK, 6);
    all[at] = '\0';
    for (const unsigned workers : {0u, 1u, 2u}) {
      // Reads stop after the block that holds the NUL, so a read error
      // further on is never met.
      const int blockOfNul = static_cast<int>(at / BLOCK);
      const Streamed r = stream(all, *fast[0], fastestKernel(), workers, {blockOfNul + 1, -1});
      EXPECT_EQ(r.outcome, StreamConversion::Outcome::DONE) << "NUL at " << at;
      EXPECT_EQ(r.reads, blockOfNul + 1) << "NUL at " << at;
      EXPECT_TRUE(r.written == reference(all.substr(0, at), "\n")) << "NUL at " << at;
    }
  }
}

}  // namespace
