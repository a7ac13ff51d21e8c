/*
 * Pins down the edges of the conversions from doubles and channel values to integers and
 * durations. A number that does not fit, or a value that is no number, must give an empty optional
 * instead of a wrapped or undefined result. Each test walks values on both sides of a limit.
 */
#include "ui/providers/common/checked_number.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ui {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CheckedNumber, RoundsHalvesAwayFromZeroAndTruncatesTowardIt) {
  struct Case {
    double input;
    std::optional<std::int64_t> rounded;
    std::optional<std::int64_t> truncated;
  };
  // Truncation cuts toward zero, so -2.6 gives -2 while rounding gives -3. The limits are not
  // symmetric: -2^63 is itself the smallest 64-bit integer and passes, while +2^63 is one too
  // many.
  const Case cases[] = {
      {0.5, 1, 0},
      {-0.5, -1, 0},
      {2.4999, 2, 2},
      {-2.6, -3, -2},
      {87.5, 88, 87},
      {-0.4, 0, 0},
      // The largest double below 2^63 fits; 2^63 itself does not.
      {9223372036854774784.0, 9223372036854774784, 9223372036854774784},
      {9223372036854775808.0, std::nullopt, std::nullopt},
      {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
      {1e300, std::nullopt, std::nullopt},
      {-1e300, std::nullopt, std::nullopt},
      {kInf, std::nullopt, std::nullopt},
      {-kInf, std::nullopt, std::nullopt},
      {kNaN, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(roundedInteger(c.input), c.rounded) << c.input;
    EXPECT_EQ(truncatedInteger(c.input), c.truncated) << c.input;
    // The overload for channel values must agree with the one for plain doubles on every row.
    EXPECT_EQ(roundedInteger(tk::Value(c.input)), c.rounded) << c.input;
  }
}

TEST(CheckedNumber, WireIntegersPassAndOtherKindsHaveNoNumber) {
  // The largest integer must come through unchanged. A detour through double would turn it into
  // 2^63, which the table above refuses.
  const auto max = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(roundedInteger(tk::Value(max)), max);
  EXPECT_EQ(truncatedInteger(tk::Value(-7)), -7);
  EXPECT_EQ(roundedInteger(tk::Value("3")), std::nullopt);
  EXPECT_EQ(truncatedInteger(tk::Value()), std::nullopt);
  // A boolean is not read as 0 or 1.
  EXPECT_EQ(roundableReal(tk::Value(true)), std::nullopt);
  EXPECT_EQ(roundableReal(tk::Value(21.5)), 21.5);
  EXPECT_EQ(roundableReal(tk::Value(4)), 4.0);
  EXPECT_EQ(roundableReal(tk::Value(kNaN)), std::nullopt);
  // Finite, yet refused, because it could not be rounded into 64 bits; 21.5 above passes with its
  // fraction intact.
  EXPECT_EQ(roundableReal(tk::Value(1e300)), std::nullopt);
}

TEST(CheckedNumber, SecondsBecomeWholeMillisecondsThatFitMicroseconds) {
  using std::chrono::milliseconds;
  struct Case {
    tk::Value seconds;
    std::optional<tk::Duration> expected;
  };
  // 9e12 s is 9e18 microseconds, just under the limit of about 9.22e18, so it passes where 1e13
  // fails. Negative seconds are accepted and round away from zero too, so -0.0005 s becomes -1 ms.
  const Case cases[] = {
      {tk::Value(90.0004), milliseconds(90'000)},
      {tk::Value(0.0005), milliseconds(1)},
      {tk::Value(-0.0005), milliseconds(-1)},
      {tk::Value(90), milliseconds(90'000)},
      {tk::Value(0), milliseconds(0)},
      // Whole milliseconds that fit 64 bits but not as microseconds.
      {tk::Value(1e13), std::nullopt},
      {tk::Value(std::numeric_limits<std::int64_t>::max()), std::nullopt},
      {tk::Value(9e12), milliseconds(9'000'000'000'000'000)},
      {tk::Value(kNaN), std::nullopt},
      {tk::Value(kInf), std::nullopt},
      {tk::Value(1e300), std::nullopt},
      {tk::Value("90"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(wholeMillisecondsFromSeconds(c.seconds), c.expected) << c.seconds.debugString();
}

}  // namespace
}  // namespace ui
