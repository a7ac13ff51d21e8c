/*
 * Sends one asynchronous D-Bus request per reveal and falls back to opening a folder when the bus
 * is down or the call fails. Both public methods go through ask(), which takes the path to show
 * and the folder to open if that fails.
 */
#include "platform/files/desktop_file_viewer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <system_error>

#include "platform/windows/dragging.h"

namespace platform {

DesktopFileViewer::DesktopFileViewer(Bus bus, FolderOpener openFolderUrl)
    : bus_(std::move(bus)), openFolderUrl_(std::move(openFolderUrl)) {
  if (!openFolderUrl_) openFolderUrl_ = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
}

void DesktopFileViewer::selectItem(const std::filesystem::path& item) {
  // For /a/b.txt the fallback is /a, so the default handler gets the folder and not the file.
  ask("ShowItems", item, item.parent_path());
}

void DesktopFileViewer::openFolder(const std::filesystem::path& folder) { ask("ShowFolders", folder, folder); }

void DesktopFileViewer::ask(const char* method, const std::filesystem::path& shown,
                            const std::filesystem::path& folder) {
  const QDBusConnection bus = bus_();
  if (!bus.isConnected()) return openWithDefaultHandler(folder);
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kObjectPath, kInterface, QString::fromLatin1(method));
  // The URI carries the name's bytes percent-encoded, whatever they are; no
  // start-up id, as the request does not come from a launch.
  call << QStringList{localFileUrl(shown).toString(QUrl::FullyEncoded)} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerTimeoutMs), &context_);
  // context_ owns the watcher and is also the receiver, so destroying the viewer drops the reply
  // before the captured this could dangle.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                   [this, folder](QDBusPendingCallWatcher* answered) {
                     answered->deleteLater();
                     if (answered->isError()) openWithDefaultHandler(folder);
                   });
}

void DesktopFileViewer::openWithDefaultHandler(const std::filesystem::path& folder) {
  std::error_code error;
  // A path that is missing or unreadable counts as no folder here, and nothing opens.
  if (!std::filesystem::is_directory(folder, error)) return;
  openFolderUrl_(localFileUrl(folder));
}

}  // namespace platform
