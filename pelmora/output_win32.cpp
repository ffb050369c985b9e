// The output on Windows, known by its handle from its open on. The output is
// opened without being emptied (OPEN_ALWAYS), compared with the input as the
// two are open (volume serial number and file index), and emptied through its
// handle only once it is known not to be the input. A failed or interrupted
// run empties it through the handle and deletes it through the handle too
// (the handle is opened with DELETE access, and the file is marked for
// deletion when it is closed), so a file put under the output's name
// meanwhile is never touched. Names are taken in the ANSI code page, as the
// C run-time's fopen takes them, so a name in Japanese names here the file
// that the rest of the program means.
//
// An output on a disk is locked (LockFileEx, on one byte far past any data,
// which no other program's reads, writes or sharing meet) from before it is
// emptied until it is closed: a second run into the same file while one is
// under way is refused, and leaves it alone.
//
// An interruption (Ctrl-C, Ctrl-Break, the closing of the console window)
// runs its handler on a thread of its own. For an output on a disk, writes
// (in pieces of at most a mebibyte), the decision on the output and the
// handler share one critical section: the handler waits for the piece under
// way, then keeps the section until the process ends, so no piece begins
// after it; then it lets Windows' own handler end the process as it ends it
// for that event. Any other output (a pipe, a console, a device, however its
// name is spelled: what is open says) is written outside the section, as a
// write to it may never return, and the handler leaves it alone. klep's
// list (klep/listFile_win32.cpp) is guarded the same way: keep them in step.
#include <io.h>
#include <windows.h>

#include "output.hpp"

namespace pelmora {

namespace {

CRITICAL_SECTION section;   // the output's state, between the run and the handler
bool sectionReady = false;  // set once, on the run's thread, before any handler

HANDLE outputHandle = INVALID_HANDLE_VALUE;
bool guarded = false;     // a file on a disk: a failed run empties it
bool diskOutput = false;  // guarded at the open: its writes take the section
// An output is being opened, or a guarded one is open (set under the
// section, read by the handler before it waits for the section): writes to
// anything else may block for ever, and the handler never waits on them.
volatile LONG guardedOpen = 0;
bool removable = false;       // under its own name, created or emptied by the run
bool deleteByHandle = false;  // opened with DELETE access
const char* outputName = nullptr;
BY_HANDLE_FILE_INFORMATION outputIdentity{};

// A path in the system's device namespace (\\.\pipe\name, \\.\COM1,
// \\.\PhysicalDrive0) names a device, and opening one to ask about it may act
// on it: a client that opens a named pipe connects to it and takes an
// instance. Such a path is opened once, as the output, and never guarded.
// A drive's path written in that namespace (\\.\C:\dir\file) is a file.
bool inDeviceNamespace(const char* path) {
  const auto slash = [](char c) { return c == '\\' || c == '/'; };
  if (!(slash(path[0]) && slash(path[1]) && path[2] == '.' && slash(path[3]))) return false;
  const char drive = path[4];
  const bool letter = (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  return !(letter && path[5] == ':' && (path[6] == '\0' || slash(path[6])));
}

// What the system knows of an open file on a disk; false for anything else
// (a pipe, a console, a device) or when it cannot be asked.
bool diskIdentity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) != 0;
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the name is a symbolic link or a junction (the output then goes
// where it leads, and the link itself is never removed). A name that cannot
// be asked counts as one: it is then emptied but not removed.
bool isLink(const char* name) {
  const HANDLE query = CreateFileA(
      name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (query == INVALID_HANDLE_VALUE) return true;
  BY_HANDLE_FILE_INFORMATION info;
  bool link = GetFileInformationByHandle(query, &info) == 0;
  if (!link && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // Other reparse points (a file kept by a cloud service or by
    // deduplication) are files; one whose tag cannot be read is a link.
    FILE_ATTRIBUTE_TAG_INFO tag;
    link = GetFileInformationByHandleEx(query, FileAttributeTagInfo, &tag, sizeof tag) == 0 ||
           tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
  }
  CloseHandle(query);
  return link;
}

// Whether another run holds the file as its output (its lock); a file system
// without locks lets every run write.
bool heldElsewhere(HANDLE handle) {
  OVERLAPPED where{};
  where.OffsetHigh = 0x7FFFFFFF;
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
    return false;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION;
}

bool empty(HANDLE handle) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle) != 0;
}

// Deletes the output's name when it still names the output; for a handle
// without DELETE access, after it is closed.
void removeByName() {
  const HANDLE query =
      CreateFileA(outputName, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (query == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION there;
  const bool same = diskIdentity(query, there) && sameFile(there, outputIdentity);
  CloseHandle(query);
  if (same) DeleteFileA(outputName);
}

// The rule of a failed run, with the section held: the output emptied and,
// when it is removable, deleted; the handle closed.
void emptyRemoveAndClose() {
  if (guarded) empty(outputHandle);
  bool deleted = false;
  if (removable && deleteByHandle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    deleted = SetFileInformationByHandle(outputHandle, FileDispositionInfo, &disposition,
                                         sizeof disposition) != 0;
  }
  CloseHandle(outputHandle);
  if (removable && !deleted) removeByName();
  outputHandle = INVALID_HANDLE_VALUE;
  guarded = false;
  InterlockedExchange(&guardedOpen, 0);
}

// Handed to the console: it runs on a thread of its own.
BOOL WINAPI consoleHandler(DWORD event) { return onConsoleEvent(event) ? TRUE : FALSE; }

// The section and the handler, set once, as the first output that a failed
// run empties is opened: a run that never opens one never pays for them.
void prepareGuard() {
  if (sectionReady) return;
  InitializeCriticalSection(&section);
  sectionReady = true;
  SetConsoleCtrlHandler(consoleHandler, TRUE);
}

class Section {
 public:
  Section() { EnterCriticalSection(&section); }
  ~Section() { LeaveCriticalSection(&section); }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
};

}  // namespace

bool consoleEventEndsRun(unsigned long event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT;
}

bool onConsoleEvent(unsigned long event) {
  if (!consoleEventEndsRun(event)) return false;
  // No output to empty, or one whose write may never return: nothing to
  // wait for.
  if (InterlockedCompareExchange(&guardedOpen, 0, 0) == 0) return false;
  EnterCriticalSection(&section);  // held until the process ends
  if (guarded) emptyRemoveAndClose();
  return false;  // Windows' own handler ends the process
}

Output::~Output() {
  if (open_) abandon();
}

Output::Opened Output::open(const char* name, std::FILE* input) {
  // One output after another in a call: nothing of the last one's guard
  // holds for this one until it is up again.
  guarded = false;
  diskOutput = false;
  const auto inputHandle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(input)));
  BY_HANDLE_FILE_INFORMATION in{};
  const bool inputOnDisk = GetFileType(inputHandle) == FILE_TYPE_DISK;
  if (inputOnDisk && GetFileInformationByHandle(inputHandle, &in) == 0) return Opened::NO;
  constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

  if (inDeviceNamespace(name)) {
    const HANDLE device = CreateFileA(name, GENERIC_WRITE, share, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) return Opened::NO;
    outputHandle = device;
    guarded = false;
    open_ = true;
    return Opened::YES;
  }

  prepareGuard();
  const Section held;  // an interruption waits until the guard is up
  // The handler waits for the open, and for the output if it is guarded.
  struct Opening {
    Opening() { InterlockedExchange(&guardedOpen, 1); }
    ~Opening() { InterlockedExchange(&guardedOpen, guarded ? 1 : 0); }
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
  } const underWay;
  bool withDelete = true;
  HANDLE handle = CreateFileA(name, GENERIC_WRITE | DELETE, share, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD opening = GetLastError();
  if (handle == INVALID_HANDLE_VALUE &&
      (opening == ERROR_ACCESS_DENIED || opening == ERROR_SHARING_VIOLATION)) {
    // A folder that lets a file be written but not deleted, or a file that
    // another program holds open without sharing its deletion (an editor, a
    // log viewer).
    withDelete = false;
    handle = CreateFileA(name, GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    opening = GetLastError();
  }
  if (handle == INVALID_HANDLE_VALUE) return Opened::NO;
  const bool created = opening != ERROR_ALREADY_EXISTS;

  BY_HANDLE_FILE_INFORMATION opened{};
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_DISK) {
    bool asked = GetFileInformationByHandle(handle, &opened) != 0;
    if (!asked) asked = GetFileInformationByHandle(handle, &opened) != 0;  // a passing fault
    if (!asked || (inputOnDisk && sameFile(opened, in)) || heldElsewhere(handle)) {
      if (created && withDelete) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
      }
      CloseHandle(handle);
      return Opened::NO;
    }
  }
  outputHandle = handle;
  open_ = true;
  if (type != FILE_TYPE_DISK) {
    guarded = false;  // a console, NUL, a printer: never emptied nor removed
    return Opened::YES;
  }
  guarded = true;
  diskOutput = true;
  removable = created || !isLink(name);
  deleteByHandle = withDelete;
  outputName = name;
  outputIdentity = opened;
  if (!empty(handle)) {
    emptyRemoveAndClose();
    open_ = false;
    return Opened::NO;
  }
  return Opened::YES;
}

bool Output::write(const unsigned char* data, std::size_t size) {
  // Only a guarded output's writes are the handler's to wait for; whether
  // the output is guarded is settled at the open, on this thread.
  const bool held = diskOutput;
  const DWORD largest = held ? (1u << 20) : (1u << 30);
  bool wrote = true;
  while (wrote && size > 0) {
    if (held) EnterCriticalSection(&section);
    const DWORD chunk = size > largest ? largest : static_cast<DWORD>(size);
    DWORD done = 0;
    wrote = outputHandle != INVALID_HANDLE_VALUE &&
            WriteFile(outputHandle, data, chunk, &done, nullptr) != 0 && done > 0;
    if (held) LeaveCriticalSection(&section);
    data += done;
    size -= done;
  }
  return wrote;
}

bool Output::keep() {
  open_ = false;
  if (!sectionReady) return CloseHandle(outputHandle) != 0;
  const Section held;
  const bool wasGuarded = guarded;
  guarded = false;
  InterlockedExchange(&guardedOpen, 0);
  const bool closed = CloseHandle(outputHandle) != 0;
  outputHandle = INVALID_HANDLE_VALUE;
  if (!closed && wasGuarded && removable) removeByName();
  return closed;
}

void Output::abandon() {
  open_ = false;
  if (!sectionReady) {
    CloseHandle(outputHandle);
    outputHandle = INVALID_HANDLE_VALUE;
    return;
  }
  const Section held;
  if (guarded) {
    emptyRemoveAndClose();
  } else if (outputHandle != INVALID_HANDLE_VALUE) {
    CloseHandle(outputHandle);
    outputHandle = INVALID_HANDLE_VALUE;
  }
}

}  // namespace pelmora
