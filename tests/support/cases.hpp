// What the test tables share: parameterised cases named after their `name`
// member, and skips for what a platform lacks.
#ifndef KIT_TEST_CASES_HPP
#define KIT_TEST_CASES_HPP

#include <gtest/gtest.h>

#include <string>

namespace kit::test {

// Names parameterised cases after their `name` member.
struct ByName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
    return param.param.name;
  }
};

#ifdef _WIN32
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

// Skips the current test where the platform lacks what it needs (a /dev/full,
// symbolic links, sparse files of many GiB).
#define KIT_SKIP_ON_WINDOWS(why)                       \
  do {                                                 \
    if (::kit::test::onWindows) GTEST_SKIP() << (why); \
  } while (0)

}  // namespace kit::test

#endif
