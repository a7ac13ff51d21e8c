#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "toolkit/scheduling/scheduler.h"

namespace platform {

// File operations the file sources share. Every call uses the error-code
// forms of std::filesystem: a throwing call on a worker would end the process.
// Any thread; nothing here follows a link unless it says so.
namespace local_files {

// The device number of the item's file system; none when it cannot be read.
std::optional<std::uint64_t> deviceOf(const std::filesystem::path& path);
// The birth time where the file system records one, else the modification
// time; none when the item cannot be read. Links are not followed.
std::optional<tk::WallTime> creationTime(const std::filesystem::path& path);
std::optional<tk::WallTime> modificationTime(const std::filesystem::path& path);
// The item's own size (a link's, not its target's); none when unreadable.
std::optional<std::int64_t> itemSize(const std::filesystem::path& path);
// Whether the file carries the screen-capture mark, following links; its
// presence is enough.
bool hasScreenCaptureAttribute(const std::filesystem::path& path);

// Copies a file, a link (as a link) or a folder with everything in it (links
// inside as links) to `to`, which must not exist. Never moves or changes the
// source. Each copied folder gets its source's mode once its contents are in.
std::error_code copyItem(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes every entry of `folder`, hidden ones too; a link is removed, never
// what it points to. A read-only folder among them is made writable to be
// emptied (a copy keeps its source's modes). A failing entry is skipped.
void removeContents(const std::filesystem::path& folder);
// Makes `folder` (with its parents) when it is missing and empties it, so a
// new copy can go in; a failure is left for the copy to meet.
void prepareEmpty(const std::filesystem::path& folder);

}  // namespace local_files

// Which file system an item lives on: the device number, behind a seam so
// tests can put two folders of one disk on "different volumes". Any thread.
class Volumes {
 public:
  virtual ~Volumes() = default;
  virtual std::optional<std::uint64_t> volumeOf(const std::filesystem::path& path) const {
    return local_files::deviceOf(path);
  }
};

}  // namespace platform
