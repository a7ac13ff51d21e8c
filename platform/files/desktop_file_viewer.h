#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QUrl>
#include <filesystem>
#include <functional>

#include "platform/files/file_viewer.h"

namespace platform {

// The desktop's own file manager, asked on the session bus through the
// freedesktop file-manager interface: ShowItems shows an item selected in its
// folder, ShowFolders shows a folder. Where no file manager answers (none on
// the bus, an error, no answer in time), the folder is opened with the
// desktop's default handler instead: a folder only, never the item itself,
// which might be a program. Never waits: answers come on the loop.
// Loop-thread only.
class DesktopFileViewer final : public FileViewer {
 public:
  static constexpr const char* kService = "org.freedesktop.FileManager1";
  static constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";
  static constexpr const char* kInterface = "org.freedesktop.FileManager1";
  static constexpr int kAnswerTimeoutMs = 3000;

  using Bus = std::function<QDBusConnection()>;
  using FolderOpener = std::function<void(const QUrl& folder)>;

  // `bus` is asked for the connection at each reveal (the session bus by
  // default); `openFolderUrl` is the default handler (Qt's desktop services
  // by default).
  explicit DesktopFileViewer(Bus bus = &QDBusConnection::sessionBus, FolderOpener openFolderUrl = {});
  DesktopFileViewer(const DesktopFileViewer&) = delete;
  DesktopFileViewer& operator=(const DesktopFileViewer&) = delete;

  void selectItem(const std::filesystem::path& item) override;
  void openFolder(const std::filesystem::path& folder) override;

 private:
  void ask(const char* method, const std::filesystem::path& shown, const std::filesystem::path& folder);
  void openWithDefaultHandler(const std::filesystem::path& folder);

  Bus bus_;
  FolderOpener openFolderUrl_;
  // Parent of the calls in flight: their answers go with the viewer.
  QObject context_;
};

}  // namespace platform
