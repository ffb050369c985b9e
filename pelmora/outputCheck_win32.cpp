// The output check on Windows: the file identities that std::filesystem
// reads through the system (volume and file index), and its file types.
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

PathKind pathKind(const char* path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  switch (fs::symlink_status(path, ec).type()) {
    case fs::file_type::not_found:
      return PathKind::NOTHING;
    case fs::file_type::regular:
      return PathKind::REGULAR;
    default:
      return PathKind::OTHER;
  }
}

}  // namespace pelmora
