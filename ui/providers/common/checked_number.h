#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/foundation/value.h"
#include "toolkit/scheduling/scheduler.h"

namespace ui {

// Numbers from the wire become integers only through these: a double that is
// not finite or lies outside the 64-bit range has no integer, and converting
// it unchecked is undefined. Each gives none where there is no answer, and the
// reader then drops its message as it drops a value of the wrong kind.

// The nearest integer, halves away from zero (0.5 gives 1, -0.5 gives -1).
std::optional<std::int64_t> roundedInteger(double value);
// The integer part, the fraction dropped toward zero.
std::optional<std::int64_t> truncatedInteger(double value);

// A wire number as an integer: an integer as it is, a real rounded halves
// away from zero or truncated. Any other kind gives none.
std::optional<std::int64_t> roundedInteger(const tk::Value& value);
std::optional<std::int64_t> truncatedInteger(const tk::Value& value);

// A wire number read as a real that a view will later round: none unless it
// is a number whose rounded value exists.
std::optional<double> roundableReal(const tk::Value& value);

// Seconds from the wire as whole milliseconds, halves away from zero
// (90.0004 gives 90 000 ms, 0.0005 gives 1 ms); none unless that count of
// milliseconds also fits a duration in microseconds.
std::optional<tk::Duration> wholeMillisecondsFromSeconds(const tk::Value& seconds);
std::optional<tk::Duration> wholeMillisecondsFromSeconds(double seconds);

// a + b, held at the ends of the duration's range instead of wrapping.
tk::Duration saturatingAdd(tk::Duration a, tk::Duration b);

}  // namespace ui
