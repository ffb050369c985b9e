// Files for the tests: fresh temporary directories, whole-file reads and
// writes, directory listings, and the platform's ways with text.
#ifndef KIT_TEST_FILES_HPP
#define KIT_TEST_FILES_HPP

#include <filesystem>
#include <string>
#include <vector>

namespace kit::test {

// A fresh, empty directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);
// The names in a directory, sorted.
std::vector<std::string> listDir(const std::filesystem::path& dir);

// For comparing a text stream's bytes with LF-ended expectations: on Windows
// each CR LF becomes LF, and a bare LF is marked so that the comparison
// fails.
std::string fromTextLines(const std::string& text);

// The platform's text for the error that opening this path for reading
// gives, as strerror words it.
std::string openErrorText(const std::filesystem::path& path);

}  // namespace kit::test

#endif
