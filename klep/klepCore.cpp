/*
 * Turns klep's command line into an Invocation, reads the "-x" size limit, and fills a PatternSet
 * either from the built-in patterns or from a pattern file's bytes. PatternReader takes those
 * bytes one at a time through feed, ends each line or over-long piece as one row, and stops at 30
 * rows or an end-of-file Ctrl-Z; finish must follow the last feed so that a final unterminated
 * line still counts. The remaining functions format the list file's lines and the notice for a
 * name that cannot stand on one line.
 */
#include "klepCore.hpp"

#include <climits>
#include <cstdio>
#include <cstring>

namespace klep {

const char* const BUILTIN_PATTERNS[BUILTIN_COUNT] = {
    "CCC*.txt", "DIR*.bat", "LS_*.bat", "FNL*.txt", "*.tmp",    "err*.txt", "pic*.txt", "tru*.txt",
    "see*.txt", "tab*.csv", "tab*.txt", "unq*.txt", "und*.bin", "who*.csv", "who*.txt",
};

void setBuiltinPatterns(PatternSet& set) {
  // Zeroing the whole table first leaves every row past the built-ins empty, and an empty row ends
  // the set.
  std::memset(set.patternTable, 0, sizeof set.patternTable);
  for (int row = 0; row < BUILTIN_COUNT; ++row) {
    std::memcpy(set.patternTable[row], BUILTIN_PATTERNS[row],
                std::strlen(BUILTIN_PATTERNS[row]) + 1);
  }
  set.patternCount = ROWS;
}

void cutNewline(char* line) {
  // Only the last LF is cut: "a\nb\n" becomes "a\nb".
  char* lf = std::strrchr(line, '\n');
  if (lf != nullptr) {
    *lf = '\0';
  }
}

int parseLimit(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
    ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  long long value = 0;  // kept within INT_MAX + 1, so it never overflows
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) {
      value = static_cast<long long>(INT_MAX) + 1;
    }
  }
  // Any leading minus, even "-0", gives the default.
  if (negative) {
    return DEFAULT_LIMIT;  // zero or below
  }
  if (value > INT_MAX) {
    return INT_MAX;
  }
  // No digits (as in "abc") leave value at 0, which also gives 64.
  return value > 0 ? static_cast<int>(value) : DEFAULT_LIMIT;
}

void PatternReader::feed(const unsigned char* data, std::size_t size) {
  // Once done is set, the rest of the block is ignored.
  for (std::size_t i = 0; i < size && !done_; ++i) {
    take(data[i]);
  }
}

void PatternReader::take(unsigned char c) {
  // In "ab\r\nc" the CR is dropped, the LF is stored and ends the piece, and the row becomes "ab".
  if (afterCr_) {
    afterCr_ = false;  // the byte after a CR is taken as it is
  } else if (c == '\r') {
    afterCr_ = true;
    return;
  } else if (c == 0x1A) {
    if (length_ == 0) {
      done_ = true;  // Ctrl-Z first in a piece: the end of the file
    } else {
      endPiece();  // inside a piece: the end of this piece
    }
    return;
  }
  lineBuffer_[length_++] = static_cast<char>(c);
  // Taken in 255-byte pieces, a 300-byte line gives one row of 255 bytes and a second of 45.
  if (c == '\n' || length_ == ROW_SIZE - 1) {
    endPiece();
  }
}

void PatternReader::finish() {
  // A last line without an LF still becomes a row, unless a Ctrl-Z already ended the file.
  if (!done_ && length_ > 0) {
    endPiece();
  }
  done_ = true;
}

void PatternReader::endPiece() {
  lineBuffer_[length_] = '\0';
  length_ = 0;
  cutNewline(lineBuffer_);
  // At most 255 bytes and the NUL: a piece never outgrows a row.
  std::memcpy(set_.patternTable[set_.patternCount], lineBuffer_, std::strlen(lineBuffer_) + 1);
  if (++set_.patternCount == ROWS) {
    done_ = true;
  }
}

namespace {

// Digits after an optional sign, nothing else.
bool isDecimalNumber(const char* text) {
  if (*text == '+' || *text == '-') ++text;
  if (*text == '\0') return false;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

}  // namespace

Invocation parseCommandLine(int argc, const char* const* argv) {
  Invocation run;
  if (argc == 3 && std::strcmp(argv[1], "-x") == 0 && isDecimalNumber(argv[2])) {
    run.action = Invocation::SIZE_FILTER;  // "-x 100" means "-x100"
    run.sizeLimit = parseLimit(argv[2]);
    return run;
  }
  // This also covers "-x abc" with three arguments, which fails the decimal test above.
  if (argc != 2) {
    return run;  // none, or two and more: the built-in patterns
  }
  const char* arg = argv[1];
  if (std::strcmp(arg, "-V") == 0) {
    run.action = Invocation::VERSION;
  } else if (std::strncmp(arg, "-x", 2) == 0) {
    run.action = Invocation::SIZE_FILTER;
    run.sizeLimit = parseLimit(arg + 2);
  } else {
    run.action = Invocation::PATTERN_FILE;
    run.patternFile = arg;
  }
  return run;
}

std::string versionText() {
  char text[160];
  std::snprintf(text, sizeof text,
                "klep Version %2.3f\n\nklep -V\nklep -x%d\nklep  \nklep klep.txt\n", 1.073,
                DEFAULT_LIMIT);
  return text;
}

std::string listLine(const char* name) {
  std::string line;
  for (const char* p = name; *p != '\0'; ++p) {
    // A CR goes before each LF, so every LF in the name is written as CR LF.
    if (*p == '\n') {
      line += '\r';
    }
    line += *p;
  }
  line += "\r\n";
  return line;
}

bool fitsOnALine(const char* name) { return std::strpbrk(name, "\r\n") == nullptr; }

std::string unlistedNotice(const char* name) {
  std::string notice;
  for (const char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    switch (c) {
      case '\n':
        notice += "\\n";
        break;
      case '\r':
        notice += "\\r";
        break;
      case '\t':
        notice += "\\t";
        break;
      case '\\':
        notice += "\\\\";
        break;
      default:
        // Other control bytes become \xHH, so 0x1B gives "\x1B"; bytes of 0x80 and above are kept
        // unchanged.
        if (c < 0x20 || c == 0x7F) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          notice += hex;
        } else {
          notice += static_cast<char>(c);
        }
    }
  }
  notice += ": not listed (a line break in its name)\n";
  return notice;
}

}  // namespace klep
