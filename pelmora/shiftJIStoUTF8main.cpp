// pelmora: converts a Shift_JIS text file to UTF-8 with the mapping of
// conversionTable.bin, dropping CRs and writing every LF as LF or CR LF.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "commandLine.hpp"
#include "conversionTable.hpp"
#include "fastConversion.hpp"
#include "inputReport.hpp"
#include "kernels/choice.hpp"
#include "output.hpp"
#include "processors.hpp"
#include "settingKanji.hpp"
#include "streamConversion.hpp"

#ifndef PELMORA_FIXED_TABLE
#error "PELMORA_FIXED_TABLE names the table's fixed location; the build sets it"
#endif

#ifdef _WIN32
// The C run-time expands wildcards in the arguments, so a file-name pattern
// arrives as the matching names.
extern "C" {
int _dowildcard = -1;
}
#endif

namespace {

using namespace pelmora;

// The texts of main's own failures to allocate, each for the block it
// names. The fast tables are the table in another form, and fail with its
// text (TABLE_ALLOCATION_FAILED).
const char* const INPUT_BLOCK_FAILED = "malloc( file_size + 1 )\n";
const char* const OUTPUT_BLOCK_FAILED = "malloc( 2 * file_size + 1 )\n";

void guide(int withComments) { std::fputs(guideText(withComments).c_str(), stderr); }

// A file that the run names on a line of its own when it fails.
int fail(const char* name) {
  std::fprintf(stderr, "%s\n", name);
  return 1;
}

// The input, closed by its owner when the run ends. The output has an owner
// of its own (output.hpp).
struct Closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, Closer>;

int convert(const Invocation& run) {
  if (conversionTable(PELMORA_FIXED_TABLE) == 0 && conversionTable("conversionTable.bin") == 0) {
    return 1;
  }
  const File in(std::fopen(run.input, "rb"));
  if (!in) {
    return fail(run.input);
  }
  // The input is converted a block at a time, so memory stays small whatever
  // its size, and inputs that cannot be measured (pipes) work too. A second
  // thread helps where a second processor can run it.
  std::FILE* const input = in.get();
  StreamConversion stream(
      [input](unsigned char* buffer, std::size_t room, bool& failed) {
        const std::size_t got = std::fread(buffer, 1, room, input);
        failed = std::ferror(input) != 0;
        return got;
      },
      usableProcessors() > 1 ? 2 : 1);
  switch (stream.shortage()) {
    case StreamConversion::Shortage::INPUT_BLOCK:
      std::fputs(INPUT_BLOCK_FAILED, stderr);
      return 1;
    case StreamConversion::Shortage::OUTPUT_BLOCK:
      std::fputs(OUTPUT_BLOCK_FAILED, stderr);
      return 1;
    case StreamConversion::Shortage::NONE:
      break;
  }

  // Every check that can end the run comes before the output is created: the
  // first block is read now, so an input that cannot be read (a directory on
  // some systems) leaves no empty output behind, and an existing output is
  // left as it was.
  if (!stream.readFirst()) {
    return fail(run.input);
  }
  // An input that starts with a byte-order mark is UTF-8 or UTF-16 already.
  unsigned char first[3];
  const std::string refused = refusalAtStart(run.input, first, stream.firstBytes(first, 3));
  if (!refused.empty()) {
    std::fputs(refused.c_str(), stderr);
    return 1;
  }
  // The fast tables pay for themselves only on an input large enough: a
  // smaller one converts straight from the loaded table.
  std::unique_ptr<FastTables> tables;
  PieceConversion how;
  how.lineEnd = run.lineEnd;
  if (!stream.smallerThan(fastTablesThreshold())) {
    how.kernel = fastestKernel();
    tables.reset(new (std::nothrow) FastTables);
    if (!tables) {
      std::fputs(TABLE_ALLOCATION_FAILED, stderr);
      return 1;
    }
    buildFastTables(*tables, run.lineEnd, how.kernel.readsByLead);
    how.tables = tables.get();
  }
  Output out;
  if (out.open(run.output, in.get()) != Output::Opened::YES) {
    return fail(run.output);
  }
  // The mark is the output's first bytes, written and checked as any others.
  if (run.byteOrderMark && !out.write(BYTE_ORDER_MARK, sizeof BYTE_ORDER_MARK)) {
    out.abandon();
    return fail(run.output);
  }
  InputReport report;
  const StreamConversion::Outcome outcome = stream.run(
      how, [&out](const unsigned char* data, std::size_t size) { return out.write(data, size); },
      [&report](const unsigned char* data, std::size_t size, bool noted, std::size_t lineFeeds) {
        report.take(data, size, noted, lineFeeds);
      });
  if (outcome == StreamConversion::Outcome::WRITE_FAILED) {
    // The run ends here, whatever the other thread does: it may be blocked
    // in a read that does not return (a pipe whose writer pauses), and no
    // stream may be closed under it. What must happen happens first.
    out.abandon();
    fail(run.output);
    std::_Exit(1);
  }
  // A NUL ended the conversion: the rest must be NUL bytes too, padding.
  bool readFailed = outcome == StreamConversion::Outcome::READ_FAILED;
  while (!readFailed && report.wantsRest()) {
    unsigned char rest[1 << 14];
    const std::size_t got = std::fread(rest, 1, sizeof rest, input);
    readFailed = std::ferror(input) != 0;
    if (got == 0) break;
    report.take(rest, got, true, 0);
  }
  if (readFailed) {
    out.abandon();
    return fail(run.input);
  }
  report.finish();
  const std::string refusal = report.refusal(run.input);
  if (!refusal.empty()) {
    out.abandon();
    std::fputs(refusal.c_str(), stderr);
    return 1;
  }
  if (!out.keep()) {
    return fail(run.output);
  }
  std::fputs(report.losses(run.input).c_str(), stderr);
  releaseTable();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Invocation run = parseCommandLine(argc, argv);
  switch (run.action) {
    case Invocation::SHORT_GUIDE:
      guide(0);
      return 1;
    case Invocation::COMMENTED_GUIDE:
      guide(1);
      return 1;
    case Invocation::CONVERT:
      break;
  }
  return convert(run);
}
