// windows_timer ROUNDS COMMAND...: runs each command line (a Windows one)
// ROUNDS times, the commands alternating, and prints the median wall-clock
// time of each in milliseconds, one a line, in the order given. A command
// that begins with "@1 " runs on one processor only (its process's affinity
// set before it starts, as `start /affinity 1` does). Timing inside one
// wine process spares each run the cost of starting wine itself.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double runOnce(std::string command) {
  const bool oneCore = command.rfind("@1 ", 0) == 0;
  if (oneCore) command.erase(0, 3);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process)) {
    std::fprintf(stderr, "windows_timer: cannot start %s (error %lu)\n", command.c_str(),
                 GetLastError());
    std::exit(1);
  }
  if (oneCore) SetProcessAffinityMask(process.hProcess, 1);
  ResumeThread(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  QueryPerformanceCounter(&end);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (status != 0) {
    std::fprintf(stderr, "windows_timer: %s ended with %lu\n", command.c_str(), status);
    std::exit(1);
  }
  return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: windows_timer ROUNDS COMMAND...\n", stderr);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::vector<std::vector<double>> times(static_cast<std::size_t>(argc - 2));
  for (int round = 0; round < rounds; ++round) {
    for (int c = 2; c < argc; ++c)
      times[static_cast<std::size_t>(c - 2)].push_back(runOnce(argv[c]));
  }
  for (std::vector<double>& t : times) {
    std::sort(t.begin(), t.end());
    const std::size_t n = t.size();
    std::printf("%.1f\n", n % 2 != 0 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2);
  }
  return 0;
}
