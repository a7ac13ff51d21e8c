#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// The fixed identifier the program files its caches under, as a bundle
// identifier would be: ours, since a Linux program has no bundle.
inline constexpr std::string_view kProgramIdentifier = "org.marovell.Marovell";

// The user's folders the file sources read and write. The program takes the
// desktop's standard locations; tests and the demo take folders of their own
// under one root, so they never touch the user's. Plain values, any thread.
struct UserFolders {
  std::filesystem::path home;
  std::filesystem::path caches;
  std::filesystem::path desktop;
  std::filesystem::path downloads;
  std::filesystem::path temporary;
  // Where programs keep their settings and data: the counterpart of the
  // Application Support folder, where browsers keep their profiles.
  std::filesystem::path configuration;

  // The session's folders, from Qt's standard locations.
  static UserFolders standard();
  // Folders below `root` (home, home/.cache, home/Desktop, ...), none created.
  static UserFolders under(const std::filesystem::path& root);

  // caches / the program identifier / `name`: where a source keeps its one
  // copy. Not created here: whoever stores there first makes it.
  std::filesystem::path storageFolder(std::string_view name) const;
};

}  // namespace platform
