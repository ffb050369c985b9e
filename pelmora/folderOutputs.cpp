/*
 * Maps each input path to a path in one folder under the input's last component, and remembers
 * each converted output's file name with its input, so that a later input bound for the same name
 * can be found and refused. Callers ask outputFor, check earlierInput, and record a finished
 * conversion with converted. The windows_ flag decides the separators and whether ASCII case
 * matters when names are compared.
 */
#include "folderOutputs.hpp"

#include <algorithm>

namespace pelmora {

namespace {

// Lowers only the ASCII letters A to Z; every other byte, including any from 0x80, compares as it
// stands.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string FolderOutputs::fileNameOf(const std::string& path) const {
  // With windows_ set, "C:\a\b.txt" and "C:b.txt" both give "b.txt"; without it, "a\b.txt" has no
  // "/" and is returned whole.
  const std::size_t last = path.find_last_of(windows_ ? "/\\:" : "/");
  return last == std::string::npos ? path : path.substr(last + 1);
}

std::string FolderOutputs::outputFor(const std::string& input) const {
  std::string output = folder_;
  // An empty folder counts as already separated, so the output is the bare file name.
  const char end = output.empty() ? '/' : output.back();
  const bool separated = end == '/' || (windows_ && (end == '\\' || end == ':'));
  if (!separated) output += windows_ ? '\\' : '/';
  return output + fileNameOf(input);
}

bool FolderOutputs::sameName(const std::string& a, const std::string& b) const {
  if (!windows_) return a == b;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return fold(x) == fold(y); });
}

const char* FolderOutputs::earlierInput(const std::string& output) const {
  const std::string name = fileNameOf(output);
  // A linear scan that returns the first match; the stored input pointers are not copied, so they
  // must outlive this object.
  for (const auto& [done, input] : done_) {
    if (sameName(done, name)) return input;
  }
  return nullptr;
}

void FolderOutputs::converted(const char* input, const std::string& output) {
  done_.emplace_back(fileNameOf(output), input);
}

std::string sameNameRefusal(const char* input, const char* earlier, const std::string& output) {
  return std::string(input) + ": the same file name as " + earlier + ", converted into " + output +
         "; not converted\n";
}

}  // namespace pelmora
