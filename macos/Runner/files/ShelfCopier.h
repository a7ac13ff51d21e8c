#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace runner {

// The shelf's two file operations, stateless and safe on any thread. Neither
// moves, changes or follows anything of the source.
class ShelfCopier final {
 public:
  ShelfCopier() = delete;

  // Copies the file, link or folder at `from` to `to` in one call: links, the
  // dropped one and those inside a folder, are copied as links. An error
  // leaves whatever part of the copy was made.
  static std::error_code copy(const std::filesystem::path& from, const std::filesystem::path& to);
  // A folder: the sum of the own sizes of everything below it, hidden entries
  // included, links not followed; none when it cannot be listed. A file: its
  // own size; none when unreadable.
  static std::optional<std::int64_t> recursiveSize(const std::filesystem::path& of, bool isDirectory);
};

}  // namespace runner
