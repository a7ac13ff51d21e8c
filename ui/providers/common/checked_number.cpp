/*
 * Guards the step from doubles to 64-bit integers: a value is first rounded or truncated, then
 * range-checked in one shared helper, and only then cast. The readers of wire values and of
 * seconds build on that path.
 */
#include "ui/providers/common/checked_number.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace ui {
namespace {

// 2^63 is exactly representable as a double; every double below it (and at or
// above -2^63) converts to a 64-bit integer.
constexpr double kTwoTo63 = 9223372036854775808.0;

std::optional<std::int64_t> wholeToInteger(double whole) {
  // The two ends differ: 2^63 is one past the largest integer and is refused, while -2^63 is the
  // smallest and fits.
  if (!std::isfinite(whole) || whole >= kTwoTo63 || whole < -kTwoTo63) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

}  // namespace

std::optional<std::int64_t> roundedInteger(double value) { return wholeToInteger(std::round(value)); }

std::optional<std::int64_t> truncatedInteger(double value) { return wholeToInteger(std::trunc(value)); }

std::optional<std::int64_t> roundedInteger(const tk::Value& value) {
  // Integers skip the double path, which would lose digits above 2^53.
  if (auto i = value.toInt()) return i;
  if (auto d = value.toDouble()) return roundedInteger(*d);
  return std::nullopt;
}

std::optional<std::int64_t> truncatedInteger(const tk::Value& value) {
  if (auto i = value.toInt()) return i;
  if (auto d = value.toDouble()) return truncatedInteger(*d);
  return std::nullopt;
}

std::optional<double> roundableReal(const tk::Value& value) {
  auto d = value.toDouble();
  if (!d || !roundedInteger(*d)) return std::nullopt;
  return d;
}

std::optional<tk::Duration> wholeMillisecondsFromSeconds(const tk::Value& seconds) {
  auto s = seconds.toDouble();
  return s ? wholeMillisecondsFromSeconds(*s) : std::nullopt;
}

std::optional<tk::Duration> wholeMillisecondsFromSeconds(double seconds) {
  auto ms = roundedInteger(seconds * 1000.0);
  // A duration counts microseconds, so the limit is a thousandth of the 64-bit maximum; the
  // conversion's factor of 1000 then cannot overflow.
  constexpr std::int64_t kMaxMilliseconds = std::numeric_limits<std::int64_t>::max() / 1000;
  if (!ms || *ms > kMaxMilliseconds || *ms < -kMaxMilliseconds) return std::nullopt;
  return std::chrono::milliseconds(*ms);
}

tk::Duration saturatingAdd(tk::Duration a, tk::Duration b) {
  std::int64_t sum = 0;
  // A sum overflows only when both operands have the same sign, so the sign of b tells which end
  // was passed.
  if (__builtin_add_overflow(a.count(), b.count(), &sum)) return b.count() > 0 ? tk::Duration::max() : tk::Duration::min();
  return tk::Duration(sum);
}

}  // namespace ui
