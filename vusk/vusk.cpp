// vusk: shows the first lines of any file as hexadecimal byte values, twenty
// to a row, on the standard output. It reads only as much of the file as it
// shows, and shows each row as soon as its bytes have arrived.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "input.hpp"
#include "vuskCore.hpp"

#ifdef _WIN32
// A name with "*" in it is one file name: no wildcard expansion.
extern "C" {
int _dowildcard = 0;
}
#endif

namespace {

using namespace vusk;

constexpr std::size_t BLOCK = std::size_t{1} << 16;

void guide(int withComments) { std::fputs(guideText(withComments).c_str(), stderr); }

// "name: reason", or the reason alone for an empty name.
int openFailed(const char* name, int error) {
  if (name[0] == '\0') {
    std::fprintf(stderr, "%s\n", std::strerror(error));
  } else {
    std::fprintf(stderr, "%s: %s\n", name, std::strerror(error));
  }
  return 1;
}

int writeFailed(int error) {
  std::fprintf(stderr, "stdout: %s\n", std::strerror(error));
  return 1;
}

int dump(const Invocation& run) {
  Input input;
  int error = 0;
  if (!input.open(run.fileName, error)) {
    return openFailed(run.fileName, error);
  }
  const std::unique_ptr<unsigned char[]> in(new (std::nothrow) unsigned char[BLOCK]);
  const std::unique_ptr<char[]> out(new (std::nothrow) char[Dumper::room(BLOCK)]);
  if (!in || !out) {
    guide(0);
    return 1;
  }
  // Each read takes what has arrived, and its rows are shown at once: a pipe
  // or a terminal is dumped as it comes, and reading stops as soon as the
  // last line asked for is shown.
  Dumper dumper(run.lineLimit);
  while (!dumper.done()) {
    const long got = input.read(in.get(), BLOCK, error);
    if (got < 0) {
      // What was read before is shown; the error is reported like a failed
      // open.
      std::fflush(stdout);
      return openFailed(run.fileName, error);
    }
    if (got == 0) {
      break;  // the end of the file
    }
    char* end = dumper.format(in.get(), static_cast<std::size_t>(got), out.get());
    const auto length = static_cast<std::size_t>(end - out.get());
    if (std::fwrite(out.get(), 1, length, stdout) != length || std::fflush(stdout) != 0) {
      return writeFailed(errno);
    }
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    return writeFailed(errno);
  }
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
    case Invocation::DUMP:
      break;
  }
  const int status = dump(run);
  if (std::fclose(stdout) != 0 && status == 0) {
    return writeFailed(errno);
  }
  return status;
}
