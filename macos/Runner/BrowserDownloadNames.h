#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/user_folders.h"

namespace runner {

// The final names of browsers' unfinished downloads, read from the download
// history each browser profile keeps, always through a private copy. No state
// of its own; any thread (a look-up blocks while it copies and reads).
class BrowserDownloadNames final {
 public:
  BrowserDownloadNames() = delete;

  // The browsers' data folders below the configuration folder, in the order
  // they are searched.
  static constexpr std::array<std::string_view, 7> roots = {
      "BraveSoftware/Brave-Browser", "Google/Chrome", "Microsoft Edge", "Vivaldi",
      "Arc/User Data",               "Chromium",      "com.operasoftware.Opera"};
  static constexpr std::string_view kTemporaryPrefix = "marovell-history-";
  static constexpr const char* kStatement =
      "SELECT target_path FROM downloads WHERE current_path = ?1 ORDER BY id DESC LIMIT 1";

  // The final file name recorded for the partial file at `partialPath` by the
  // first profile of the first browser that has one; none otherwise.
  static std::optional<std::string> lookup(const platform::UserFolders& folders, const std::string& partialPath);
  // One profile's answer, read from a copy made in a new private folder of
  // `temporary` that is removed when the query ends.
  static std::optional<std::string> query(const std::filesystem::path& database, const std::string& partialPath,
                                          const std::filesystem::path& temporary);
  // The same in the folder `workFolder`, which must not exist yet: it is made
  // readable by the user alone, and an existing one is refused untouched.
  static std::optional<std::string> queryIn(const std::filesystem::path& database, const std::string& partialPath,
                                            const std::filesystem::path& workFolder);
  // Makes `folder` readable, writable and listable by the user alone (the
  // temporary folder may be shared with other users); false, leaving it
  // alone, when it exists already or cannot be made.
  static bool makePrivateFolder(const std::filesystem::path& folder);
};

}  // namespace runner
