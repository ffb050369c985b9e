#include "process.hpp"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <utility>

#include "cases.hpp"
#include "files.hpp"

namespace kit::test {

namespace {

// Lines that wine itself may write into a program's standard error (a cold
// start, a crash report), never words of the kit's programs.
bool isWineLine(const std::string& line) {
  static const char* const PREFIXES[] = {
      "wine: Unhandled ",        "wine: configuration in ", "wine: created the configuration",
      "wine: could not load ",   "wine: failed to ",        "wine: using fast synchronization",
      "error: XDG_RUNTIME_DIR ", "Unhandled exception: ",
  };
  for (const char* prefix : PREFIXES) {
    if (line.compare(0, std::strlen(prefix), prefix) == 0) return true;
  }
  // A debug channel's line: "0024:err:module:...".
  return line.size() > 9 && line[4] == ':' &&
         (line.compare(5, 4, "err:") == 0 || line.compare(5, 6, "fixme:") == 0 ||
          line.compare(5, 5, "warn:") == 0);
}

// Under wine the standard error may carry wine's own lines: they are taken
// out here, and shown in the test's log so that they are not lost.
std::string withoutWineLines(const std::string& text, const std::string& program) {
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    if (isWineLine(line)) {
      std::cerr << "note: wine wrote into the standard error of " << program << ": " << line;
      if (line.back() != '\n') std::cerr << '\n';
    } else {
      kept += line;
    }
    start = end;
  }
  return kept;
}

}  // namespace

std::vector<std::string> faultEnvironment(const std::string& shim, int n, const char* variable) {
  return faultEnvironment(shim, {std::string(variable) + "=" + std::to_string(n)});
}

std::vector<std::string> faultEnvironment(const std::string& shim,
                                          const std::vector<std::string>& variables) {
  // A program built with AddressSanitizer wants its run-time loaded first;
  // the shim comes before it here, which is harmless.
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> environment = {
      "LD_PRELOAD=" + shim,
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
  environment.insert(environment.end(), variables.begin(), variables.end());
  return environment;
}

void Gate::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  reached_ = true;
  opened_.wait(lock, [this] { return open_; });
}

bool Gate::reached() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return reached_;
}

NamedPipe::Source pausingSource(std::string bytes, Gate& gate) {
  auto given = std::make_shared<std::size_t>(0);
  auto all = std::make_shared<const std::string>(std::move(bytes));
  return [all, &gate, given](char* buffer, std::size_t room) -> std::size_t {
    if (*given == all->size()) {
      gate.wait();
      return 0;
    }
    const std::size_t n = all->copy(buffer, room, *given);
    *given += n;
    return n;
  };
}

void Gate::open() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

RunResult runIn(const std::filesystem::path& dir, const std::string& program,
                const std::vector<std::string>& args, RunOptions options) {
  options.cwd = dir;
  RunResult result = run(program, args, options);
  result.out = fromTextLines(result.out);
  result.err = fromTextLines(onWindows ? withoutWineLines(result.err, program) : result.err);
  return result;
}

}  // namespace kit::test
