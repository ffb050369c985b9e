// The list on Windows, known by its handle from its creation on. It is
// opened without being emptied (OPEN_ALWAYS), then emptied through its
// handle once the guard is up; a failed or interrupted run empties it
// through the same handle, never by opening its name again.
//
// An interruption (Ctrl-C, Ctrl-Break, the closing of the console window)
// runs its handler on a thread of its own. For a list on a disk, writes, the
// decision on the list and the handler share one critical section: the
// handler waits for a write under way, then keeps the section until the
// process ends, so no write begins after it; then it lets Windows' own
// handler end the process as it ends it for that event. A list that is no
// file on a disk (a pipe, a device) is written outside the section, as a
// write to it may never return, and the handler leaves it alone. pelmora's output
// (pelmora/output_win32.cpp) is guarded the same way: keep them in step.
#include <io.h>
#include <windows.h>

#include "listFile.hpp"

namespace klep {

namespace {

CRITICAL_SECTION section;  // the list's state, between the run and the handler
HANDLE listHandle = INVALID_HANDLE_VALUE;
bool guarded = false;   // a file on a disk: a failed run empties it
bool diskList = false;  // guarded at the open: its writes take the section
// The list is being opened, or a guarded one is open (read by the handler
// before it waits for the section).
volatile LONG guardedOpen = 0;

// Whether another run holds the list: the lock is one byte far past any
// data, which no reader or writer of the file ever meets, and it is let go
// as the handle is closed. A file system without locks lets every run write.
bool heldElsewhere(HANDLE handle) {
  OVERLAPPED where{};
  where.OffsetHigh = 0x7FFFFFFF;
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
    return false;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION;
}

bool sameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION other;
  return GetFileInformationByHandle(a, &one) != 0 && GetFileInformationByHandle(b, &other) != 0 &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

bool empty(HANDLE handle) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(handle) != 0;
}

BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  if (InterlockedCompareExchange(&guardedOpen, 0, 0) == 0) return FALSE;
  EnterCriticalSection(&section);  // held until the process ends
  if (guarded) {
    empty(listHandle);
    CloseHandle(listHandle);
    listHandle = INVALID_HANDLE_VALUE;
    guarded = false;
  }
  return FALSE;  // Windows' own handler ends the process
}

class Section {
 public:
  Section() { EnterCriticalSection(&section); }
  ~Section() { LeaveCriticalSection(&section); }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
};

}  // namespace

ListFile::~ListFile() {
  if (open_) abandon();
}

bool ListFile::open(const char* name, std::FILE* patternFile) {
  InitializeCriticalSection(&section);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  const Section held;  // an interruption waits until the guard is up
  struct Opening {
    Opening() { InterlockedExchange(&guardedOpen, 1); }
    ~Opening() { InterlockedExchange(&guardedOpen, guarded ? 1 : 0); }
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
  } const underWay;
  const HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool onDisk = GetFileType(handle) == FILE_TYPE_DISK;
  if (onDisk && patternFile != nullptr) {
    const auto patterns = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(patternFile)));
    if (GetFileType(patterns) == FILE_TYPE_DISK && sameFile(handle, patterns)) {
      CloseHandle(handle);
      return false;
    }
  }
  if (onDisk && heldElsewhere(handle)) {
    CloseHandle(handle);
    return false;
  }
  listHandle = handle;
  open_ = true;
  guarded = onDisk;
  diskList = onDisk;
  if (guarded && !empty(listHandle)) {
    abandon();
    return false;
  }
  return true;
}

bool ListFile::writeOut(const char* data, std::size_t size) {
  bool wrote = true;
  while (wrote && size > 0) {
    if (diskList) EnterCriticalSection(&section);
    const DWORD chunk = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
    DWORD done = 0;
    wrote = listHandle != INVALID_HANDLE_VALUE &&
            WriteFile(listHandle, data, chunk, &done, nullptr) != 0 && done > 0;
    if (diskList) LeaveCriticalSection(&section);
    data += done;
    size -= done;
  }
  return wrote;
}

bool ListFile::keep() {
  if (!flush()) {
    abandon();
    return false;
  }
  open_ = false;
  const Section held;
  guarded = false;
  InterlockedExchange(&guardedOpen, 0);
  const bool closed = CloseHandle(listHandle) != 0;
  listHandle = INVALID_HANDLE_VALUE;
  return closed;
}

void ListFile::abandon() {
  open_ = false;
  used_ = 0;
  const Section held;
  if (listHandle == INVALID_HANDLE_VALUE) return;
  if (guarded) empty(listHandle);
  CloseHandle(listHandle);
  listHandle = INVALID_HANDLE_VALUE;
  guarded = false;
  InterlockedExchange(&guardedOpen, 0);
}

}  // namespace klep
