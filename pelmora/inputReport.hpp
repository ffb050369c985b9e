// What pelmora tells of its input besides converting it: a refusal of an
// input that is evidently no Shift_JIS text (it starts with a byte-order
// mark, it is UTF-8 already, a NUL byte cuts its text short), and otherwise
// the characters and line ends the conversion lost. Built from a LossScan
// and a Utf8Check over the same blocks; the texts are the lines printed on
// the standard error stream, each ended by an LF. Nothing here does I/O.
#ifndef PELMORA_INPUTREPORT_HPP
#define PELMORA_INPUTREPORT_HPP

#include <cstddef>
#include <string>

#include "lossScan.hpp"
#include "utf8Check.hpp"

namespace pelmora {

class InputReport {
 public:
  // The input's next block, in order, with what its conversion noted and
  // its LFs (LossScan::take).
  void take(const unsigned char* in, std::size_t n, bool noted, std::size_t lineFeeds);
  // A NUL byte ended the conversion, and only NUL bytes followed it so far:
  // the rest of the input must be taken too (noted), to the end or until
  // this turns false.
  bool wantsRest() const { return losses_.endedByNul() && !losses_.textAfterNul(); }
  // The end of the input.
  void finish();

  // After finish: why the input is refused, or "" when it is converted.
  std::string refusal(const char* name) const;
  // After finish: what the conversion lost, or "" when nothing.
  std::string losses(const char* name) const;

  const LossScan& scan() const { return losses_; }
  const Utf8Check& utf8() const { return utf8_; }

 private:
  LossScan losses_;
  Utf8Check utf8_;
};

// Why an input whose first n bytes are these is refused before anything is
// converted, or "": a byte-order mark of UTF-8 or of UTF-16.
std::string refusalAtStart(const char* name, const unsigned char* first, std::size_t n);

}  // namespace pelmora

#endif
