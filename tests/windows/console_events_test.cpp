// Which console events end pelmora's run and remove its output (Windows).
// The closing of the console window cannot be sent by any call, so the
// handler's decision is tested here directly.
#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
