// The key option every tool shares: exactly 0x and 1 to 16 hexadecimal
// digits, so a key cut short or run on is refused rather than used.
#include "ToolArguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using imtool::ToolArguments;

TEST(ToolArguments, ParseKeyTakesOnlyZeroXAndOneToSixteenDigits) {
  struct Case {
    std::string text;
    bool accepted;
    uint64_t key;
  };
  const Case cases[] = {
      {"0x0", true, 0},
      {"0XaB", true, 0xab},
      {"0x0123456789abcdef", true, 0x0123456789abcdefULL},
      {"0xFFFFFFFFFFFFFFFF", true, UINT64_MAX},
      {"0x", false, 0},
      {"0x00000000000000001", false, 0},  // 17 digits
      {"12", false, 0},
      {"x12", false, 0},
      {"0x12g", false, 0},
      {"0x-1", false, 0},
      {" 0x1", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t key = 42;
    EXPECT_EQ(ToolArguments::parseKey(c.text, key), c.accepted) << c.text;
    EXPECT_EQ(key, c.accepted ? c.key : 42) << c.text << ": a refused key leaves the value";
  }
}

}  // namespace
