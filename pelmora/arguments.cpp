/*
 * Turns a Windows command line into arguments the way the C run-time would. splitCommandLine
 * applies the quoting and backslash rules and marks each token with an unquoted "*" or "?" as
 * expandable. expandArguments then replaces each such token with the names that the FindNames
 * callback returns, sorted, with the pattern's folder part put in front, and records the pattern
 * and its match count on each one. Neither function searches anything itself: the callback does
 * that.
 */
#include "arguments.hpp"

#include <algorithm>

namespace pelmora {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool beforeIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(fold(x)) < static_cast<unsigned char>(fold(y));
  });
}

// Where a pattern's folder part ends: past its last "\", "/" or drive colon.
std::size_t folderPartEnd(const std::string& pattern) {
  // For "docs\*.txt" the last separator is at 4, so the folder part is "docs\". For "C:*.txt" it
  // is "C:".
  const std::size_t last = pattern.find_last_of("\\/:");
  return last == std::string::npos ? 0 : last + 1;
}

}  // namespace

std::vector<Token> splitCommandLine(const char* commandLine) {
  const char* p = commandLine;
  // The program's name: up to the closing quote, or to the first blank.
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    // An unclosed quote leaves the name running to the end of the line.
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && !blank(*p)) ++p;
  }
  std::vector<Token> tokens;
  for (;;) {
    while (blank(*p)) ++p;
    if (*p == '\0') break;
    Token token;
    bool quoted = false;
    while (*p != '\0' && (quoted || !blank(*p))) {
      std::size_t backslashes = 0;
      // Backslashes are counted first because only a following quote gives them meaning. For
      // example, three backslashes and a quote give one backslash and a literal quote.
      while (*p == '\\') {
        ++backslashes;
        ++p;
      }
      if (*p == '"') {
        token.text.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          token.text += '"';
        } else if (quoted && p[1] == '"') {
          token.text += '"';
          ++p;
        } else {
          quoted = !quoted;
        }
        ++p;
        continue;
      }
      // Backslashes not before a quote are kept as they are, including a run that ends the line.
      token.text.append(backslashes, '\\');
      if (*p == '\0' || (!quoted && blank(*p))) break;
      // A quoted "*" or "?" never makes the token expandable.
      if (!quoted && (*p == '*' || *p == '?')) token.expandable = true;
      token.text += *p++;
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::vector<Argument> expandArguments(const std::vector<Token>& tokens, const FindNames& find) {
  std::vector<Argument> arguments;
  for (const Token& token : tokens) {
    std::vector<std::string> names;
    if (token.expandable) {
      for (std::string& name : find(token.text)) {
        if (name != "." && name != "..") names.push_back(std::move(name));
      }
    }
    // A pattern that matched nothing, or only "." and "..", stays as written with an empty pattern
    // and zero matches.
    if (names.empty()) {
      arguments.push_back({token.text, "", 0});
      continue;
    }
    // A stable sort keeps the system's order among names that are equal apart from case.
    std::stable_sort(names.begin(), names.end(), beforeIgnoringCase);
    const std::string folder = token.text.substr(0, folderPartEnd(token.text));
    for (const std::string& name : names) {
      // The count is taken after "." and ".." are dropped.
      arguments.push_back({folder + name, token.text, static_cast<int>(names.size())});
    }
  }
  return arguments;
}

}  // namespace pelmora
