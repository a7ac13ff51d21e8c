#pragma once

#include <cstdint>
#include <string>

namespace ui {

// A byte count for people: below 1024 the whole number and " B"; from there
// one decimal and the largest of KB, MB, GB and TB that keeps the value at
// least 1 (so 1048575 bytes read "1024.0 KB", a petabyte reads in TB).
std::string formatByteSize(std::int64_t bytes);

}  // namespace ui
