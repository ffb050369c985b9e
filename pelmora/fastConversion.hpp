// The fast tables of the conversion: built once from the loaded tables and
// the line end, so that one lookup converts one character whatever its kind.
// The kernels (kernels/) convert over them. Nothing here does I/O.
#ifndef PELMORA_FASTCONVERSION_HPP
#define PELMORA_FASTCONVERSION_HPP

namespace pelmora {

struct FastTables {
  // What one step of the machine in its ground state writes and takes.
  struct Entry {
    unsigned char bytes[3];  // the output, written as four bytes (the
    unsigned char meta;      // fourth is overwritten by what follows)
  };
  static constexpr unsigned char LENGTH = 0x03;  // meta: output bytes, 0..3
  static constexpr unsigned char PAIR = 0x04;    // meta: two input bytes taken
  // meta: a step that the conversion report must look at (reportScan.hpp):
  // a character the table lacks, a lead byte whose trail is a CR or an LF,
  // a byte that is copied although it is no character (0x80, 0xFD..0xFF),
  // a CR that no LF follows (a block's last CR is left to the report, which
  // sees the next block). Never set on a step of clean text.
  static constexpr unsigned char NOTE = 0x08;
  static constexpr unsigned char LINE = 0x10;  // meta: an LF of the input
  static constexpr unsigned char LEAD = 0x40;  // meta (single): a lead byte
  static constexpr unsigned char END = 0x80;   // meta: a NUL, the input ends

  // Indexed by the two bytes at the input position, the first in the low
  // half: a lead byte's entry is its pair's, any other byte's is its own
  // (repeated for every second byte). A NUL, first or as a trail, is END.
  Entry step[65536];
  // The same outputs by lead, for a kernel that packs them by their bytes
  // alone: a pair's at its lead byte times 256 plus its trail, any other
  // byte's at the byte itself. Here an output's unused bytes are zero (no
  // output byte is: a NUL ends the input), and meta is NOTE or zero. A
  // character's neighbours in the code sit beside it, which keeps the
  // lookups of a text in fewer cache lines. The line end is found at the
  // byte as well as at LINE_END, an index with its high bit set.
  Entry byLead[65536];
  static constexpr unsigned LINE_END = 0x8000 | '\n';
  // Indexed by one byte, for the last byte of a block: LEAD for a lead byte.
  Entry single[256];
  bool lfPlain = false;  // the line end is "\n": an LF is copied as it is
  bool crlf = false;     // the line end is "\r\n": CR LF is copied as it is
};
// Builds the tables for the line end; byLead only when withByLead is set.
void buildFastTables(FastTables& tables, const char* lineEnd, bool withByLead);

}  // namespace pelmora

#endif
