/*
 * Copies a file or folder and measures its size, handing the copying and the sizing of single
 * items to the platform's local file functions.
 */
#include "macos/Runner/files/ShelfCopier.h"

#include "platform/files/local_files.h"

namespace runner {

std::error_code ShelfCopier::copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  return platform::local_files::copyItem(from, to);
}

std::optional<std::int64_t> ShelfCopier::recursiveSize(const std::filesystem::path& of, bool isDirectory) {
  if (!isDirectory) return platform::local_files::itemSize(of);
  std::error_code error;
  std::filesystem::recursive_directory_iterator entries(of, error);
  if (error) return std::nullopt;
  std::int64_t total = 0;
  for (const auto end = std::filesystem::recursive_directory_iterator(); entries != end; entries.increment(error)) {
    if (error) break;
    std::error_code ignored;
    // A folder's own entry adds nothing. The test looks at the entry itself, so a link to a folder
    // is still counted.
    if (entries->symlink_status(ignored).type() == std::filesystem::file_type::directory) continue;
    // An entry whose size cannot be read counts as 0 rather than voiding the sum.
    total += platform::local_files::itemSize(entries->path()).value_or(0);
  }
  return total;
}

}  // namespace runner
