// The file vusk shows, read as the system hands it over: a read returns what
// has arrived (of a pipe or a terminal, too), up to the room given, and waits
// only when nothing has. The platform's calls (input_posix.cpp,
// input_win32.cpp).
#ifndef VUSK_INPUT_HPP
#define VUSK_INPUT_HPP

#include <cstddef>

namespace vusk {

class Input {
 public:
  Input() = default;
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Opens the file for reading, every byte as stored. False, with the
  // system's error number, when it cannot be opened; a directory cannot.
  bool open(const char* name, int& error);
  // Reads up to room bytes and returns how many, 0 at the end of the file,
  // or -1 with the system's error number after a read error.
  long read(unsigned char* buffer, std::size_t room, int& error);

 private:
  int fd_ = -1;
};

}  // namespace vusk

#endif
