// The output check on Windows: the system's file identities (volume serial
// number and file index) and attributes. Names are taken in the ANSI code
// page, as the C run-time's fopen takes them, so that a name in Japanese
// names here the file that fopen opens.
#include <windows.h>

#include "outputCheck.hpp"

namespace pelmora {

namespace {

// A path in the system's device namespace (\\.\pipe\name, \\.\COM1,
// \\.\PhysicalDrive0) names a device, and opening one to ask about it may
// act on it: a client that opens a named pipe connects to it, and takes the
// instance that the program's own open then finds busy. Such a path is
// never asked about.
bool inDeviceNamespace(const char* path) {
  const auto slash = [](char c) { return c == '\\' || c == '/'; };
  return slash(path[0]) && slash(path[1]) && path[2] == '.' && slash(path[3]);
}

// An open handle for asking about a file, without reading or writing it,
// and without keeping anybody else from doing either.
class Query {
 public:
  Query(const char* path, DWORD flags)
      : handle_(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr)) {}
  ~Query() {
    if (open()) CloseHandle(handle_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
  // A file on a disk that is no directory; info receives what the system
  // knows of it.
  bool diskFile(BY_HANDLE_FILE_INFORMATION& info) const {
    return open() && GetFileType(handle_) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle_, &info) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }
  // A symbolic link or a junction, opened as itself (FILE_FLAG_OPEN_REPARSE_POINT).
  // Other reparse points (a file that a cloud service or deduplication keeps)
  // are files; one whose tag cannot be read counts as a link.
  bool link(const BY_HANDLE_FILE_INFORMATION& info) const {
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (GetFileInformationByHandleEx(handle_, FileAttributeTagInfo, &tag, sizeof tag) == 0) {
      return true;
    }
    return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
  }

 private:
  HANDLE handle_;
};

}  // namespace

bool outputIsInput(const char* input, const char* output) {
  if (inDeviceNamespace(output)) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION out;
  const Query outFile(output, 0);
  if (!outFile.diskFile(out) || inDeviceNamespace(input)) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION in;
  const Query inFile(input, 0);
  return inFile.diskFile(in) && in.dwVolumeSerialNumber == out.dwVolumeSerialNumber &&
         in.nFileIndexHigh == out.nFileIndexHigh && in.nFileIndexLow == out.nFileIndexLow;
}

PathKind pathKind(const char* path) {
  if (inDeviceNamespace(path)) {
    return PathKind::OTHER;
  }
  const Query file(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!file.open()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::NOTHING
                                                                          : PathKind::OTHER;
  }
  BY_HANDLE_FILE_INFORMATION info;
  return file.diskFile(info) && !file.link(info) ? PathKind::REGULAR : PathKind::OTHER;
}

}  // namespace pelmora
