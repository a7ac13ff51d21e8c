/*
 * Prepares the user's folders and a browser history, then scripts what happens to files there: a
 * download, a paused transfer, drops on the panel, and a screenshot that is saved and dragged. The
 * files of the download, the notes and the screenshot are really written under world.userFolders,
 * so setUpFileSourcesWorld has to run before the facts do. The facts that start and end the
 * download share one BrowserDownload, which a periodic timer advances between them.
 */
#include <sqlite3.h>

#include <QColor>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "demo/world_script.h"
#include "platform/windows/dragging.h"

namespace demo {

namespace {

constexpr const char* kPartialName = "Unconfirmed 812.crdownload";
constexpr const char* kFinalName = "Harbour Lights (live).mp4";
// 8 MiB in steps of 512 KiB makes 16 steps; at one every 500 ms they take 8 s, so the file is full
// before the download is ended at 9 s.
constexpr std::int64_t kDownloadBytes = 8 * 1024 * 1024;
constexpr std::int64_t kStepBytes = 512 * 1024;

// The browser's side of its download: the growing file and its progress.
struct BrowserDownload {
  platform::TransferProgressPointer progress = std::make_shared<platform::TransferProgress>();
  std::filesystem::path partial;
  // Kept here because the fact that ends the download must cancel what the first one started.
  tk::Timer growth;
};

void appendBytes(const std::filesystem::path& path, std::int64_t count) {
  // Append mode creates a missing file, so a count of 0 makes an empty one. The stream is a
  // temporary and closes at the end of the statement, so the bytes are in the file when this
  // returns.
  std::ofstream(path, std::ios::binary | std::ios::app) << std::string(static_cast<std::size_t>(count), '\0');
}

// The browser's download history: one row naming the final file of the
// partial one, in the table browsers keep.
void writeBrowserHistory(const std::filesystem::path& database, const std::filesystem::path& partial,
                         const std::filesystem::path& target) {
  // Taking an error code keeps a failure from throwing; the database then simply fails to open.
  std::error_code error;
  std::filesystem::create_directories(database.parent_path(), error);
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(db, "CREATE TABLE downloads(id INTEGER PRIMARY KEY, current_path TEXT, target_path TEXT)", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO downloads VALUES (1, ?1, ?2)", -1, &insert, nullptr) == SQLITE_OK) {
      // SQLITE_TRANSIENT has SQLite copy the text at once, so the binding does not rely on the
      // path's own buffer.
      sqlite3_bind_text(insert, 1, partial.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, target.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
    }
    // Finalizing a null statement does nothing, so this also fits a failed prepare. It must come
    // before the close, which refuses while a statement is open.
    sqlite3_finalize(insert);
  }
  // Outside the check on purpose: SQLite usually hands out a handle even when opening fails, and
  // that needs closing too.
  sqlite3_close(db);
}

// What a file manager hands over when the user drags `data` onto the panel.
void dropOnPanel(World& world, const QMimeData& data) {
  // The panel receives only a pointer to `data`, which lives on the stack of the calling fact.
  world.panel.performDragOperation({platform::pasteboardTypesOf(data), nullptr, &data});
}

}  // namespace

void setUpFileSourcesWorld(World& world) {
  const auto& folders = world.userFolders;
  for (const auto& folder : {folders.desktop, folders.downloads, folders.home / "Documents"}) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
  }
  // Written before the download starts, so the final name can be looked up from the partial one
  // while the file still grows.
  writeBrowserHistory(folders.configuration / "Google/Chrome/Default/History", folders.downloads / kPartialName,
                      folders.downloads / kFinalName);
}

void addFileSourceFacts(WorldScript& script, World& world) {
  // Shared, because the facts run long after this function has returned.
  auto download = std::make_shared<BrowserDownload>();
  const tk::Duration downloads = tour::kDownload;
  script.add({downloads, "a browser starts downloading \"Unconfirmed 812.crdownload\" into Downloads",
              [&world, download] {
                download->partial = world.userFolders.downloads / kPartialName;
                // Creates the empty file first, so the transfer published below names a file that
                // exists.
                appendBytes(download->partial, 0);
                download->progress->update([&](platform::TransferProgress::State& state) {
                  state.fileUrl = download->partial;
                  state.fileOperationKind = platform::file_operation_kind::kDownloading;
                  state.totalUnitCount = kDownloadBytes;
                  state.isPausable = true;
                  state.isCancellable = true;
                  state.estimatedTimeRemaining = 8.0;
                });
                world.transferProgress.publish(download->progress);
                download->growth = tk::Timer::periodic(tk::milliseconds(500), [download] {
                  const auto state = download->progress->state();
                  // The cap makes further ticks harmless: once all bytes are there, the difference
                  // to append is 0.
                  const std::int64_t done = std::min(kDownloadBytes, state.completedUnitCount + kStepBytes);
                  appendBytes(download->partial, done - state.completedUnitCount);
                  download->progress->setUnits(done, kDownloadBytes);
                  download->progress->update([done](platform::TransferProgress::State& s) {
                    // Two steps a second are 1 MiB/s. After the first step 7.5 MiB remain, which
                    // gives 7.5 s and follows on from the 8.0 set at the start.
                    s.estimatedTimeRemaining = static_cast<double>(kDownloadBytes - done) / (2.0 * kStepBytes);
                  });
                });
              }});
  script.add({downloads + tk::seconds(2), "a second transfer, \"atlas.zip\", sits paused at 40 %", [&world] {
                auto paused = std::make_shared<platform::TransferProgress>();
                paused->update([&](platform::TransferProgress::State& state) {
                  state.fileUrl = world.userFolders.downloads / "atlas.zip.part";
                  state.fileOperationKind = platform::file_operation_kind::kDownloading;
                  state.isPausable = true;
                  state.isCancellable = true;
                  state.isPaused = true;
                });
                // 40 MiB of 100 MiB, the 40 % of the text. No file is written for this transfer,
                // and no fact here unpublishes it.
                paused->setUnits(40 * 1024 * 1024, 100 * 1024 * 1024);
                world.transferProgress.publish(paused);
              }});
  script.add({downloads + tk::seconds(9), "the browser download ends and its file takes its final name",
              [&world, download] {
                // The timer stops before the rename: a later tick would open the old name in
                // append mode and so create the partial file again.
                download->growth.cancel();
                const auto done = download->progress->state().completedUnitCount;
                // Tops the file up to its full size should any steps not have run; after all 16
                // this adds nothing.
                appendBytes(download->partial, kDownloadBytes - done);
                download->progress->setUnits(kDownloadBytes, kDownloadBytes);
                std::error_code error;
                // Renamed before the transfer is unpublished, so the finished file is already in
                // place when the transfer goes.
                std::filesystem::rename(download->partial, world.userFolders.downloads / kFinalName, error);
                world.transferProgress.unpublish(download->progress);
              }});

  const tk::Duration shelf = tour::kShelf;
  script.add({shelf, "the user drops \"Trip notes.txt\" from Documents on the panel", [&world] {
                const auto file = world.userFolders.home / "Documents" / "Trip notes.txt";
                // The temporary stream closes with this statement, so the notes are complete on
                // disk before the drop.
                std::ofstream(file) << "Ferry at 8:40.\nBring the blue tent.\n";
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
                dropOnPanel(world, data);
              }});
  script.add({shelf + tk::seconds(2), "the user rests the pointer on the shelf at once: it stays closed",
              [&world] { world.movePointer(world.panelCentre()); }});
  script.add({shelf + tk::seconds(4), "the pointer leaves the panel", [&world] { world.pointerLeavesPanel(); }});
  script.add({shelf + tk::seconds(5), "the user rests the pointer on the shelf again: it opens",
              [&world] { world.movePointer(world.panelCentre()); }});
  // At 6.5 s this falls between the hover that opens the shelf at 5 s and the pointer leaving at 7
  // s.
  script.add({shelf + tk::milliseconds(6500), "the user drops a sentence of text on the open shelf", [&world] {
                QMimeData data;
                data.setText(QStringLiteral("Meet at the harbour café at noon."));
                dropOnPanel(world, data);
              }});
  script.add({shelf + tk::seconds(7), "the pointer leaves the panel", [&world] { world.pointerLeavesPanel(); }});

  script.add({tour::kScreenshot, "a screenshot is saved on the desktop and the index reports it", [&world] {
                const auto path = world.userFolders.desktop / "Screenshot at the harbour.png";
                QImage image(1440, 900, QImage::Format_ARGB32);
                image.fill(QColor(0x1E, 0x3A, 0x5F));
                // The temporary painter ends with the statement, leaving the image free to be
                // saved.
                QPainter(&image).fillRect(QRect(120, 120, 600, 360), QColor(0xF2, 0xB8, 0x4B));
                image.save(QString::fromStdString(path.string()), "PNG");
                // Reported only after the save, so whoever follows the path finds the picture.
                world.screenCaptureQuery.report({{path.string(), std::nullopt}});
              }});
  // Once the ringing timer has been dismissed and the screenshot is back.
  const tk::Duration dragBack = tour::kCall + tk::milliseconds(22500);
  // Half a second after the fact in which the Clock app clears its dismissed timer.
  script.add({dragBack, "the user presses on the screenshot and drags it", [&world] {
                const QPointF from = world.panelCentre();
                world.movePointer(from);
                world.pressPointer(from);
                // With the button held, the pointer goes to 8, 16, 24 and 32 below the press, a
                // growing distance as in a real drag.
                for (int step = 1; step <= 4; ++step) world.movePointer(from + QPointF(0, 8.0 * step));
              }});
  script.add({dragBack + tk::milliseconds(500), "", nullptr, [&world] {
                // The hook may be unset, so it is tested before it is called; its result decides
                // which sentence is returned.
                const bool dropped = world.dropDragOutOnPanel && world.dropDragOutOnPanel();
                // Letting go may itself have been the drop.
                if (world.buttonHeld) world.releasePointer(world.panelCentre());
                return dropped ? std::string("the user lets the screenshot go back on the panel")
                               : std::string("the user lets go, but no drag of the screenshot had begun");
              }});
}

}  // namespace demo
