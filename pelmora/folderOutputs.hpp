// The outputs of the folder form: each input is converted into the folder
// under its own file name (its last component), and no two inputs of one call
// go to one name: the second would replace the first one's conversion.
// Nothing here does I/O.
#ifndef PELMORA_FOLDEROUTPUTS_HPP
#define PELMORA_FOLDEROUTPUTS_HPP

#include <string>
#include <utility>
#include <vector>

namespace pelmora {

class FolderOutputs {
 public:
  // windows: "\" and a drive's ":" end a folder part too, a name joins the
  // folder with "\", and names that differ only in the case of ASCII
  // letters are one name, as the system takes them.
  FolderOutputs(std::string folder, bool windows) : folder_(std::move(folder)), windows_(windows) {}

  // Where input's conversion goes.
  std::string outputFor(const std::string& input) const;
  // The input of this call converted into output before, or null.
  const char* earlierInput(const std::string& output) const;
  // input was converted into output.
  void converted(const char* input, const std::string& output);

 private:
  std::string fileNameOf(const std::string& path) const;
  bool sameName(const std::string& a, const std::string& b) const;
  std::string folder_;
  bool windows_;
  std::vector<std::pair<std::string, const char*>> done_;  // file name, input
};

// The line that refuses input, whose output another input of the call has
// taken: "INPUT: the same file name as EARLIER, converted into OUTPUT; not
// converted".
std::string sameNameRefusal(const char* input, const char* earlier, const std::string& output);

}  // namespace pelmora

#endif
