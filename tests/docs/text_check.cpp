// Checks the kit's Japanese text as a reader meets it.
//
//   text_check rendered NAME FILE   a manual page as groff or mandoc renders
//                                   it for a terminal of 80 columns
//   text_check markdown FILE...     Markdown sources
//
// A rendered page: no line wider than 80 columns (a full-width character
// takes two); no space between two Japanese characters but after 、 or 。
// (where the source breaks its lines, and a renderer may break them); no
// space between a Japanese character and a parenthesis; no word broken by a
// hyphen; no doubled space after a question mark that ends no sentence.
//
// Markdown: no line break between two Japanese characters but after 、 or 。
// (outside code blocks): a browser shows each such break as a space, some
// inside words.
//
// Prints each finding with its file and line, and exits with 1 when there
// is one.
#include <cctype>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The code points of a UTF-8 line (a byte that is no UTF-8 counts as itself).
std::vector<char32_t> decode(const std::string& line) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < line.size();) {
    const auto c = static_cast<unsigned char>(line[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (i + static_cast<std::size_t>(extra) >= line.size()) extra = 0;  // cut short
    char32_t point = extra == 0 ? c : c & (0x3F >> extra);
    for (std::size_t k = 1; k <= static_cast<std::size_t>(extra); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3Fu);
    }
    out.push_back(point);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

bool wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

// Kana, kanji, Japanese punctuation and full-width forms.
bool japanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

bool breaksAfter(char32_t c) { return c == U'、' || c == U'。'; }

int findings = 0;

void report(const std::string& where, std::size_t line, const char* what, const std::string& text) {
  std::cout << where << ":" << line << ": " << what << "\n  " << text << "\n";
  ++findings;
}

void checkRendered(const std::string& name, std::istream& in) {
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    // A terminal's bold and underline are a character, a backspace and the
    // character again (or an underscore and a backspace before it).
    std::vector<char32_t> text;
    for (const char32_t c : decode(line)) {
      if (c == U'\b') {
        if (!text.empty()) text.pop_back();
      } else {
        text.push_back(c);
      }
    }
    std::size_t width = 0;
    for (const char32_t c : text) width += wide(c) ? 2u : 1u;
    if (width > 80) report(name, number, "wider than 80 columns", line);
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (text[i] != U' ' || text[i - 1] == U' ') continue;
      std::size_t next = i;
      while (next < text.size() && text[next] == U' ') ++next;
      if (next == text.size()) continue;
      const char32_t before = text[i - 1];
      const char32_t after = text[next];
      if (japanese(before) && japanese(after) && !breaksAfter(before)) {
        report(name, number, "a space between two Japanese characters", line);
      } else if (japanese(before) && (after == U'(' || after == U'\uFF08')) {
        report(name, number, "a space between Japanese text and a parenthesis", line);
      }
    }
    const std::size_t size = text.size();
    if (size >= 2 && (text[size - 1] == U'-' || text[size - 1] == U'‐') && text[size - 2] < 0x80 &&
        std::isalnum(static_cast<int>(text[size - 2]))) {
      report(name, number, "a word broken by a hyphen", line);
    }
    for (std::size_t i = 0; i + 3 < size; ++i) {
      if (text[i] == U'?' && text[i + 1] == U' ' && text[i + 2] == U' ' &&
          ((text[i + 3] >= U'a' && text[i + 3] <= U'z') ||
           (text[i + 3] >= U'ぁ' && text[i + 3] <= U'ん'))) {
        report(name, number, "a doubled space after a question mark", line);
      }
    }
  }
}

void checkMarkdown(const std::string& name) {
  std::ifstream in(name);
  if (!in) {
    std::cout << name << ": cannot be read\n";
    ++findings;
    return;
  }
  std::string line;
  std::vector<char32_t> last;
  bool code = false;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent != std::string::npos && line.compare(indent, 3, "```") == 0) {
      code = !code;
      last.clear();
      continue;
    }
    const std::vector<char32_t> text = decode(line);
    std::size_t first = 0;
    while (first < text.size() && text[first] == U' ') ++first;
    if (!code && !last.empty() && first < text.size() && japanese(last.back()) &&
        !breaksAfter(last.back()) && japanese(text[first])) {
      report(name, number, "a line break between two Japanese characters", line);
    }
    last = code || line.rfind('|', 0) == 0 ? std::vector<char32_t>{} : text;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "rendered" && argc == 4) {
    std::ifstream in(argv[3]);
    if (!in) {
      std::cout << argv[3] << ": cannot be read\n";
      return 1;
    }
    checkRendered(argv[2], in);
  } else if (mode == "markdown" && argc > 2) {
    for (int i = 2; i < argc; ++i) checkMarkdown(argv[i]);
  } else {
    std::cerr << "usage: text_check rendered NAME FILE | text_check markdown FILE...\n";
    return 2;
  }
  return findings == 0 ? 0 : 1;
}
