// pelmora: converts a Shift_JIS text file to UTF-8 with the mapping of
// conversionTable.bin, dropping CRs and writing every LF as LF or CR LF.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "commandLine.hpp"
#include "conversionTable.hpp"
#include "fastConversion.hpp"
#include "kernels/choice.hpp"
#include "outputCheck.hpp"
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

void guide(int withComments) { std::fputs(guideText(withComments).c_str(), stderr); }

int fail(const char* text) {
  std::fprintf(stderr, "%s\n", text);
  return 1;
}

// What opening the output will do: create a file, or empty a regular one,
// which a failed run then removes; anything else there (a device, a pipe, a
// symbolic link) is written into and never removed.
bool removableOutput(const char* output) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status there = fs::symlink_status(output, ec);
  return there.type() == fs::file_type::not_found || there.type() == fs::file_type::regular;
}

// A failed run leaves no half-written output behind.
int failAfterOutput(const char* text, const char* output, bool removable) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (removable && fs::symlink_status(output, ec).type() == fs::file_type::regular) {
    std::remove(output);
  }
  return fail(text);
}

int convert(const Invocation& run) {
  if (conversionTable(PELMORA_FIXED_TABLE) == 0 && conversionTable("conversionTable.bin") == 0) {
    return 1;
  }
  std::FILE* in = std::fopen(run.input, "rb");
  if (in == nullptr) {
    return fail(run.input);
  }
  const std::unique_ptr<FastTables> tables(new (std::nothrow) FastTables);
  if (!tables) {
    std::fputs("malloc( 2 * file_size + 1 )\n", stderr);
    return 1;
  }
  buildFastTables(*tables, run.lineEnd);
  // The input is converted a block at a time, so memory stays small whatever
  // its size, and inputs that cannot be measured (pipes) work too. A second
  // thread helps where a second processor can run it.
  StreamConversion stream(
      *tables, fastestKernel(),
      [in](unsigned char* buffer, std::size_t room, bool& failed) {
        const std::size_t got = std::fread(buffer, 1, room, in);
        failed = std::ferror(in) != 0;
        return got;
      },
      usableProcessors() > 1 ? 1 : 0);
  if (!stream.allocated()) {
    std::fputs("malloc( file_size + 1 )\n", stderr);
    return 1;
  }

  // Every check that can end the run comes before the output is created: the
  // first block is read now, so an input that cannot be read (a directory on
  // some systems) leaves no empty output behind.
  if (!stream.readFirst()) {
    return fail(run.input);
  }
  if (outputIsInput(run.input, run.output)) {
    return fail(run.output);
  }
  const bool removable = removableOutput(run.output);
  std::FILE* out = std::fopen(run.output, "wb");
  if (out == nullptr) {
    return fail(run.output);
  }
  const StreamConversion::Outcome outcome =
      stream.run([out](const unsigned char* data, std::size_t size) {
        return std::fwrite(data, 1, size, out) == size;
      });
  if (outcome == StreamConversion::Outcome::WRITE_FAILED) {
    std::fclose(out);
    return failAfterOutput(run.output, run.output, removable);
  }
  if (std::fclose(out) != 0) {
    return failAfterOutput(run.output, run.output, removable);
  }
  if (outcome == StreamConversion::Outcome::READ_FAILED) {
    return failAfterOutput(run.input, run.output, removable);
  }
  std::fclose(in);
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
