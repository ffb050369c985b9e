#include "process.hpp"

#include "files.hpp"

namespace kit::test {

RunResult runIn(const std::filesystem::path& dir, const std::string& program,
                const std::vector<std::string>& args, RunOptions options) {
  options.cwd = dir;
  RunResult result = run(program, args, options);
  result.out = fromTextLines(result.out);
  result.err = fromTextLines(result.err);
  return result;
}

}  // namespace kit::test
