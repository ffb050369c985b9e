// The conversion of a whole stream: where pieces may be cut, the reading
// side and the write turn each on their own, and the stream, on one thread
// and on two or three, against the plain reference, with read errors, write
// errors and NULs in any block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "awake.hpp"
#include "fastConversion.hpp"
#include "kernels/choice.hpp"
#include "settingKanji.hpp"
#include "shiftJIStoUTF8.hpp"
#include "streamConversion.hpp"
#include "writeTurn.hpp"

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

// A NUL anywhere, at any offset from a word's start, among the bytes that a
// word-at-a-time test could take for one (0x80, 0x01 before or after it,
// 0xFF); and none at all.
TEST(HoldsNul, FindsTheNulWhereverItIs) {
  const std::string fillers[] = {std::string(1, '\x80'), std::string(1, '\x01'), "\xff\x01",
                                 "\x01\x80", "a"};
  for (const std::string& filler : fillers) {
    std::string text;
    while (text.size() < 700) text += filler;
    for (std::size_t offset = 0; offset < 8; ++offset) {
      for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{255},
                                  std::size_t{256}, std::size_t{257}, std::size_t{600}}) {
        std::string block = text.substr(0, offset + n);
        const auto* p = reinterpret_cast<const unsigned char*>(block.data()) + offset;
        EXPECT_FALSE(holdsNul(p, n)) << n << " bytes from " << offset;
        for (std::size_t at = 0; at < n; ++at) {
          const char was = block[offset + at];
          block[offset + at] = '\0';
          ASSERT_TRUE(holdsNul(p, n)) << "a NUL at " << at << " of " << n << " from " << offset;
          ASSERT_FALSE(holdsNul(p, at)) << "a NUL just after " << at << " bytes";
          block[offset + at] = was;
        }
      }
    }
  }
}

// A reader over a string, in reads of at most `most` bytes (a pipe gives
// fewer than asked for), that fails at the read numbered failAt.
PieceReader::Read readerOf(const std::string& text, std::size_t& at, int failAt = -1) {
  auto calls = std::make_shared<int>(0);
  return [&text, &at, failAt, calls](unsigned char* buffer, std::size_t room, bool& failed) {
    std::size_t take = std::min(room, text.size() - at);
    if ((*calls)++ == failAt) {
      take /= 2;
      failed = true;
    }
    text.copy(reinterpret_cast<char*>(buffer), take, at);
    at += take;
    return take;
  };
}

Piece allocated() {
  Piece piece;
  EXPECT_TRUE(piece.allocateIn() && piece.allocateOut());
  return piece;
}

std::string bytesOf(const Piece& piece) {
  return std::string(reinterpret_cast<const char*>(piece.in.get() + piece.begin), piece.size);
}

TEST(PieceReader, CarriesALeadByteIntoTheNextPiece) {
  // A lead byte ends the first block: it waits for its trail in the second
  // piece, which starts with it.
  const std::string text = std::string(BLOCK - 1, 'a') + "\x88\x9f" + std::string(10, 'b');
  std::size_t at = 0;
  PieceReader reader(readerOf(text, at));
  Piece piece = allocated();
  ASSERT_TRUE(reader.next(piece));
  EXPECT_EQ(piece.number, 0u);
  EXPECT_FALSE(piece.last);
  EXPECT_EQ(bytesOf(piece), std::string(BLOCK - 1, 'a'));
  ASSERT_TRUE(reader.next(piece));
  EXPECT_EQ(piece.number, 1u);
  EXPECT_TRUE(piece.last);  // a short read: the end of the input
  EXPECT_EQ(bytesOf(piece), "\x88\x9f" + std::string(10, 'b'));
  EXPECT_FALSE(reader.next(piece));
  EXPECT_FALSE(reader.failed());
}

TEST(PieceReader, EndsAtANulOrAReadError) {
  std::string text(3 * BLOCK, 'c');
  text[BLOCK + 5] = '\0';
  std::size_t at = 0;
  PieceReader withNul(readerOf(text, at));
  Piece piece = allocated();
  ASSERT_TRUE(withNul.next(piece));
  ASSERT_TRUE(withNul.next(piece));
  EXPECT_TRUE(piece.last);  // nothing is read after the block with the NUL
  EXPECT_FALSE(withNul.next(piece));
  EXPECT_EQ(at, 2 * BLOCK);

  at = 0;
  PieceReader failing(readerOf(text, at, 1));
  ASSERT_TRUE(failing.next(piece));
  EXPECT_FALSE(failing.failed());
  ASSERT_TRUE(failing.next(piece));
  EXPECT_TRUE(piece.last);
  EXPECT_EQ(piece.size, BLOCK / 2);  // what the failing read gave is kept
  EXPECT_TRUE(failing.failed());
  EXPECT_FALSE(failing.next(piece));
}

TEST(PieceReader, ThreadsTakeEveryPieceOnce) {
  std::string text;
  for (std::size_t i = 0; text.size() < 20 * BLOCK + 77; ++i) {
    text += i % 3 == 0 ? "\x88\x9f" : i % 3 == 1 ? "\x88" : "xyz";
  }
  std::size_t at = 0;
  PieceReader reader(readerOf(text, at));
  std::vector<std::pair<std::size_t, std::string>> taken[2];
  const auto take = [&reader](std::vector<std::pair<std::size_t, std::string>>& into) {
    Piece piece = allocated();
    while (reader.next(piece)) into.emplace_back(piece.number, bytesOf(piece));
  };
  std::thread other(take, std::ref(taken[1]));
  take(taken[0]);
  other.join();
  std::vector<std::pair<std::size_t, std::string>> all = taken[0];
  all.insert(all.end(), taken[1].begin(), taken[1].end());
  std::sort(all.begin(), all.end());
  std::string joined;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].first, i);
    joined += all[i].second;
  }
  EXPECT_TRUE(joined == text);
}

TEST(WriteTurn, PiecesAreWrittenInTheirOrder) {
  WriteTurn turn;
  std::vector<std::size_t> written;
  std::vector<std::thread> threads;
  // Each thread writes every third piece; they arrive in any order.
  for (std::size_t first = 0; first < 3; ++first) {
    threads.emplace_back([&turn, &written, first] {
      for (std::size_t number = 2 - first; number < 30; number += 3) {
        ASSERT_TRUE(turn.await(number));
        written.push_back(number);  // only the turn's holder is here
        turn.pass(number, number < 29);
      }
    });
  }
  turn.awaitStop();
  for (std::thread& thread : threads) thread.join();
  ASSERT_EQ(written.size(), 30u);
  for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], i);
  EXPECT_TRUE(turn.stopped());
}

TEST(WriteTurn, AStopReachesEveryWaitingThread) {
  WriteTurn turn;
  bool later[2] = {true, true};
  std::thread first([&] { later[0] = turn.await(5); });
  std::thread second([&] { later[1] = turn.await(7); });
  ASSERT_TRUE(turn.await(0));
  EXPECT_FALSE(turn.stopped());
  turn.pass(0, false);  // piece 0 failed, or was the last
  first.join();
  second.join();
  EXPECT_FALSE(later[0]);
  EXPECT_FALSE(later[1]);
  EXPECT_FALSE(turn.await(1));
  turn.awaitStop();  // returns at once
}

// Threads that have waited past the awake wait sleep: one waiting for its
// turn is woken when the turn comes, one waiting for the stop sleeps through
// that turn and is woken by the stop.
TEST(WriteTurn, SleepersAreWokenByTheirTurnAndByTheStop) {
  WriteTurn turn;
  bool came = false;
  std::thread waiting([&] {
    came = turn.await(1);
    turn.pass(1, false);
  });
  std::thread stopWaiting([&] { turn.awaitStop(); });
  std::this_thread::sleep_for(20 * AWAKE);  // both asleep by now
  ASSERT_TRUE(turn.await(0));
  turn.pass(0, true);
  waiting.join();
  stopWaiting.join();
  EXPECT_TRUE(came);
  EXPECT_TRUE(turn.stopped());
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

Streamed stream(const std::string& text, const PieceConversion& how, unsigned threads,
                Faults faults = {}) {
  Streamed run{StreamConversion::Outcome::DONE, "", 0, 0, false};
  std::size_t at = 0;
  StreamConversion conversion(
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
      threads);
  EXPECT_EQ(conversion.shortage(), StreamConversion::Shortage::NONE);
  if (!conversion.readFirst()) {
    run.firstReadFailed = true;
    return run;
  }
  run.outcome = conversion.run(how, [&](const unsigned char* data, std::size_t size) {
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
      buildFastTables(*tables, lineEnd, true);
      fast.push_back(std::move(tables));
    }
  }
  void TearDown() override {
    releaseTable();
    clearKana();
  }
  // The fastest kernel over the tables of the line end (0 LF, 1 CR LF).
  PieceConversion fastest(std::size_t crlf) const {
    return {fast[crlf].get(), fastestKernel(), lineEnds[crlf]};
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

TEST_F(Stream, MatchesTheReferenceOnOneThreadOrMore) {
  const std::vector<std::string> all = texts();
  for (int crlf = 0; crlf < 2; ++crlf) {
    // Every kernel over the fast tables, and the plain path without them.
    std::vector<PieceConversion> ways = {{nullptr, {"plain", nullptr}, lineEnds[crlf]}};
    for (const FastKernel& kernel : runnableKernels()) {
      ways.push_back({fast[static_cast<std::size_t>(crlf)].get(), kernel, lineEnds[crlf]});
    }
    for (const PieceConversion& how : ways) {
      for (std::size_t t = 0; t < all.size(); ++t) {
        const std::string expected = reference(all[t], lineEnds[crlf]);
        for (const unsigned threads : {1u, 2u, 3u}) {
          const Streamed r = stream(all[t], how, threads);
          EXPECT_EQ(r.outcome, StreamConversion::Outcome::DONE);
          EXPECT_TRUE(r.written == expected)
              << how.kernel.name << ", text " << t << ", " << threads << " threads";
        }
      }
    }
  }
}

TEST_F(Stream, ReadErrorAfterWhatWasReadIsWritten) {
  const std::string all = text(6 * BLOCK + 99, 4);
  for (const unsigned threads : {1u, 2u, 3u}) {
    for (const int failing : {1, 3, 6}) {
      const Streamed r = stream(all, fastest(0), threads, {failing, -1});
      EXPECT_EQ(r.outcome, StreamConversion::Outcome::READ_FAILED);
      EXPECT_EQ(r.reads, failing + 1) << "no read after the failed one";
      // Whole blocks before the failing read, then half of what it had.
      const std::size_t before = static_cast<std::size_t>(failing) * BLOCK;
      const std::size_t read = before + std::min(BLOCK, all.size() - before) / 2;
      EXPECT_TRUE(r.written == reference(all.substr(0, read), "\n"))
          << threads << " threads, read " << failing;
    }
  }
  // A failed first read is told before anything is converted.
  const Streamed first = stream(all, fastest(0), 3, {0, -1});
  EXPECT_TRUE(first.firstReadFailed);
}

TEST_F(Stream, WriteErrorEndsTheRun) {
  const std::string all = text(6 * BLOCK, 5);
  for (const unsigned threads : {1u, 2u, 3u}) {
    for (const int failing : {0, 2, 5}) {
      const Streamed r = stream(all, fastest(1), threads, {-1, failing});
      EXPECT_EQ(r.outcome, StreamConversion::Outcome::WRITE_FAILED);
      EXPECT_EQ(r.writes, failing + 1);
    }
  }
  // A write error wins over a later read error.
  const Streamed both = stream(all, fastest(1), 3, {4, 1});
  EXPECT_EQ(both.outcome, StreamConversion::Outcome::WRITE_FAILED);
}

TEST_F(Stream, NulEndsTheInputInAnyBlock) {
  for (const std::size_t at : {std::size_t{10}, BLOCK - 1, BLOCK, 3 * BLOCK + 7}) {
    std::string all = text(6 * BLOCK, 6);
    all[at] = '\0';
    for (const unsigned threads : {1u, 2u, 3u}) {
      // Reads stop after the block that holds the NUL, so a read error
      // further on is never met.
      const int blockOfNul = static_cast<int>(at / BLOCK);
      const Streamed r = stream(all, fastest(0), threads, {blockOfNul + 1, -1});
      EXPECT_EQ(r.outcome, StreamConversion::Outcome::DONE) << "NUL at " << at;
      EXPECT_EQ(r.reads, blockOfNul + 1) << "NUL at " << at;
      EXPECT_TRUE(r.written == reference(all.substr(0, at), "\n")) << "NUL at " << at;
    }
  }
}

}  // namespace
