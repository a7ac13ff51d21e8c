/*
 * Runs one table of durations through the three text formats, so that their differences show side
 * by side. The formats share two rules: fractions are cut, not rounded, and negative durations
 * read as zero.
 */
#include "ui/providers/common/duration_format.h"

#include <gtest/gtest.h>

#include <string>

namespace ui {
namespace {

using tk::Duration;

// These helpers convert to the microsecond-based Duration, so rows can add mixed units without a
// cast.
constexpr Duration ms(std::int64_t n) { return std::chrono::milliseconds(n); }
constexpr Duration sec(std::int64_t n) { return std::chrono::seconds(n); }
constexpr Duration min(std::int64_t n) { return std::chrono::minutes(n); }
constexpr Duration hrs(std::int64_t n) { return std::chrono::hours(n); }

struct Case {
  Duration d;
  const char* clock;      // formatDuration
  const char* timer;      // formatTimerDuration
  const char* stopwatch;  // formatStopwatchDuration
};

TEST(DurationFormatTest, Table) {
  // At 999 999 microseconds the stopwatch must stop at .99 and not jump to a full second. Hours
  // appear from 1 h on in the first and third formats, unpadded, whereas the timer format shows
  // them from the start with two digits. Past 99 hours the field simply grows.
  const Case cases[] = {
      {Duration(0), "00:00", "00:00:00", "00:00.00"},
      {Duration(999'999), "00:00", "00:00:00", "00:00.99"},
      {Duration(1'239'900), "00:01", "00:00:01", "00:01.23"},  // 1.2399 s truncates
      {sec(59), "00:59", "00:00:59", "00:59.00"},
      {min(5), "05:00", "00:05:00", "05:00.00"},
      {min(59) + sec(59) + ms(900), "59:59", "00:59:59", "59:59.90"},
      {hrs(1), "1:00:00", "01:00:00", "1:00:00.00"},
      {hrs(1) + min(2) + sec(5) + ms(500), "1:02:05", "01:02:05", "1:02:05.50"},
      {hrs(12) + min(3) + sec(4), "12:03:04", "12:03:04", "12:03:04.00"},
      {hrs(100), "100:00:00", "100:00:00", "100:00:00.00"},
      // A clock that ran backwards reads as zero.
      {ms(-1), "00:00", "00:00:00", "00:00.00"},
      {hrs(-2), "00:00", "00:00:00", "00:00.00"},
  };
  for (const auto& c : cases) {
    // Rows have no name, so a failure is identified by its length in microseconds.
    SCOPED_TRACE(std::to_string(c.d.count()) + " us");
    EXPECT_EQ(formatDuration(c.d), c.clock);
    EXPECT_EQ(formatTimerDuration(c.d), c.timer);
    EXPECT_EQ(formatStopwatchDuration(c.d), c.stopwatch);
  }
}

}  // namespace
}  // namespace ui
