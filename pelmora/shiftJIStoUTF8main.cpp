// pelmora: converts a Shift_JIS text file to UTF-8 with the mapping of
// conversionTable.bin, dropping CRs and writing every LF as LF or CR LF.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "commandLine.hpp"
#include "conversionTable.hpp"
#include "fastConversion.hpp"
#include "folderOutputs.hpp"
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
// The program expands the wildcards of its command line itself
// (arguments_win32.cpp), to know which names a pattern gave: the C run-time's
// expansion is off.
extern "C" {
int _dowildcard = 0;
}
constexpr bool WINDOWS = true;
#else
constexpr bool WINDOWS = false;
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

// What the files of one call share: the line end, the mark, and the fast
// tables, built once the first input large enough to want them comes.
struct Shared {
  const char* lineEnd = "\n";
  bool byteOrderMark = false;
  std::unique_ptr<FastTables> tables;
  FastKernel kernel;
};

// Converts one file, with every promise of a run: 0, or 1 after its failure
// was told and its output abandoned. alone: the call's only file, which a
// failed write ends at once (below).
int convertFile(const char* inputName, const char* outputName, Shared& shared, bool alone) {
  const File in(std::fopen(inputName, "rb"));
  if (!in) {
    return fail(inputName);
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
    return fail(inputName);
  }
  // An input that starts with a byte-order mark is UTF-8 or UTF-16 already.
  unsigned char first[3];
  const std::string refused = refusalAtStart(inputName, first, stream.firstBytes(first, 3));
  if (!refused.empty()) {
    std::fputs(refused.c_str(), stderr);
    return 1;
  }
  // The fast tables pay for themselves only on an input large enough: a
  // smaller one converts straight from the loaded table.
  PieceConversion how;
  how.lineEnd = shared.lineEnd;
  if (!stream.smallerThan(fastTablesThreshold())) {
    if (!shared.tables) {
      shared.kernel = fastestKernel();
      shared.tables.reset(new (std::nothrow) FastTables);
      if (!shared.tables) {
        std::fputs(TABLE_ALLOCATION_FAILED, stderr);
        return 1;
      }
      buildFastTables(*shared.tables, shared.lineEnd, shared.kernel.readsByLead);
    }
    how.kernel = shared.kernel;
    how.tables = shared.tables.get();
  }
  Output out;
  if (out.open(outputName, in.get()) != Output::Opened::YES) {
    return fail(outputName);
  }
  // The mark is the output's first bytes, written and checked as any others.
  if (shared.byteOrderMark && !out.write(BYTE_ORDER_MARK, sizeof BYTE_ORDER_MARK)) {
    out.abandon();
    return fail(outputName);
  }
  InputReport report;
  const StreamConversion::Outcome outcome = stream.run(
      how, [&out](const unsigned char* data, std::size_t size) { return out.write(data, size); },
      [&report](const unsigned char* data, std::size_t size, bool noted, std::size_t lineFeeds) {
        report.take(data, size, noted, lineFeeds);
      });
  if (outcome == StreamConversion::Outcome::WRITE_FAILED) {
    out.abandon();
    fail(outputName);
    // A lone run ends here, whatever the other thread does: it may be
    // blocked in a read that does not return (a pipe whose writer pauses),
    // and no stream may be closed under it. A call of several files goes on
    // to the next once that read has returned.
    if (alone) std::_Exit(1);
    return 1;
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
    return fail(inputName);
  }
  report.finish();
  const std::string refusal = report.refusal(inputName);
  if (!refusal.empty()) {
    out.abandon();
    std::fputs(refusal.c_str(), stderr);
    return 1;
  }
  if (!out.keep()) {
    return fail(outputName);
  }
  std::fputs(report.losses(inputName).c_str(), stderr);
  return 0;
}

// Each input into the folder, under its own file name: a run of its own, the
// others converted whatever becomes of it. 0 when every one converted.
int convertIntoFolder(const Invocation& run, Shared& shared) {
  FolderOutputs outputs(run.folder, WINDOWS);
  int status = 0;
  for (const char* input : run.inputs) {
    const std::string output = outputs.outputFor(input);
    if (const char* earlier = outputs.earlierInput(output)) {
      std::fputs(sameNameRefusal(input, earlier, output).c_str(), stderr);
      status = 1;
    } else if (convertFile(input, output.c_str(), shared, false) == 0) {
      outputs.converted(input, output);
    } else {
      status = 1;
    }
  }
  return status;
}

int convert(const Invocation& run) {
  if (conversionTable(PELMORA_FIXED_TABLE) == 0 && conversionTable("conversionTable.bin") == 0) {
    return 1;
  }
  Shared shared;
  shared.lineEnd = run.lineEnd;
  shared.byteOrderMark = run.byteOrderMark;
  const int status = run.action == Invocation::CONVERT_INTO_FOLDER
                         ? convertIntoFolder(run, shared)
                         : convertFile(run.input, run.output, shared, true);
  if (status == 0) releaseTable();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Argument> args = commandLineArguments(argc, argv);
  const bool lastIsFolder = args.size() >= 3 && isFolder(args.back().text.c_str());
  const Invocation run = parseCommandLine(args, lastIsFolder);
  switch (run.action) {
    case Invocation::SHORT_GUIDE:
      guide(0);
      return 1;
    case Invocation::COMMENTED_GUIDE:
      guide(1);
      return 1;
    case Invocation::REFUSED:
      std::fputs(run.refusal.c_str(), stderr);
      return 1;
    case Invocation::CONVERT:
    case Invocation::CONVERT_INTO_FOLDER:
      break;
  }
  return convert(run);
}
