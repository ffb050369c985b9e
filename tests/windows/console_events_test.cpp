// Which console events end pelmora's run and remove its output (Windows),
// and what the handler waits for. The closing of the console window cannot
// be sent by any call, and under wine no console event reaches a program,
// so the handler is called here directly.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "output.hpp"

namespace {

TEST(ConsoleEvents, InterruptionsEndTheRun) {
  EXPECT_TRUE(pelmora::consoleEventEndsRun(CTRL_C_EVENT));
  EXPECT_TRUE(pelmora::consoleEventEndsRun(CTRL_BREAK_EVENT));
  EXPECT_TRUE(pelmora::consoleEventEndsRun(CTRL_CLOSE_EVENT));
  // Sent to services, not to console programs: left to Windows.
  EXPECT_FALSE(pelmora::consoleEventEndsRun(CTRL_LOGOFF_EVENT));
  EXPECT_FALSE(pelmora::consoleEventEndsRun(CTRL_SHUTDOWN_EVENT));
}

// The output is a pipe whose reader has stopped, named in each of the
// system's spellings: the write under way never returns, and the handler
// must not wait for it (it would wait for ever, and Ctrl-C would never end
// the run). What is open says it is no file on a disk, whatever the name.
TEST(ConsoleEvents, HandlerNeverWaitsForAWriteToAPipe) {
  std::FILE* input = std::tmpfile();
  ASSERT_NE(input, nullptr);
  const std::string base = "kit-stall-" + std::to_string(GetCurrentProcessId()) + "-";
  const char* const spellings[] = {"\\\\.\\pipe\\", "\\\\?\\pipe\\", "//?/pipe/"};
  for (int i = 0; i < 3; ++i) {
    const std::string pipe = "\\\\.\\pipe\\" + base + std::to_string(i);
    const HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1,
                                           4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    const std::string name = spellings[i] + base + std::to_string(i);
    pelmora::Output out;
    ASSERT_EQ(out.open(name.c_str(), input), pelmora::Output::Opened::YES) << name;
    // 1 MiB into a pipe that holds 4 KiB: the write waits for a reader.
    const std::vector<unsigned char> data(1 << 20, 'x');
    auto writing =
        std::async(std::launch::async, [&] { return out.write(data.data(), data.size()); });
    EXPECT_EQ(writing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << name << ": the write should wait";
    auto handling =
        std::async(std::launch::async, [] { return pelmora::onConsoleEvent(CTRL_C_EVENT); });
    const bool handled = handling.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(handled) << name << ": the handler waits for the write";
    // The reader comes back: the write ends, and so does a handler that
    // waited.
    std::vector<char> sink(1 << 16);
    std::size_t read = 0;
    for (DWORD got = 0;
         read < data.size() &&
         ReadFile(server, sink.data(), static_cast<DWORD>(sink.size()), &got, nullptr);) {
      read += got;
    }
    EXPECT_TRUE(writing.get()) << name;
    if (!handled) {
      // The handler has the section now and keeps it, as it would until the
      // process ended: nothing here could take it again.
      std::fprintf(stderr, "%s: the console handler waited for a write to a pipe\n", name.c_str());
      std::_Exit(1);
    }
    EXPECT_FALSE(handling.get()) << name;  // Windows ends the process
    out.abandon();
    CloseHandle(server);
  }
  std::fclose(input);
}

}  // namespace
