#include "platform/files/local_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <vector>

namespace platform::local_files {

namespace {

constexpr const char* kScreenCaptureAttribute = "user.com.apple.metadata:kMDItemIsScreenCapture";

tk::WallTime wallTimeOf(std::int64_t seconds, std::uint32_t nanoseconds) {
  return tk::WallTime(std::chrono::seconds(seconds) +
                      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(nanoseconds)));
}

std::optional<struct statx> statxOf(const std::filesystem::path& path, unsigned mask) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, mask, &info) != 0) return std::nullopt;
  return info;
}

}  // namespace

std::optional<std::uint64_t> deviceOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_dev);
}

std::optional<tk::WallTime> creationTime(const std::filesystem::path& path) {
  const auto info = statxOf(path, STATX_BTIME | STATX_MTIME);
  if (!info) return std::nullopt;
  if ((info->stx_mask & STATX_BTIME) != 0) return wallTimeOf(info->stx_btime.tv_sec, info->stx_btime.tv_nsec);
  if ((info->stx_mask & STATX_MTIME) != 0) return wallTimeOf(info->stx_mtime.tv_sec, info->stx_mtime.tv_nsec);
  return std::nullopt;
}

std::optional<tk::WallTime> modificationTime(const std::filesystem::path& path) {
  const auto info = statxOf(path, STATX_MTIME);
  if (!info || (info->stx_mask & STATX_MTIME) == 0) return std::nullopt;
  return wallTimeOf(info->stx_mtime.tv_sec, info->stx_mtime.tv_nsec);
}

std::optional<std::int64_t> itemSize(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

bool hasScreenCaptureAttribute(const std::filesystem::path& path) {
  return ::getxattr(path.c_str(), kScreenCaptureAttribute, nullptr, 0) >= 0;
}

std::error_code copyItem(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  if (std::filesystem::symlink_status(to, error).type() != std::filesystem::file_type::not_found) {
    return std::make_error_code(std::errc::file_exists);
  }
  error.clear();
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                        error);
  return error;
}

void removeContents(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> entries;
  std::filesystem::directory_iterator listing(folder, error);
  if (error) return;
  for (const auto end = std::filesystem::directory_iterator(); listing != end; listing.increment(error)) {
    if (error) break;
    entries.push_back(listing->path());
  }
  for (const auto& entry : entries) {
    std::error_code ignored;
    // remove_all removes a link itself and never descends through one.
    std::filesystem::remove_all(entry, ignored);
  }
}

void prepareEmpty(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  removeContents(folder);
}

}  // namespace platform::local_files
