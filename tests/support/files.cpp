/*
 * Filesystem helpers for tests: a temporary directory that removes itself, whole-file reads and
 * writes in binary mode, and text for open errors and directory listings. Failing to create, read
 * or write throws std::runtime_error, while cleanup ignores its errors.
 */
#include "files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "cases.hpp"

namespace kit::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path base = fs::temp_directory_path();
  // Up to 100 random names are tried; create_directory returns false for one that already exists,
  // so a clash moves on to the next name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("kit-test-" + std::to_string(random()));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      // The path is stored canonical, with symbolic links in the temporary base resolved.
      path_ = fs::canonical(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore write permission that a test may have taken away, then remove.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Owner permissions are added to every real directory so that remove_all can enter and empty
    // those a test made unreadable or unwritable.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(path_, ec);
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // This is checked after close, so a failed write and a failed flush at close both throw.
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

std::string fromTextLines(const std::string& text) {
  if (!onWindows) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // For example, "a\r\nb\n" becomes "a\nb<LF without CR>\n".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += "<LF without CR>";
    out += text[i];
  }
  return out;
}

std::string openErrorText(const fs::path& path) {
  // errno is cleared first so that a stale value is never reported.
  errno = 0;
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  const int error = errno;
  if (f != nullptr) {
    std::fclose(f);
    return "(it opens)";
  }
  return std::strerror(error);
}

std::vector<std::string> listDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // The names are sorted because directory_iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kit::test
