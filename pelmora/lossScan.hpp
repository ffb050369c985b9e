// What a conversion loses, found by looking at its input closely: the
// characters it could not convert faithfully, the CRs whose lines it
// joined, and a NUL byte that cut the text short. The input comes in order,
// a block at a time, with what the conversion itself saw of each block
// (ConversionState::noted and lineFeeds): a block that nothing noted holds
// nothing to find, and is only counted. Nothing here does I/O.
#ifndef PELMORA_LOSSSCAN_HPP
#define PELMORA_LOSSSCAN_HPP

#include <cstddef>
#include <cstdint>

namespace pelmora {

// One kind of loss: how many, and where the first is.
struct Tally {
  std::uint64_t count = 0;
  std::uint64_t offset = 0;  // the first's byte offset, from 0
  std::uint64_t line = 0;    // its line, from 1: one more than the LFs before it
  unsigned char bytes[2] = {};
  unsigned length = 0;  // its bytes: 1 or 2
};

class LossScan {
 public:
  // The input's next n bytes. When noted is false, the conversion saw
  // nothing in them to tell but perhaps a CR as their last byte, and
  // lineFeeds is their number of LFs.
  void take(const unsigned char* in, std::size_t n, bool noted, std::size_t lineFeeds);
  // The end of the input: a lead byte or a CR still waiting for the next
  // byte is told now.
  void finish();

  // Characters not converted faithfully: a pair or a half-width katakana
  // byte that no table line set; a lead byte whose trail is a CR or an LF
  // (the line end is lost with it), or that the input ends after; 0x80 and
  // 0xFD..0xFF, copied although they are no characters.
  const Tally& characters() const { return characters_; }
  // CRs that no LF follows: dropped, they join the lines they ended.
  const Tally& loneCrs() const { return loneCrs_; }
  // A NUL byte ended the conversion: what follows it must be NUL bytes too
  // (a file padded to a record's size).
  bool endedByNul() const { return nul_; }
  // Something other than a NUL followed that NUL, at nulOffset().
  bool textAfterNul() const { return textAfterNul_; }
  std::uint64_t nulOffset() const { return nulOffset_; }

 private:
  void scan(const unsigned char* in, std::size_t n);
  void lose(std::uint64_t offset, unsigned char first, unsigned char second, unsigned length);

  Tally characters_;
  Tally loneCrs_;
  std::uint64_t offset_ = 0;     // of the next byte taken
  std::uint64_t lineFeeds_ = 0;  // before it
  bool leadPending_ = false;
  unsigned char lead_ = 0;
  std::uint64_t leadOffset_ = 0;
  bool crPending_ = false;  // the last byte taken was a CR
  bool nul_ = false;
  bool textAfterNul_ = false;
  std::uint64_t nulOffset_ = 0;
};

}  // namespace pelmora

#endif
