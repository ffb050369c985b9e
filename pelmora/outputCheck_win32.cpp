// The output check on Windows: the file identities that std::filesystem
// reads through the system (volume and file index).
#include <filesystem>
#include <system_error>

#include "outputCheck.hpp"

namespace pelmora {

bool outputIsInput(const char* input, const char* output) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(output, ec))) {
    return false;
  }
  return fs::equivalent(input, output, ec);
}

}  // namespace pelmora
