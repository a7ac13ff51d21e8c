#pragma once

#include <array>
#include <atomic>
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

  // A History file is anyone's to craft (a page can make the browser record
  // odd rows, a program can write the file): each statement on it may run
  // this many checks of kStepsPerCheck steps of SQLite's machine, about a
  // fifth of a second, and is stopped past them. A real history of 50 000
  // downloads takes some 150.
  static constexpr int kStepsPerCheck = 1000;
  static constexpr int kStatementBudget = 10'000;
  // The longest text or blob a statement may make: far beyond any path.
  static constexpr int kLongestValue = 1 << 20;

  // The final file name recorded for the partial file at `partialPath` by the
  // first profile of the first browser that has one; none otherwise. Once
  // `stop` is raised (the owner is going), the statement running ends at its
  // next check and none is answered.
  static std::optional<std::string> lookup(const platform::UserFolders& folders, const std::string& partialPath,
                                           const std::atomic<bool>* stop = nullptr);
  // One profile's answer, read from a copy made in a new private folder of
  // `temporary` that is removed when the query ends.
  static std::optional<std::string> query(const std::filesystem::path& database, const std::string& partialPath,
                                          const std::filesystem::path& temporary,
                                          const std::atomic<bool>* stop = nullptr);
  // The same in the folder `workFolder`, which must not exist yet: it is made
  // readable by the user alone, and an existing one is refused untouched.
  // None when `downloads` or a column read is not stored (a view, a virtual
  // table or a generated column computes, possibly without end).
  static std::optional<std::string> queryIn(const std::filesystem::path& database, const std::string& partialPath,
                                            const std::filesystem::path& workFolder,
                                            const std::atomic<bool>* stop = nullptr);
  // Makes `folder` readable, writable and listable by the user alone (the
  // temporary folder may be shared with other users); false, leaving it
  // alone, when it exists already or cannot be made.
  static bool makePrivateFolder(const std::filesystem::path& folder);
};

}  // namespace runner
