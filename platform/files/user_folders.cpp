/*
 * Fills the set of folders in one of two ways, from Qt's standard locations or as fixed names
 * below a given root, and derives a source's storage folder from the caches entry.
 */
#include "platform/files/user_folders.h"

#include <QStandardPaths>


namespace platform {

namespace {

// Qt gives an empty string for a location it cannot determine, which becomes an empty path here.
std::filesystem::path location(QStandardPaths::StandardLocation kind) {
  return std::filesystem::path(QStandardPaths::writableLocation(kind).toStdString());
}

}  // namespace

UserFolders UserFolders::standard() {
  UserFolders folders;
  folders.home = location(QStandardPaths::HomeLocation);
  folders.caches = location(QStandardPaths::GenericCacheLocation);
  folders.desktop = location(QStandardPaths::DesktopLocation);
  folders.downloads = location(QStandardPaths::DownloadLocation);
  folders.temporary = location(QStandardPaths::TempLocation);
  folders.configuration = location(QStandardPaths::GenericConfigLocation);
  return folders;
}

UserFolders UserFolders::under(const std::filesystem::path& root) {
  UserFolders folders;
  folders.home = root / "home";
  folders.caches = folders.home / ".cache";
  folders.desktop = folders.home / "Desktop";
  folders.downloads = folders.home / "Downloads";
  folders.temporary = root / "tmp";
  folders.configuration = folders.home / ".config";
  return folders;
}

// The name has to be relative, as an absolute one would replace everything before it.
std::filesystem::path UserFolders::storageFolder(std::string_view name) const {
  return caches / kProgramIdentifier / name;
}

}  // namespace platform
