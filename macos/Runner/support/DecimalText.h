#pragma once

#include <string>

namespace runner {

// The shortest decimal form of `value` that reads back as the same double,
// never in exponent form, with ".0" after a whole number: 1.0, 1.25, 0.75,
// 30.0. Callers check that the value is finite; NaN and infinities have no
// decimal form and give "0.0".
std::string shortestDecimal(double value);

}  // namespace runner
