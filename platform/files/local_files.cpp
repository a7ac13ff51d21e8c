/*
 * Reads metadata of single paths through Linux system calls, and copies or empties folders through
 * std::filesystem. copyItem() checks the target and leaves the work to the recursive copyTree().
 * prepareEmpty() creates a folder and then calls removeContents(), which turns to makeRemovable()
 * for entries that resist a first removal.
 */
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
  // The cast truncates: 1999 ns count as 1 microsecond.
  return tk::WallTime(std::chrono::seconds(seconds) +
                      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(nanoseconds)));
}

std::optional<struct statx> statxOf(const std::filesystem::path& path, unsigned mask) {
  struct statx info {};
  // Success does not mean that every requested field was filled, so callers must test stx_mask
  // before they use a time.
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, mask, &info) != 0) return std::nullopt;
  return info;
}

}  // namespace

std::optional<std::uint64_t> deviceOf(const std::filesystem::path& path) {
  struct stat info {};
  // stat follows links: a link gives the device of its target, and a dangling link gives none.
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
  // Size 0 asks only for the value's length, so an empty value still counts as present. A missing
  // attribute or an unreadable file gives -1 and therefore false.
  return ::getxattr(path.c_str(), kScreenCaptureAttribute, nullptr, 0) >= 0;
}

namespace {

// Folders are made writable and filled before they get the source's mode: a
// read-only folder (a read-only mount, an unpacked archive) made with its own
// mode first could not take its contents for anyone but root.
std::error_code copyTree(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  // symlink_status sees the link itself, so a link to a folder is copied as a link and a loop of
  // links cannot trap the recursion.
  const auto status = std::filesystem::symlink_status(from, error);
  if (error) return error;
  if (status.type() != std::filesystem::file_type::directory) {
    std::filesystem::copy(from, to, std::filesystem::copy_options::copy_symlinks, error);
    return error;
  }
  // An existing folder makes this return false without an error. That case becomes file_exists, so
  // a copy is never merged into a folder already there.
  if (!std::filesystem::create_directory(to, error)) {
    return error ? error : std::make_error_code(std::errc::file_exists);
  }
  std::filesystem::directory_iterator entries(from, error);
  for (const auto end = std::filesystem::directory_iterator(); !error && entries != end; entries.increment(error)) {
    // The first failure ends the loop at every level on the way up; what was copied before it
    // stays at the target.
    error = copyTree(entries->path(), to / entries->path().filename());
    if (error) break;
  }
  // The mode is set even after a failed copy. Its own error variable keeps the earlier error from
  // being overwritten.
  std::error_code modeError;
  std::filesystem::permissions(to, status.permissions(), modeError);
  return error ? error : modeError;
}

// Gives the owner every right on `item` and each folder below it, links not
// followed, so what a read-only copied folder holds can be removed.
void makeRemovable(const std::filesystem::path& item) {
  std::error_code error;
  if (std::filesystem::symlink_status(item, error).type() != std::filesystem::file_type::directory) return;
  // This must come before the iterator is made, since listing a folder needs read and search
  // rights on it.
  std::filesystem::permissions(item, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
  std::filesystem::recursive_directory_iterator entries(item, error);
  for (const auto end = std::filesystem::recursive_directory_iterator(); !error && entries != end;
       entries.increment(error)) {
    std::error_code ignored;
    if (entries->symlink_status(ignored).type() != std::filesystem::file_type::directory) continue;
    // The iterator enters a folder only at the next increment, so rights granted here are in place
    // by then.
    std::filesystem::permissions(entries->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
}

}  // namespace

std::error_code copyItem(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  // A dangling link at the target also counts as existing. So does a target whose status cannot be
  // read, as its type is then not not_found.
  if (std::filesystem::symlink_status(to, error).type() != std::filesystem::file_type::not_found) {
    return std::make_error_code(std::errc::file_exists);
  }
  return copyTree(from, to);
}

void removeContents(const std::filesystem::path& folder) {
  std::error_code error;
  // The names are collected first, so that removals do not change the folder while it is being
  // listed.
  std::vector<std::filesystem::path> entries;
  std::filesystem::directory_iterator listing(folder, error);
  if (error) return;
  for (const auto end = std::filesystem::directory_iterator(); listing != end; listing.increment(error)) {
    if (error) break;
    entries.push_back(listing->path());
  }
  for (const auto& entry : entries) {
    std::error_code failed;
    // remove_all removes a link itself and never descends through one.
    std::filesystem::remove_all(entry, failed);
    if (!failed) continue;
    makeRemovable(entry);
    std::error_code ignored;
    // The first attempt may have removed part of the entry; this one takes what is left.
    std::filesystem::remove_all(entry, ignored);
  }
}

void prepareEmpty(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  removeContents(folder);
}

}  // namespace platform::local_files
